// Korean request text from the host's UTF-8 into the engine's two-byte Korean code. The
// plug-in class calls it before a Korean text reaches the engine. The CP949 converter is
// used: it gives the same bytes as EUC-KR for every EUC-KR character and also encodes the
// syllables only CP949 has, which the Korean front-end reads.
#include <android/log.h>
#include <dlfcn.h>
#include <unicode/ucnv.h>

#include "plugin_internal.h"

namespace {

#define NVEN_ICU_NAME(f) NVEN_ICU_TEXT(f)
#define NVEN_ICU_TEXT(f) #f

using Convert = decltype(&ucnv_convert);

// The converter's library is opened at the first Korean text, not with the plug-in: only
// Korean converts, and loading and relocating it cost a fresh process about a fortieth of
// a short European request. It stays open for the life of the process; the name is the
// version the plug-in was built with.
Convert Converter() {
    static const Convert convert = []() -> Convert {
        void* lib = dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        auto convert = lib ? reinterpret_cast<Convert>(dlsym(lib, NVEN_ICU_NAME(ucnv_convert))) : nullptr;
        // Linked, the plug-in would not have loaded at all; opened late, every Korean text
        // comes out empty, so say why once.
        if (!convert)
            __android_log_print(ANDROID_LOG_ERROR, "ZA DI RAVE ZAZ", "Korean text converter not opened: %s",
                                dlerror());
        return convert;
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
