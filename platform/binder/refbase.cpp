#include <utils/RefBase.h>

namespace android {

void RefBase::incStrong(const void*) const {
    if (strong_.fetch_add(1) == 0) const_cast<RefBase*>(this)->onFirstRef();
}

void RefBase::decStrong(const void*) const {
    if (strong_.fetch_sub(1) == 1) delete this;
}

}  // namespace android
