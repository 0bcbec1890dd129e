// The XML reader on arbitrary bytes, fed whole and in small pieces, with a configuration
// store behind it as the library uses it.
#include <mvtp/config.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    int len = static_cast<int>(size);
    MVTP_config *c = MVTP_config_new("dbconfig", 8);
    if (!c) return 0;
    MVTP_config_load(c, text, len);
    MVTP_config_delete(c);

    c = MVTP_config_new("dbconfig", 8);
    for (int at = 0; at < len; at += 7) MVTP_tpxml_parse(c->reader, text + at, len - at < 7 ? len - at : 7, 0);
    MVTP_tpxml_parse(c->reader, "", 0, 1);
    MVTP_config_delete(c);
    return 0;
}
