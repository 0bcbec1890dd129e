// Content files as a content is registered: the receiving side's files created, the
// sharing side's file measured against the content's blocks.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"

namespace {

void OpenFailed(tav_meta* content, const char* what, const char* path) {
    TAV_WARN("%s", what);
    tav_log("%s[%s] errno[%d]\n", what, path, errno);
    uint8_t id[16] = {};
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(content->app_tag);
        if (app != nullptr) memcpy(id, app->app_hash, 16);
    }
    tav_api_send_engine_warning_alarm(content->app_tag, 9, 'W', id, __func__, __LINE__);
}

// A received content is the phone owner's alone, and its name never leads through a link
// to a file elsewhere. An existing file is kept: another record of the content may have
// received part of it already.
FILE* CreateForReceiving(const char* path) {
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w+");
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace

int tav_client_write_to_bitmap(uint8_t* map, int i) {
    uint8_t mask = uint8_t(0x80 >> (i % 8));
    int was = (map[i / 8] & mask) ? 1 : 0;
    map[i / 8] |= mask;
    return was;
}

int tav_client_check_local_availability(tav_meta* content, int receive) {
    char path[2 * TAV_META_PATH_LEN + 16];
    snprintf(path, sizeof path, "%s/%s", content->folder, content->file_name);
    if (receive) {
        FILE* f = CreateForReceiving(path);
        if (f == nullptr) {
            OpenFailed(content, "[RX]CAN NOT OPEN FILE TO WRITE in LIB ", path);
            return 0;
        }
        content->stream = f;
        content->fd = fileno(f);
        if (tav_api_sa_meta_manager_is_partial_save(content)) {
            int n = tav_api_sa_meta_manager_partial_count(content);
            for (int i = 0; i < n && i < TAV_MAX_PARTIAL_FILES; ++i) {
                snprintf(path, sizeof path, "%s/%s_p_%d", content->folder, content->file_name, i);
                content->partial[i] = CreateForReceiving(path);
                // The app's request fails, not the engine.
                if (content->partial[i] == nullptr) {
                    OpenFailed(content, "CAN NOT OPEN Partial FILE TO WRITE in LIB ", path);
                    return 0;
                }
            }
        }
        return 1;
    }
    // Sharing only reads the file, so a read-only one can be shared.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        OpenFailed(content, "[TX]CAN NOT OPEN FILE TO READ in LIB ", path);
        return 0;
    }
    FILE* f = fdopen(fd, "r");
    if (f == nullptr) {
        close(fd);
        OpenFailed(content, "[TX]fdopen is fail", path);
        return 0;
    }
    content->stream = f;
    content->fd = fd;
    return 1;
}

int64_t tav_client_content_file_size(const tav_meta* content) {
    char path[2 * TAV_META_PATH_LEN + 16];
    snprintf(path, sizeof path, "%s/%s", content->folder, content->file_name);
    struct stat st;
    return stat(path, &st) == 0 ? int64_t(st.st_size) : -1;
}

int tav_client_load_library_file(tav_meta* content, int /*shared*/) {
    int64_t size = tav_client_content_file_size(content);
    if (size < 0) TAV_WARN("[#NG] stat fail for size");
    uint64_t left = size < 0 ? 0 : uint64_t(size);
    uint32_t segments = tav_api_sa_meta_manager_segments(content);
    for (uint32_t s = 0; s < segments; ++s) {
        int blocks = tav_api_sa_meta_manager_blocks_in_segment(content, s);
        for (int b = 0; b < blocks; ++b) {
            bool last = s + 1 == segments && b + 1 == blocks;
            uint64_t need = last ? uint64_t(content->pid_end) * TAV_UNIT_PAYLOAD + content->epsize : TAV_BLOCK_BYTES;
            if (left < need) return tav_client_check_local_availability(content, 0) ? 0 : -1;
            left -= need;
            tav_client_write_to_bitmap(content->sbm[s], b);
        }
    }
    return 1;
}
