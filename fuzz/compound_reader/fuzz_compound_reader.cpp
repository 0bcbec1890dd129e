// Fuzz target: the compound-document reader over a memory block: load, then read every
// stream whole and probe seeks around its end.
#include "../imagepdf_heap.h"

#include <compound/compound_storage.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size > (1 << 22)) return 0;
    CompoundStorage storage;
    storage.SetMemory(data, static_cast<uint32_t>(size));
    if (storage.OpenMemory() != kCompoundOk) return 0;
    std::vector<uint8_t> buffer;
    for (int i = 0; i < storage.StreamCount(); ++i) {
        CompoundStream* s = storage.StreamAt(i);
        buffer.resize(s->Size() > (1u << 22) ? (1u << 22) : s->Size());
        s->Seek(0);
        s->Read(buffer.data(), static_cast<int>(buffer.size()));
        s->Seek(s->Size() + 10);
        s->AtEnd();
        s->Skip(-5);
        uint32_t v;
        s->ReadUInt32(&v);
        s->Tell();
    }
    storage.FindStream("WordDocument");
    return 0;
}
