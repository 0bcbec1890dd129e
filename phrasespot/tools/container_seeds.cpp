// Writes one generated object of each named container type (or of every type) into a
// directory, one file per type: seed inputs for the container parser's fuzz target.
//   container_seeds DIR [TYPE ...]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../tests/record_generator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: container_seeds DIR [TYPE ...]\n");
        return 2;
    }
    auto* s = static_cast<zqvSession*>(calloc(1, sizeof(zqvSession)));
    if (Cntr_Open(s) != 0) return 1;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) names.push_back(argv[i]);
    Generator gen(s, 7);
    int failures = 0;
    for (const std::string& name : names) {
        zqvTypeSchema* t = nullptr;
        if (Cntr_FindType(s, name.c_str(), &t) != CNTR_OK) { ++failures; continue; }
        void* rec = DBCalloc(t->recordSize ? t->recordSize : 1);
        zqvObject* o = gen.Fill(t, rec) ? Cntr_ObjectNew(s, t, rec) : nullptr;
        size_t size = 0;
        if (o == nullptr || Cntr_ObjectSize(s, o, &size) != CNTR_OK) { ++failures; continue; }
        std::vector<uint8_t> bytes(size);
        size_t pos = 0;
        Cntr_ObjectWrite(s, o, bytes.data(), &pos);
        std::string flat = name;
        for (char& c : flat) if (c == '/') c = '_';
        FILE* f = fopen((std::string(argv[1]) + "/" + flat).c_str(), "wb");
        if (f == nullptr || fwrite(bytes.data(), 1, pos, f) != pos || fclose(f) != 0) ++failures;
        Cntr_ObjectFree(s, o);
    }
    Cntr_Close(s);
    free(s);
    return failures == 0 ? 0 : 1;
}
