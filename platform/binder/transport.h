// Frames over abstract local stream sockets: a 4-byte big-endian length, then the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace android::transport {

using Bytes = std::vector<uint8_t>;

// Larger frames are refused both ways.
constexpr uint32_t kMaxFrame = 1u << 20;

int Connect(const std::string& name);
int Listen(const std::string& name);
bool SendFrame(int fd, const Bytes& frame);
bool ReceiveFrame(int fd, Bytes* frame);

}  // namespace android::transport
