// A rule's match and replace halves hold their components as "key\0value\0" pairs, each
// component closed by an empty key and the list by one more "\0". The rule set and the
// rule interpreter both read that layout; this walker is the one reader of it.
#ifndef MVTP_NRULE_COMPONENTS_H
#define MVTP_NRULE_COMPONENTS_H

#include <climits>
#include <cstring>

namespace mvtp {

// Calls fn(c, key, value) for each pair of component c, counting from 0, and returns the
// number of whole components. Stops at the data's end, so damaged data cannot be overrun,
// or after the first `limit` components.
template <typename Fn>
int WalkNruleComponents(const char *data, int len, Fn fn, int limit = INT_MAX) {
    int pos = 0, c = 0;
    auto str = [&](const char **s) {
        const void *z = pos < len ? std::memchr(data + pos, 0, static_cast<size_t>(len - pos)) : nullptr;
        if (!z) return false;
        *s = data + pos;
        pos = static_cast<int>(static_cast<const char *>(z) - data) + 1;
        return true;
    };
    while (c < limit && pos < len && data[pos] != 0) {
        for (;;) {
            const char *key = nullptr, *val = nullptr;
            if (!str(&key)) return c;
            if (!*key) break;
            if (!str(&val)) return c;
            fn(c, key, val);
        }
        ++c;
    }
    return c;
}

}  // namespace mvtp

#endif
