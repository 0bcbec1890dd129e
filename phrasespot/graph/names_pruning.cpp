#include "names_pruning.h"

#include "../search/phone_table.h"

int findContextEntry(const Names3* names, uint16_t output) {
    if (names == nullptr || names->phones == nullptr) return -1;
    const auto holds = [output](const int16_t* list, int64_t length) {
        for (int64_t k = 0; list != nullptr && k < length; ++k)
            if (static_cast<uint16_t>(list[k]) == output) return true;
        return false;
    };
    for (uint32_t p = 0; p < phones::phoneCount(names); ++p) {
        const NamesTriphone& t = names->phones[p];
        if (static_cast<uint16_t>(t.values[2]) == output || holds(t.aList, t.aLength) || holds(t.bList, t.bLength) ||
            (t.stateKind > 0 && holds(t.cList, t.cLength)))
            return static_cast<int>(p);
    }
    return -1;
}
