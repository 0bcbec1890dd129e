// The exception tables and their lookup. Rows are written here as phone symbols and
// turned into codes when compiled; keys are sorted in unsigned byte order, which the
// bisection needs (a test checks it). Beyond the rows known, the lists are short.
#include "exception_pron.h"

#include <cstring>
#include <string_view>

#include "phone_set.h"
#include "speech/tts_state.h"

namespace {

// Phone symbols (words separated by "/") into NUL-terminated code strings.
constexpr int CodeOf(std::string_view symbol) {
    // Starts at 1 because code 0 is the string terminator and can't stand for a phone. The tables
    // are built in constant evaluation, so a symbol missing from PhoneTableFre reaches the throw
    // and stops the build.
    for (int i = 1; i < FR_PHONE_COUNT; ++i)
        if (symbol == std::string_view(PhoneTableFre[i].symbol)) return i;
    throw "unknown phone symbol";
}

// Parses one row's pronunciation into K strings. With K = 2, "D I Z / YI I T" puts three codes in
// codes[0] and three in codes[1]; the spaces around the slash are skipped.
template <int K>
struct Pron {
    // Zero filling supplies every terminator, since the parser never writes one.
    char codes[K][32] = {};
    constexpr Pron(std::string_view text) {
        int word = 0, n = 0;
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] == ' ') {
                ++i;
                continue;
            }
            if (text[i] == '/') {
                ++word, n = 0, ++i;
                continue;
            }
            size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '/') ++j;
            // At most 29 codes per word: with the terminator that is 30 bytes, the room a caller
            // of nVFr_ExceptionPron has to provide. The check comes before the store, so neither
            // index can leave the array.
            if (word >= K || n >= 29) throw "row too long";
            codes[word][n++] = static_cast<char>(CodeOf(text.substr(i, j - i)));
            i = j;
        }
        // K words need exactly K - 1 slashes; a row with too few would leave its last words
        // without codes.
        if (word != K - 1) throw "wrong word count";
    }
};

template <class Row, int K>
constexpr Row MakeRow(std::string_view key, std::string_view pron, char liaison) {
    Row row{};
    // 31 characters leave the last byte of the zeroed key as its terminator, which strcmp in
    // Search relies on.
    if (key.size() > 31) throw "key too long";
    for (size_t i = 0; i < key.size(); ++i) row.key[i] = key[i];
    Pron<K> p(pron);
    // The one-word row holds a flat array of codes and the others one array per word, so the two
    // copies must be compiled separately.
    if constexpr (K == 1) {
        for (int c = 0; c < 32; ++c) row.codes[c] = p.codes[0][c];
    } else {
        for (int w = 0; w < K; ++w)
            for (int c = 0; c < 32; ++c) row.codes[w][c] = p.codes[w][c];
    }
    row.liaison = liaison;
    return row;
}

// Each helper fixes the word count for its table, so a pronunciation split into the wrong number
// of words does not compile.
constexpr stExcepWordFr W1(std::string_view k, std::string_view p, char f) { return MakeRow<stExcepWordFr, 1>(k, p, f); }
constexpr stExcepWord2Fr W2(std::string_view k, std::string_view p, char f) { return MakeRow<stExcepWord2Fr, 2>(k, p, f); }
constexpr stExcepWord3Fr W3(std::string_view k, std::string_view p, char f) { return MakeRow<stExcepWord3Fr, 3>(k, p, f); }
constexpr stExcepWord4Fr W4(std::string_view k, std::string_view p, char f) { return MakeRow<stExcepWord4Fr, 4>(k, p, f); }

}  // namespace

