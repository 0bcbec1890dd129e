// What the sharing engine's fuzz targets set up once: a scratch folder removed at exit,
// one registered app, and the neighbour that holds its contents.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"

// A fresh folder under $TMPDIR (or /tmp) named from name; removed at exit.
inline std::string TavrinScratchFolder(const char* name) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/" + name + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data()) == nullptr) abort();
    static std::string dir;
    dir = buf.data();
    atexit([] { (void)!system(("rm -rf '" + dir + "'").c_str()); });
    return dir;
}

// The app of the tag (its download folder, when given) and the neighbour of DUID 0x5a...
// at holder_ip (network order; 0: none).
inline void TavrinAppAndHolder(uint16_t tag, uint32_t holder_ip, const std::string& down = "") {
    tav_api_app_reg_manager_create();
    tav_app_node app{};
    app.app_sock = -1;
    app.app_tag = tag;
    snprintf(app.app_downPath, sizeof app.app_downPath, "%s", down.c_str());
    tav_api_app_reg_manager_add(&app);
    if (holder_ip != 0) {
        tav_nbr_node n{};
        n.app_tag = tag;
        memset(n.app_hash, 0x5a, 16);
        n.ip = holder_ip;
        tav_api_neighbor_manager_add(&n);
    }
    tav_client_refresh_app_count();
}

// The add request of a content of the holder above: segments first..last, the last of
// last_block + 1 blocks whose last has 3 units, the third of 100 bytes.
inline std::vector<uint8_t> TavrinAddMessage(uint16_t tag, uint8_t mode, uint32_t ctid, const std::string& path,
                                             uint32_t first, uint32_t last, uint8_t last_block, uint8_t svckind) {
    std::vector<uint8_t> m(TAV_COM_HEAD_LEN + TAV_META_ADD_BODY_LEN);
    tav_com_head h{AE_INTF_ADD_META_REQ, 1, tag, TAV_META_ADD_BODY_LEN};
    tav_api_write_com_head(m.data(), &h);
    uint8_t* b = m.data() + TAV_COM_HEAD_LEN;
    b[0] = mode;
    tav_util_put_be32(b + 1, ctid);
    memset(b + 5, 0x5a, 16);
    memcpy(b + 25, path.data(), path.size() < 1023 ? path.size() : 1023);
    b[1049] = svckind;
    tav_util_put_be32(b + 1051, first);
    tav_util_put_be32(b + 1055, last);
    b[1060] = last_block;
    b[1061] = 2;
    b[1063] = 100;
    return m;
}
