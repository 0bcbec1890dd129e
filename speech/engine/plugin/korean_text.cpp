// Korean request text from the host's UTF-8 into the engine's two-byte Korean code. The
// plug-in class calls it before a Korean text reaches the engine. The CP949 converter is
// used: it gives the same bytes as EUC-KR for every EUC-KR character and also encodes the
// syllables only CP949 has, which the Korean front-end reads.
#include <unicode/ucnv.h>

#include "plugin_internal.h"

namespace android {

int convertKorean(const char* src, int length, char* dst, int dst_size) {
    if (src == nullptr || dst == nullptr || dst_size <= 0 || length < 0) return 0;
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_convert("windows-949", "utf-8", dst, dst_size, src, length, &err);
    // A result that does not fit is cut at the buffer; the text is always terminated.
    if (n < 0 || (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR)) n = 0;
    if (n > dst_size - 1) n = dst_size - 1;
    dst[n] = '\0';
    return n;
}

}  // namespace android
