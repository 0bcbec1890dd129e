// An app's add request, then a delete, pause, resume or cancel: whatever the bodies say,
// the table indexes its bitmaps only inside the content, answers each request once and
// touches files only where the request names them. The path is kept inside a scratch
// folder (its name from the input), so a run never writes elsewhere.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../quiet_log.h"
#include "../tavrin_setup.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_peer_tables.h"

namespace {

constexpr uint16_t kTag = 0x0707;
std::string g_dir;

void Setup() {
    QuietLog();
    g_dir = TavrinScratchFolder("fuzz_tavrin_meta");
    // A shared file of 2,932 bytes (2 units and 100 bytes) the requests may name.
    FILE* f = fopen((g_dir + "/a").c_str(), "wb");
    std::vector<uint8_t> data(2932, 0x3c);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    TavrinAppAndHolder(kTag, 0x0200090a);
}

std::vector<uint8_t> Message(uint8_t type, const uint8_t* body, size_t n, uint16_t body_len) {
    std::vector<uint8_t> m(6 + n);
    tav_com_head h{type, 1, kTag, body_len};
    tav_api_write_com_head(m.data(), &h);
    memcpy(m.data() + 6, body, n);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    std::vector<uint8_t> body(TAV_META_ADD_BODY_LEN, 0);
    memcpy(body.data(), data, size < body.size() ? size : body.size());
    // The path: the scratch folder and up to 8 name characters from the input.
    std::string name;
    for (int i = 25; i < 33 && body[size_t(i)] != 0; ++i) {
        char c = char(body[size_t(i)]);
        name += (c >= 'a' && c <= 'z') ? c : 'a';
    }
    std::string path = g_dir + "/" + (name.empty() ? "a" : name);
    memset(body.data() + 25, 0, 1023);
    memcpy(body.data() + 25, path.data(), path.size() < 1023 ? path.size() : 1023);
    // Byte 1048 (unused) chooses a wrong body length now and then.
    uint16_t len = body[1048] == 0xee ? uint16_t(body[1069] * 5) : uint16_t(TAV_META_ADD_BODY_LEN);
    std::vector<uint8_t> add = Message(AE_INTF_ADD_META_REQ, body.data(), body.size(), len);
    tav_client_mutex_lock_related_meta();
    tav_api_sa_meta_manager_action(AE_INTF_ADD_META_REQ, add.data(), int(add.size()));
    // Whatever the table took, its bitmaps answer inside the content only.
    for (tav_meta* m = meta_list; m != nullptr; m = m->next)
        for (uint32_t s = m->cid_start; s <= m->cid_end && s - m->cid_start < 3; ++s)
            for (int b : {0, 199, 200})
                if (uint8_t* p = tav_api_sa_meta_manager_get_pbm(m, s, b)) p[24] ^= 1;
    // Then one of the other actions with what follows.
    if (size > TAV_META_ADD_BODY_LEN + 1) {
        const uint8_t* rest = data + TAV_META_ADD_BODY_LEN;
        size_t n = size - TAV_META_ADD_BODY_LEN - 1;
        uint8_t type = uint8_t(122 + 2 * (rest[0] % 4));
        std::vector<uint8_t> act(TAV_META_ACT_BODY_LEN, 0);
        memcpy(act.data(), rest + 1, n < act.size() ? n : act.size());
        std::vector<uint8_t> m = Message(type, act.data(), act.size(), uint16_t(n < 9 ? n : 7));
        tav_api_sa_meta_manager_action(type, m.data(), int(m.size()));
    }
    tav_api_sa_meta_manager_reserve_del_all(meta_list, 0xffff);
    tav_api_sa_meta_manager_del_all(&meta_list);
    tav_client_mutex_unlock_related_meta();
    return 0;
}
