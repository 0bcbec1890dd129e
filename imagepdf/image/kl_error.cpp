// The library's way of reporting a cause (kl_error.h), apart from its streams and codecs so
// that a user of the cause alone links none of them.
#include "klimage/kl_error.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>

void KlSetLastError(int32_t code) {
    KlLastError = code;
    KlErrorHook();
}