extern "C" {

// Keep rows in strcmp order when adding one, or the bisection will miss keys. Capitals sort before
// small letters, so "Etiez" precedes "a.m". The last argument is the liaison flag, copied to the
// word's record on a match.
constinit const stExcepWordFr Excep_word_fr[] = {
    W1("Etiez", "EH T Y EH Z", 0),   W1("a.m", "A AE M", 0),         W1("bientOt", "B Y EN T O T", 0),
    W1("chiche", "SH I SH", 0),      W1("cinq", "S EN K", 0),        W1("deux", "D OE Z", 1),
    W1("dixiDme", "D I Z Y AE M E", 0), W1("donc", "D ON K", 0),     W1("eus", "UY Z", 0),
    W1("fac", "F A K", 0),           W1("fez", "F AE Z", 0),         W1("fils", "F I S", 0),
    W1("gym", "ZH I M", 0),          W1("hargne", "A R GN E", 0),    W1("huit", "YI I T", 0),
    W1("in", "I N", 0),              W1("l'", "L", 0),               W1("mille", "M I L E", 0),
    W1("monsieur", "M E S Y OE R", 1), W1("neuf", "N OA F", 0),      W1("os", "AO S", 0),
    W1("ouf", "U F", 0),             W1("oui", "W I", 0),            W1("qu'", "K", 0),
    W1("second", "S E G ON", 0),     W1("sent", "S AN", 0),          W1("un", "UN N", 1),
    W1("yak", "Y A K", 0),
};
// Keys join the texts of separate word records with "-", as JoinKey builds them. The flag belongs
// to the last word: in "dix-huit" it goes to "huit".
constinit const stExcepWord2Fr Excep_word2_fr[] = {
    W2("dix-huit", "D I Z / YI I T", 1),    W2("est-en", "EH T / AN N", 1),
    W2("parce-qu'", "P A R S / K", 0),      W2("parce-que", "P A R S / K E", 1),
    W2("quatre-vingts", "K A T R / V EN Z", 1), W2("week-end", "W I K / AE N D", 0),
};
constinit const stExcepWord3Fr Excep_word3_fr[] = {
    W3("est-ce-qu'", "EH / S / K", 0),      W3("est-ce-que", "EH / S / K E", 1),
    W3("il-y-a", "I L / Y / A", 0),         W3("tout-A-fait", "T U T / A / F AE T", 1),
    W3("vingt-et-un", "V EN T / EH / UN N", 1), W3("vis-A-vis", "V I Z / A / V I", 0),
};
// A key that begins another sorts first, as with "quatre-vingt-dix-huit" and
// "quatre-vingt-dix-huitiDme".
constinit const stExcepWord4Fr Excep_word4_fr[] = {
    W4("de-temps-en-temps", "D E / T AN Z / AN / T AN", 0),
    W4("dix-et-ses-dErivEs", "D I S / EH / S EH / D EH R I V EH Z", 1),
    W4("il-y-en-a", "I L / Y / AN N / A", 0),
    W4("je-ne-me-sens", "ZH E / N E / M E / S AN", 0),
    W4("quatre-vingt-dix-huit", "K A T R / V EN / D I Z / YI I T", 0),
    W4("quatre-vingt-dix-huitiDme", "K A T R / V EN / D I / YI I T Y AE M", 0),
    W4("quatre-vingt-dix-neuf", "K A T R / V EN / D I Z / N OA F", 0),
    W4("quatre-vingt-dix-neuviDme", "K A T R / V EN / D I / N OE V Y AE M", 0),
    W4("quatre-vingt-dix-sept", "K A T R / V EN / D I / S AE T", 0),
    W4("quatre-vingt-dix-septiDme", "K A T R / V EN / D I / S AE P T Y AE M", 0),
};
// The header declares the arrays without bounds, so other units can't apply sizeof to them and
// need these counts.
const int Excep_word_fr_rows = sizeof Excep_word_fr / sizeof Excep_word_fr[0];
const int Excep_word2_fr_rows = sizeof Excep_word2_fr / sizeof Excep_word2_fr[0];
const int Excep_word3_fr_rows = sizeof Excep_word3_fr / sizeof Excep_word3_fr[0];
const int Excep_word4_fr_rows = sizeof Excep_word4_fr / sizeof Excep_word4_fr[0];

}  // extern "C"

