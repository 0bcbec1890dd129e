// Net files come from outside (the model directory the app names): read one as a
// recogniser, bind the hand-laid test search when its outputs fit, and pipe a second of
// noise through front end, network, decoder and endpointer, then warm up, flush and read
// the result. The front end and the network index with the file's numbers, so nothing
// may read past an array, leak or end the process.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "../phrasespot_session.h"
#include "../quiet_log.h"
#include "api/recog.h"
#include "tools/search_writer.h"

namespace {

struct Memory {
    const uint8_t* data;
    size_t size, at;
};

size_t MemoryRead(void* destination, size_t element, size_t count, void* user, int* status) {
    auto* m = static_cast<Memory*>(user);
    const size_t want = element * count, left = m->size - m->at, n = want < left ? want : left;
    memcpy(destination, m->data + m->at, n);
    m->at += n;
    if (status != nullptr) *status = n == want ? ZQV_READ_OK : ZQV_READ_END;
    return element ? n / element : 0;
}

// The test search in its stored form, once.
const std::vector<uint8_t>& SearchBytes(zqvSession* s) {
    static const std::vector<uint8_t> bytes = [s] {
        zqvObject* o = searchwriter::MakeObject(s, 14, searchwriter::Lay<SearchNetwork>());
        size_t size = 0, position = 0;
        Cntr_ObjectSize(s, o, &size);
        std::vector<uint8_t> b(size);
        Cntr_ObjectWrite(s, o, b.data(), &position);
        Cntr_ObjectFree(s, o);
        return b;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    zqvSession* s = FuzzSession();
    Memory net = {data, size, 0};
    zqvRecog* r = zqvRecogCreateFromFunc(s, MemoryRead, &net, 4000, 65535, 1);
    if (r == nullptr) return 0;
    const std::vector<uint8_t>& bytes = SearchBytes(s);
    Memory search = {bytes.data(), bytes.size(), 0};
    zqvSearch* x = zqvSearchCreateFromFunc(s, r, MemoryRead, &search, 1);
    if (x != nullptr) zqvRecogInit(s, r, x, static_cast<uint8_t>(size & 3));
    std::vector<int16_t> noise(r->desc->sampleRate / 10 + 1);
    uint32_t seed = static_cast<uint32_t>(size);
    for (int16_t& v : noise) v = static_cast<int16_t>((seed = seed * 1664525u + 1013904223u) >> 16);
    for (int mode = 0; mode < 4; ++mode)
        for (int k = 0; k < 10; ++k) {
            int16_t status = 0;
            zqvRecogPipe(s, r, static_cast<uint32_t>(noise.size()), noise.data(), mode, &status);
        }
    int16_t status = 0;
    zqvRecogPipeFlush(s, r, 2, &status);
    float score = 0;
    const char* text = nullptr;
    zqvRecogResult(s, r, &score, &text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    zqvRecogPrep(s, r, static_cast<uint32_t>(noise.size()), noise.data());
    zqvRecogDestroy(r);
    zqvSearchDestroy(x);
    return 0;
}
