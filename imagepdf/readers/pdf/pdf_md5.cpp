// The security handler's MD5 is the peer-sharing engine's (peershare/tav_md5), shared
// as a static library.
#include "pdfreader/pdf_md5.h"

#include <tav_md5.h>

void PDFMd5(const uint8_t* data, int n, uint8_t digest[16]) {
    MD5_CTX context;
    MD5_init(&context);
    if (n > 0) MD5_update(&context, data, static_cast<size_t>(n));
    MD5_final(digest, &context);
}
