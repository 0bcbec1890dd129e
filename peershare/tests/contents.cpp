#include "contents.h"

#include <cstring>

#include "tav_api_common_func.h"

namespace {

void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace

void SetContentSize(ContentAdd* a, uint64_t size, uint32_t first_segment) {
    uint64_t units = (size + TAV_UNIT_PAYLOAD - 1) / TAV_UNIT_PAYLOAD;
    uint64_t last = units - 1;
    a->cid_start = first_segment;
    a->cid_end = first_segment + uint32_t(last / TAV_SEGMENT_UNITS);
    a->sid_end = uint8_t(last % TAV_SEGMENT_UNITS / TAV_UNITS_PER_BLOCK);
    a->pid_end = uint8_t(last % TAV_UNITS_PER_BLOCK);
    a->epsize = uint16_t(size - last * TAV_UNIT_PAYLOAD);
}

std::vector<uint8_t> AppMessage(uint8_t type, uint16_t tag, const std::vector<uint8_t>& body, uint8_t ueatid) {
    std::vector<uint8_t> m(TAV_COM_HEAD_LEN);
    tav_com_head h{type, ueatid, tag, uint16_t(body.size())};
    tav_api_write_com_head(m.data(), &h);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

std::vector<uint8_t> AddContentMessage(const ContentAdd& a) {
    std::vector<uint8_t> b(size_t(a.body_len) > TAV_META_ADD_BODY_LEN ? size_t(a.body_len) : TAV_META_ADD_BODY_LEN);
    b[0] = a.mode;
    Put32(&b[1], a.ctid);
    memset(&b[5], a.duid, 16);
    Put32(&b[21], a.ctid + 1000);
    memcpy(&b[25], a.path.data(), a.path.size() < 1023 ? a.path.size() : 1023);
    b[1049] = a.svckind;
    Put32(&b[1051], a.cid_start);
    Put32(&b[1055], a.cid_end);
    b[1059] = a.sid_start;
    b[1060] = a.sid_end;
    b[1061] = a.pid_end;
    b[1062] = uint8_t(a.epsize >> 8);
    b[1063] = uint8_t(a.epsize);
    b.resize(size_t(a.body_len));
    static uint8_t ueatid = 0;
    return AppMessage(AE_INTF_ADD_META_REQ, a.tag, b, uint8_t(ueatid++ % 100));
}
