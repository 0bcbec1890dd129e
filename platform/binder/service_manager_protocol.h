// Requests to the servicemanager program: a frame of {code, parcel}; the reply a parcel.
//   kGet: String16 name -> int32 found (1 or 0), String16 address
//   kAdd: String16 name, String16 address -> int32 status
#pragma once

#include <cstdint>

namespace android::servicemanager {

constexpr const char* kSocket = "android.servicemanager";
constexpr uint32_t kGet = 1;
constexpr uint32_t kAdd = 3;

}  // namespace android::servicemanager
