// The platform's OpenMAX IL node allocator as the HEVC codec body uses it: makes a
// component by name with the caller's callbacks and application data. The component it
// makes is released with the platform core's OMX_FreeHandle, and OMX_Deinit ends the
// core; both come from the same library.
#pragma once

#include <OMX_Component.h>
#include <OMX_Core.h>

namespace android {

class __attribute__((visibility("default"))) OMXMaster {
public:
    OMXMaster();
    ~OMXMaster();
    OMXMaster(const OMXMaster&) = delete;
    OMXMaster& operator=(const OMXMaster&) = delete;

    // OMX_ErrorInvalidComponentName for a name the platform does not have; *component is
    // null then.
    OMX_ERRORTYPE makeComponentInstance(const char* name, const OMX_CALLBACKTYPE* callbacks, OMX_PTR appData,
                                        OMX_COMPONENTTYPE** component);
};

}  // namespace android
