// Writes the hand-laid search networks as search objects, one file per form and variant:
// seed inputs for the search fuzz target.
//   search_seeds DIR
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "search_writer.h"

namespace sw = searchwriter;

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: search_seeds DIR\n");
        return 2;
    }
    auto* s = static_cast<zqvSession*>(calloc(1, sizeof(zqvSession)));
    if (Cntr_Open(s) != 0) return 1;
    struct Seed {
        const char* name;
        int version;
        sw::Options options;
    };
    sw::Options slots, noThresholds, acyclic;
    // One seed turns on several optional parts together; the floors, for instance, become five
    // entries of -3000, one per state.
    slots.phraseSlots = slots.durWeights = slots.floors = true;
    noThresholds.thresholds = false;
    // Without the loop, state 0 has no predecessors and bufferedCount is 0; the other seeds have
    // state 0 as its own predecessor and a count of 1.
    acyclic.garbageLoop = false;
    // Versions 13 and 14 share the SearchNetwork form, so c13 and c14 hold equal records and
    // differ in the container type named for them.
    const Seed seeds[] = {{"c12", 12, {}}, {"c13", 13, {}}, {"c14", 14, {}}, {"c14_slots", 14, slots},
                          {"c14_nbest", 14, noThresholds}, {"c14_acyclic", 14, acyclic}};
    int failures = 0;
    for (const Seed& seed : seeds) {
        zqvObject* o = sw::MakeObject(s, seed.version, sw::LayVersion(seed.version, seed.options));
        size_t size = 0;
        if (o == nullptr || Cntr_ObjectSize(s, o, &size) != CNTR_OK) { ++failures; continue; }
        std::vector<uint8_t> bytes(size);
        size_t pos = 0;
        Cntr_ObjectWrite(s, o, bytes.data(), &pos);
        FILE* f = fopen((std::string(argv[1]) + "/" + seed.name).c_str(), "wb");
        // fclose counts as well, since buffered bytes may fail to reach the disk only then.
        if (f == nullptr || fwrite(bytes.data(), 1, pos, f) != pos || fclose(f) != 0) ++failures;
        Cntr_ObjectFree(s, o);
    }
    Cntr_Close(s);
    free(s);
    return failures == 0 ? 0 : 1;
}
