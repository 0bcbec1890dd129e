// What the decoders share beside the converters: the progress step with its yield, a
// bitmap whose pixels start black (a cut-off file never shows what the heap held
// before), and the information entries over the three kinds of source. Used by every
// codec; fed by the engine's task and heap.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

class CompoundStream;
class KlInputStream;
class KlOutputStream;
struct KlFile;
struct KlImageInfo;

using KlInfoReader = int (*)(KlInputStream* stream, KlImageInfo* info);

// KlProgressStep, then KlTaskYield when the running task may yield.
void KlCodecStep();
// KlBitmapCreateEngine with the pixel rows cleared; null as that gives.
KlBitmap* KlCodecBitmap(int width, int height, int bits);
// True when the block of width x height pixels of `bits` each fits an int once per row
// and in all, so that a header's sizes are refused before anything is allocated.
bool KlCodecSizeFits(int64_t width, int64_t height, int bits);

// Runs the reader over a stream of that kind (start 0, or the given start); 0 at once
// for a null source or a length of 0 or less.
int KlCodecInfoFromFile(KlFile* file, int length, KlImageInfo* info, KlInfoReader reader);
int KlCodecInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info, KlInfoReader reader);
int KlCodecInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info,
                           KlInfoReader reader);

// An encoder writing one picture into an output stream; > 0 on success.
struct KlEncodeJob {
    int (*encode)(KlOutputStream* out, const KlEncodeJob* job);
    const KlBitmap* bitmap;
    const uint8_t* pixels;
    int32_t key;
    const KlBitmap* mask;
    int quality;
};
// Runs the job into a new memory stream of that capacity and hands its buffer out (the
// caller frees it); null on failure. A cancel at one of the encoder's yields frees the
// buffer before it travels on.
uint8_t* KlEncodeIntoMemory(const KlEncodeJob& job, int capacity, int* size);
// Runs the job into a new file ("wb+"); 1 on success. A failed or cancelled encode
// removes the file.
int KlEncodeIntoFile(const char* path, const KlEncodeJob& job);
// The header of a raw picture: 40 bytes, planes 1, no compression, unpadded image size.
KlBitmap KlRawHeader(int width, int height, int bits);
