// Device paths on this machine. The deliverables keep the phone's paths ("/system/...",
// "/sdcard/...", "/data/..."); one function maps them under the directory named by the
// DEVICE_ROOT environment variable, so tests and demos point the system at a tree of
// their own.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// An absolute device path, with "." and ".." resolved as the phone would resolve them
// (never above "/"), placed under $DEVICE_ROOT when that is set and non-empty. Relative
// paths, and every path when DEVICE_ROOT is unset, come back unchanged.
std::string MapDevicePath(std::string_view device_path);

// True when a name that came from outside (a peer, an application, a data file) is a
// plain file name: not empty, no '/', not "." or "..", no NUL. Such a name never chooses
// a directory.
bool IsPlainFileName(std::string_view name);

}  // namespace platform
