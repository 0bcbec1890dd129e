// The sort of the candidate costs, shared by the pruning (unit numbers move with the
// costs) and the unit search (candidate indices move with the path costs): ranges of at
// most 21 entries by straight insertion, which keeps equal costs in order; longer ranges
// by median of three and partitioning, recursing left and looping right.
#pragma once

#include <cstdint>
#include <utility>

namespace nven::unitsel {

template <class Payload>
void CostSort(int16_t* keys, Payload* payload, int a, int b) {
    auto exchange = [&](int i, int j) {
        std::swap(keys[i], keys[j]);
        std::swap(payload[i], payload[j]);
    };
    while (a < b) {
        if (b - a <= 20) {
            for (int i = a + 1; i <= b; ++i) {
                const int16_t k = keys[i];
                const Payload v = payload[i];
                int j = i - 1;
                for (; j >= a && keys[j] > k; --j) keys[j + 1] = keys[j], payload[j + 1] = payload[j];
                keys[j + 1] = k, payload[j + 1] = v;
            }
            return;
        }
        const int mid = (a + b) / 2;
        if (keys[mid] < keys[a]) exchange(a, mid);
        if (keys[b] < keys[mid]) {
            exchange(mid, b);
            if (keys[mid] < keys[a]) exchange(a, mid);
        }
        const int16_t pivot = keys[mid];
        int i = a + 1, j = b - 1;
        for (;;) {
            while (keys[i] < pivot) ++i;
            while (keys[j] > pivot) --j;
            if (i >= j) break;
            exchange(i, j);
            ++i, --j;
        }
        CostSort(keys, payload, a, i - 1);
        a = j + 1;
    }
}

}  // namespace nven::unitsel
