// Entry points of the JPEG decoder: context creation with its 12,000-byte table pool,
// header parsing, decoding and release. Every call stores its error in the record.
#include "jdinternal.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <malloc.h>
#include <new>

using namespace zpjpeg;

extern "C" {

int32_t ZpJPEGDec_initParam(ZpJPEGDecParam* param) {
    if (param == nullptr) return ZPJPEG_ERR_NO_MEMORY;
    // Clears the record without freeing what it pointed to, so a record in use has to go through
    // release before it is initialised again.
    std::memset(param, 0, sizeof(*param));
    void* ctx = memalign(64, sizeof(ZpJPEGDecContext));
    void* pool = memalign(64, kPoolBytes);
    if (ctx == nullptr || pool == nullptr) {
        // Either allocation may have failed; free accepts null, so one branch covers both cases.
        std::free(ctx);
        std::free(pool);
        param->result = ZPJPEG_ERR_NO_MEMORY;
        return ZPJPEG_ERR_NO_MEMORY;
    }
    std::memset(ctx, 0, sizeof(ZpJPEGDecContext));
    std::memset(pool, 0, kPoolBytes);
    auto* c = static_cast<ZpJPEGDecContext*>(ctx);
    c->pool = static_cast<uint8_t*>(pool);
    // The tables are built in place inside the pool, so they share its lifetime and are not freed
    // separately.
    c->tables = new (pool) PoolTables{};
    // Undefined tables match no code, so a scan that uses one fails cleanly.
    for (int i = 0; i < 4; ++i) {
        for (HuffTable* t : {&c->tables->dc[i], &c->tables->ac[i]}) {
            for (int32_t& m : t->maxCode) m = -1;
        }
    }
    param->context = c;
    param->outputFormat = ZPJPEG_OUT_YUV420;
    param->colourFormat = ZPJPEG_CF_420;
    param->scale = 1;
    param->orientation = 0;
    param->regionLeft = ZPJPEG_WHOLE_PICTURE;
    // Differs from 0, so a record that has not been through a call yet does not look like a
    // success.
    param->result = -1;
    return 0;
}

int32_t ZpJPEGDec_getHeader(ZpJPEGDecStream* stream, ZpJPEGDecParam* param, ZpJPEGDecExif* exif,
                            ZpJPEGDecParam* thumbnail) {
    // Takes the same path as decode; the false flag ends it once the frame header has filled the
    // geometry fields.
    return RunDecoder(stream, param, exif, thumbnail, false, 0);
}

int32_t ZpJPEGDec_decode(ZpJPEGDecStream* stream, ZpJPEGDecParam* param, ZpJPEGDecExif* exif,
                         ZpJPEGDecParam* thumbnail) {
    return RunDecoder(stream, param, exif, thumbnail, true, 0);
}

void ZpJPEGDec_release(ZpJPEGDecParam* param) {
    if (param == nullptr) return;
    std::free(param->windowBuffer);
    param->windowBuffer = nullptr;
    param->windowSize = 0;
    if (param->context != nullptr) {
        // The pool goes first because its address is held in the context. Cleared pointers make a
        // second release harmless.
        std::free(param->context->pool);
        std::free(param->context);
        param->context = nullptr;
    }
}

}
