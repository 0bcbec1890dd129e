// Korean request text from the host's UTF-8 into the engine's two-byte Korean code. The
// plug-in class calls it before a Korean text reaches the engine. The CP949 converter is
// used: it gives the same bytes as EUC-KR for every EUC-KR character and also encodes the
// syllables only CP949 has, which the Korean front-end reads.
#include <dlfcn.h>
#include <unicode/ucnv.h>

#include "plugin_internal.h"

namespace {

#define NVEN_ICU_NAME(f) NVEN_ICU_TEXT(f)
#define NVEN_ICU_TEXT(f) #f

using Convert = decltype(&ucnv_convert);

// The converter's library is opened at the first Korean text, not with the plug-in: a
// host starts a process per request, and loading and relocating the library took about a
// fortieth of a European request's time, though only Korean converts. The library stays
// open for the life of the process; the name is the version the plug-in was built with.
Convert Converter() {
    static const Convert convert = []() -> Convert {
        void* lib = dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<Convert>(dlsym(lib, NVEN_ICU_NAME(ucnv_convert))) : nullptr;
    }();
    return convert;
}

}  // namespace

namespace android {

int convertKorean(const char* src, int length, char* dst, int dst_size) {
    if (src == nullptr || dst == nullptr || dst_size <= 0 || length < 0) return 0;
    Convert convert = Converter();
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = convert ? convert("windows-949", "utf-8", dst, dst_size, src, length, &err) : 0;
    // A result that does not fit is cut at the buffer; the text is always terminated.
    if (n < 0 || (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR)) n = 0;
    if (n > dst_size - 1) n = dst_size - 1;
    dst[n] = '\0';
    return n;
}

}  // namespace android
