#include <utils/String16.h>

namespace android {

// Invalid UTF-8 becomes U+FFFD, one unit per bad byte.
String16::String16(const char* utf8) {
    if (utf8 == nullptr) return;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s != 0) {
        uint32_t c = *s;
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            units_.push_back(u'\uFFFD');
            ++s;
            continue;
        }
        c &= extra == 0 ? 0x7F : (0x3F >> extra);
        int i = 1;
        for (; i <= extra && (s[i] & 0xC0) == 0x80; ++i) c = (c << 6) | (s[i] & 0x3F);
        if (i <= extra) {
            units_.push_back(u'\uFFFD');
            ++s;
            continue;
        }
        s += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            units_.push_back(char16_t(0xD800 + (c >> 10)));
            units_.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            units_.push_back(char16_t(c));
        }
    }
}

std::string String16::utf8() const {
    std::string out;
    for (size_t i = 0; i < units_.size(); ++i) {
        uint32_t c = units_[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units_.size() && units_[i + 1] >= 0xDC00 && units_[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units_[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace android
