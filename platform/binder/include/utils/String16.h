// UTF-16 text, made from UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace android {

class String16 {
public:
    String16() = default;
    explicit String16(const char* utf8);
    String16(const char16_t* units, size_t count) : units_(units, count) {}

    const char16_t* string() const { return units_.c_str(); }
    size_t size() const { return units_.size(); }
    bool operator==(const String16& other) const { return units_ == other.units_; }
    bool operator!=(const String16& other) const { return units_ != other.units_; }
    // Back to UTF-8, for logs and tests.
    std::string utf8() const;

private:
    std::u16string units_;
};

}  // namespace android
