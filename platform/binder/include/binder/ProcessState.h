// The process's binder state: made once, kept for the life of the process.
#pragma once

#include <utils/RefBase.h>

namespace android {

class ProcessState : public RefBase {
public:
    static sp<ProcessState> self();
    // Services of this process answer on threads of their own already.
    void startThreadPool() {}
};

}  // namespace android
