// Phone arrays: pronunciation texts parsed into 12-byte phone records and written back in
// the token form. Fed by the pronounce module's pronunciations; feeds syllabification.
#include <mvtp/io.h>
#include <mvtp/phone.h>

#include <cstring>

namespace {

// Each of these closes a phone; '.' and '+' also set a flag on the last phone stored.
bool EndsPhone(char c) { return c == ' ' || c == '.' || c == '+'; }

}  // namespace

MVTP_array *MVTP_phonearray_new(void) {
    MVTP_array *a = MVTP_array_new(8, 1024, sizeof(MVTP_phone), 0);
    if (a != nullptr && !MVTP_array_extend(a, 1024)) {
        MVTP_array_delete(a);
        return nullptr;
    }
    return a;
}

int MVTP_phonearray_add(MVTP_array *a, const MVTP_phone *phone) { return MVTP_array_append(a, phone, 1); }
MVTP_phone *MVTP_phonearray_idx(const MVTP_array *a, int i) { return static_cast<MVTP_phone *>(MVTP_array_idx(a, i)); }
int MVTP_phonearray_sz(const MVTP_array *a) { return a ? a->count : 0; }
int MVTP_phonearray_clear(MVTP_array *a) { return MVTP_array_clear(a); }
int MVTP_phonearray_delete(MVTP_array *a) { return MVTP_array_delete(a); }

// The text "t1.a" gives t with stress '1' and sylend set, then a with tokend and wordend set. On
// failure, phones added before it stay in the array.
int MVTP_phone_add_pron(MVTP_array *a, const char *text) {
    if (a == nullptr || text == nullptr) return 0;
    MVTP_phone p{};
    int chars = 0;
    int added = 0;
    auto flush = [&]() {
        if (chars > 0) {
            if (!MVTP_phonearray_add(a, &p)) return false;
            ++added;
        }
        // Resets even when nothing was stored, so a stress digit without a symbol does not leak
        // into the next phone.
        p = MVTP_phone{};
        chars = 0;
        return true;
    };
    for (const char *c = text; *c; ++c) {
        if (EndsPhone(*c)) {
            if (!flush()) return 0;
            // With a leading delimiter nothing was flushed, so this is the last phone of an
            // earlier call: a leading '+' clears the wordend that call had set.
            MVTP_phone *last = MVTP_phonearray_idx(a, a->count - 1);
            if (last != nullptr && *c == '.') last->sylend = 1;
            if (last != nullptr && *c == '+') last->wordend = 0;
        } else if (*c >= '0' && *c <= '6') {
            p.stress = *c;
        } else if (chars < 3) {
            p.symbol[chars++] = *c;
        }
    }
    if (!flush()) return 0;
    if (added > 0) {
        MVTP_phone *last = MVTP_phonearray_idx(a, a->count - 1);
        last->tokend = 1;
        // The text is not empty here, since it yielded a phone.
        last->wordend = text[std::strlen(text) - 1] == '+' ? 0 : 1;
    }
    return 1;
}

// Writes one token from phone i and returns where the next starts, or -1 when none follows. With
// tokens of 2 and 3 phones, 0 returns 2, and 2 returns -1 with its text still in out.
int MVTP_phone_get_pron(const MVTP_array *a, int i, MVTP_dystr *out) {
    MVTP_dystr_clear(out);
    int n = MVTP_phonearray_sz(a);
    for (; i >= 0 && i < n; ++i) {
        const MVTP_phone *p = MVTP_phonearray_idx(a, i);
        // The bound allows a symbol that fills its field without a terminator.
        MVTP_dystr_append(out, p->symbol, static_cast<int>(::strnlen(p->symbol, sizeof p->symbol)));
        if (p->stress != 0) MVTP_dystr_append(out, &p->stress, 1);
        if (p->sylend) {
            MVTP_dystr_append(out, "|", 1);
        } else if (p->rolemark) {
            MVTP_dystr_append(out, "+", 1);
        } else if (!p->tokend) {
            MVTP_dystr_append(out, "_", 1);
        }
        if (p->tokend) {
            ++i;
            break;
        }
    }
    return i >= 0 && i < n ? i : -1;
}
