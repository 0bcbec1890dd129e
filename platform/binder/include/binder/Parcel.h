// A parcel in the platform's byte form: int32 little-endian; a String16 is its length in
// units, the UTF-16 units and a zero unit, padded to 4 bytes (length -1 for none); every
// item starts on a 4-byte boundary. Reads past the end fail and leave the value zero.
#pragma once

#include <utils/Errors.h>
#include <utils/String16.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace android {

class Parcel {
public:
    const uint8_t* data() const { return data_.data(); }
    size_t dataSize() const { return data_.size(); }
    size_t dataAvail() const { return data_.size() - position_; }
    size_t dataPosition() const { return position_; }
    void setDataPosition(size_t position) const { position_ = position <= data_.size() ? position : data_.size(); }
    status_t setData(const uint8_t* data, size_t size);
    void freeData();

    status_t writeInt32(int32_t value);
    status_t writeString16(const String16& text);
    // The interface token: the strict-mode policy word, then the descriptor.
    status_t writeInterfaceToken(const String16& descriptor);
    status_t write(const void* bytes, size_t size);  // padded to 4

    status_t readInt32(int32_t* value) const;
    int32_t readInt32() const;
    String16 readString16() const;
    status_t read(void* bytes, size_t size) const;   // padded to 4
    // True when the next item is the token of the descriptor; it is consumed.
    bool enforceInterface(const String16& descriptor) const;

    // The first error of the writes or reads so far, NO_ERROR when none.
    status_t errorCheck() const { return error_; }
    void setError(status_t error) { if (error_ == NO_ERROR) error_ = error; }

private:
    std::vector<uint8_t> data_;
    mutable size_t position_ = 0;
    mutable status_t error_ = NO_ERROR;
};

}  // namespace android
