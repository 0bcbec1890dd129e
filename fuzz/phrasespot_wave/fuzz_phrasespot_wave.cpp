// WAVE files come from applications and recorders: read the input as a file with each
// channel choice and in size-only mode, with and without trimming; nothing may read past
// the input, leak, allocate more than the input could hold, or end the process.
#include <stdint.h>
#include <stdio.h>

#include "audio/riff_wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static GS_Result* result = GS_NewResult();
    for (int pass = 0; pass < 4; ++pass) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (file == nullptr) return 0;
        int16_t* samples = nullptr;
        uint32_t rate = 0, count = 0;
        uint16_t channels = 0;
        float start = pass == 3 ? 1.5f : -1.0f, end = pass == 3 ? 3.0f : -1.0f;
        riffReadWave(result, file, start, end, pass == 0 ? nullptr : &samples, &rate, &count, pass, &channels);
        DBFree(samples);
        fclose(file);
    }
    return 0;
}
