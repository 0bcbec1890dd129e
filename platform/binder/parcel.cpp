#include <binder/Parcel.h>

#include <cstring>

namespace android {

namespace {
size_t Padded(size_t n) { return (n + 3) & ~size_t{3}; }
}  // namespace

status_t Parcel::setData(const uint8_t* data, size_t size) {
    data_.assign(data, data + size);
    position_ = 0;
    error_ = NO_ERROR;
    return NO_ERROR;
}

void Parcel::freeData() {
    data_.clear();
    position_ = 0;
    error_ = NO_ERROR;
}

status_t Parcel::write(const void* bytes, size_t size) {
    const size_t at = data_.size();
    data_.resize(at + Padded(size), 0);
    if (size > 0) std::memcpy(data_.data() + at, bytes, size);
    return NO_ERROR;
}

status_t Parcel::writeInt32(int32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(uint32_t(value) >> 24)};
    return write(b, 4);
}

status_t Parcel::writeString16(const String16& text) {
    writeInt32(int32_t(text.size()));
    std::vector<uint8_t> units;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char16_t u = i < text.size() ? text.string()[i] : 0;
        units.push_back(uint8_t(u));
        units.push_back(uint8_t(u >> 8));
    }
    return write(units.data(), units.size());
}

status_t Parcel::writeInterfaceToken(const String16& descriptor) {
    writeInt32(0);
    return writeString16(descriptor);
}

status_t Parcel::read(void* bytes, size_t size) const {
    if (Padded(size) > dataAvail() || Padded(size) < size) {
        error_ = error_ == NO_ERROR ? NOT_ENOUGH_DATA : error_;
        if (size > 0 && bytes != nullptr) std::memset(bytes, 0, size);
        return NOT_ENOUGH_DATA;
    }
    if (size > 0) std::memcpy(bytes, data_.data() + position_, size);
    position_ += Padded(size);
    return NO_ERROR;
}

status_t Parcel::readInt32(int32_t* value) const {
    uint8_t b[4];
    const status_t e = read(b, 4);
    *value = e == NO_ERROR ? int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24)
                           : 0;
    return e;
}

int32_t Parcel::readInt32() const {
    int32_t v = 0;
    readInt32(&v);
    return v;
}

String16 Parcel::readString16() const {
    const int32_t length = readInt32();
    if (length < 0 || size_t(length) + 1 > dataAvail() / 2) {
        if (length != -1) error_ = error_ == NO_ERROR ? BAD_VALUE : error_;
        return String16();
    }
    std::vector<uint8_t> bytes(size_t(length + 1) * 2);
    if (read(bytes.data(), bytes.size()) != NO_ERROR) return String16();
    std::u16string units;
    for (int32_t i = 0; i < length; ++i) units.push_back(char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return String16(units.data(), units.size());
}

bool Parcel::enforceInterface(const String16& descriptor) const {
    readInt32();
    return readString16() == descriptor && error_ == NO_ERROR;
}

}  // namespace android