namespace {

// Bisects the inclusive range first..last. In the one-word table of 28 rows, "cinq" is compared
// with rows 13, 6, 2 and then 4, where it matches.
template <class Row>
int Search(const Row* rows, int count, const char* key, int first, int last) {
    // Clamping keeps mid inside the table whatever range is passed; a range left empty skips the
    // loop and gives -1.
    if (first < 0) first = 0;
    if (last > count - 1) last = count - 1;
    while (first <= last) {
        int mid = (first + last) / 2;
        int cmp = std::strcmp(rows[mid].key, key);
        if (cmp == 0) return mid;
        if (cmp < 0) first = mid + 1;
        else last = mid - 1;
    }
    return -1;
}

// The texts of k words from index a joined by "-"; false when the key cannot match (it
// is longer than a row's 31 characters).
bool JoinKey(const stTTSVar* v, int a, int k, char* key) {
    size_t used = 0;
    for (int i = 0; i < k; ++i) {
        const char* text = v->astWord[a + i].szWord;
        size_t n = strnlen(text, sizeof v->astWord[0].szWord);
        // Counts the hyphen due before every word but the first. On false, key may hold an
        // unterminated part, so it must not be used.
        if (used + n + (i ? 1 : 0) > 31) return false;
        if (i) key[used++] = '-';
        std::memcpy(key + used, text, n);
        used += n;
    }
    key[used] = '\0';
    return true;
}

// Gives words a..a+k-1 the row's codes, binds all but the last with "]" and hands the
// row's liaison flag to the last; word a's codes go to out.
int WriteMatch(stTTSVar* v, int a, int k, const char (*codes)[32], char liaison, uint8_t* out) {
    for (int i = 0; i < k; ++i) {
        stTTSWord& w = v->astWord[a + i];
        // The length is that of the record's field, which therefore must not exceed the 32 bytes
        // of a row's string.
        std::memcpy(w.szStoredPron, codes[i], sizeof w.szStoredPron);
        w.szStoredPron[sizeof w.szStoredPron - 1] = '\0';
        w.cPronSource = 0;
        if (i < k - 1) {
            // For "il-y-a", "il" and "y" get "]" and no liaison, while "a" keeps the cBreak it had
            // and takes the row's flag.
            w.cBreak = ']';
            w.cLiaison = 0;
        } else {
            w.cLiaison = liaison;
        }
    }
    // Only the first word's codes are returned; those of the later words are found in their
    // records alone. The limit of 29 leaves room for the terminator in a 30-byte buffer.
    size_t n = strnlen(codes[0], 29);
    std::memcpy(out, codes[0], n);
    out[n] = 0;
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

int nVFr_Search_ExceptionPron(const char* key, int first, int last) {
    return Search(Excep_word_fr, Excep_word_fr_rows, key, first, last);
}
int nVFr_Search_ExceptionPron_word2(const char* key, int first, int last) {
    return Search(Excep_word2_fr, Excep_word2_fr_rows, key, first, last);
}
int nVFr_Search_ExceptionPron_word3(const char* key, int first, int last) {
    return Search(Excep_word3_fr, Excep_word3_fr_rows, key, first, last);
}
int nVFr_Search_ExceptionPron_word4(const char* key, int first, int last) {
    return Search(Excep_word4_fr, Excep_word4_fr_rows, key, first, last);
}

// Tries sequences of four, three and two words starting at word a, then the single word, so a
// longer row wins over a shorter one. Sequences are matched on the texts in the word records, the
// single word on the text argument.
int nVFr_ExceptionPron(const char* text, uint8_t* codes, int a) {
    stTTSVar* v = gTI_pVariable;
    const int n = v->nWordCnt;
    // Set first so that every return of 0 leaves an empty string.
    codes[0] = 0;
    if (a < 0 || a >= n || n > TTS_MAX_WORDS) return 0;
    char key[240];
    const stTTSWord* w = v->astWord;
    auto joinable = [&](int i) { return w[i].cPunct == 0 && (w[i].cSymbolFlag == 0 || w[i].cSymbolFlag == 1); };
    int row;
    // The bound is tested before JoinKey reads the records up to a + 3; row is assigned only once
    // the key has been built.
    if (a + 3 < n && JoinKey(v, a, 4, key) && (row = nVFr_Search_ExceptionPron_word4(key, 0, Excep_word4_fr_rows - 1)) >= 0)
        return WriteMatch(v, a, 4, Excep_word4_fr[row].codes, Excep_word4_fr[row].liaison, codes);
    // The tests cover the words before each join; the third word's own cPunct does not prevent a
    // match.
    if (a + 2 < n && joinable(a) && joinable(a + 1) && JoinKey(v, a, 3, key) &&
        (row = nVFr_Search_ExceptionPron_word3(key, 0, Excep_word3_fr_rows - 1)) >= 0)
        return WriteMatch(v, a, 3, Excep_word3_fr[row].codes, Excep_word3_fr[row].liaison, codes);
    if (a + 1 < n && w[a].cPunct == 0 && JoinKey(v, a, 2, key) &&
        (row = nVFr_Search_ExceptionPron_word2(key, 0, Excep_word2_fr_rows - 1)) >= 0)
        return WriteMatch(v, a, 2, Excep_word2_fr[row].codes, Excep_word2_fr[row].liaison, codes);
    // Unlike a sequence match, this leaves cBreak as it was.
    if ((row = nVFr_Search_ExceptionPron(text, 0, Excep_word_fr_rows - 1)) >= 0) {
        stTTSWord& word = v->astWord[a];
        std::memcpy(word.szStoredPron, Excep_word_fr[row].codes, sizeof word.szStoredPron);
        word.szStoredPron[sizeof word.szStoredPron - 1] = '\0';
        word.cPronSource = 0;
        word.cLiaison = Excep_word_fr[row].liaison;
        size_t len = strnlen(word.szStoredPron, sizeof word.szStoredPron);
        std::memcpy(codes, word.szStoredPron, len);
        codes[len] = 0;
        return static_cast<int>(len);
    }
    // Reached only when no table row matched, so a row for "t" would take precedence. The flag
    // must be 1; any other "t" falls through to 0 with its record untouched.
    if (std::strcmp(text, "t") == 0 && w[a].cSymbolFlag == 1) {
        // The euphonic t of "a-t-il": left out of liaison, whatever the record held.
        stTTSWord& word = v->astWord[a];
        word.szStoredPron[0] = FRP_T;
        word.szStoredPron[1] = '\0';
        word.cPronSource = 0;
        word.cLiaison = 0;
        codes[0] = FRP_T;
        codes[1] = 0;
        return 1;
    }
    return 0;
}

}  // extern "C"
