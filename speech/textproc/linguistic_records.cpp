// Shared pass-to-synthesis helpers over the phrase, word and syllable records: boundary
// strengths, position classes, phrase grouping, play-sync word spans, break features and
// the tree value reader. Every front-end's analysis and pass calls them; unit selection,
// the label builder and the play-position calls read what they write.
#include <cstring>

#include "speech/tts_linguistic.h"
#include "speech/prosody_trees.h"

// Maps a break mark to the strength the trees read, from 1 to 4. Any mark not listed gives 1, so a
// new mark counts as the weakest boundary until it gets a case here.
int get_st_Bnd(int mark) {
    switch (mark) {
    case TTS_BND_QUESTION: return 4;
    case TTS_BND_PHRASE:
    case TTS_BND_IP: return 3;
    case TTS_BND_MINOR: return 2;
    default: return 1;
    }
}

// Classes saturate at 2, so a phrase of five gives 0, 1, 2, 2, 2. A lone syllable gives 0, the
// same as a first one.
int get_syll_loc_phrase(int i, int n) {
    if (n > 2) return i == 0 ? 0 : i == 1 ? 1 : 2;
    if (n == 2) return i == 0 ? 0 : 1;
    return 0;
}

int get_syll_loc_word(int i, int n) { return get_syll_loc_phrase(i, n); }

int get_flag_boundary_syll(int i, int n) { return i == n - 1 ? 1 : 0; }

int isLastPhomanCode(int i, int n) { return get_flag_boundary_syll(i, n); }

// The order of the tests decides short phrases: last wins over first, and first over last but one.
// Five syllables give 1, 2, 3, 4, 5; three give 1, 6, 5; two give 1, 5; a single one gives 5.
int get_syll_loc_phrase_6(int i, int n) {
    if (i == n - 1) return 5;
    if (i == 0) return 1;
    if (i == n - 2) return n == 3 ? 6 : 4;
    if (i == 1) return 2;
    return 3;
}

namespace {

// Marks after which the next word stays in the same phrase.
bool KeepsPhrase(char mark) {
    return mark == TTS_BND_MINOR || mark == TTS_BND_CHUNK || mark == TTS_BND_WORD ||
           mark == TTS_BND_GRAVE;
}

// Keeps a span from ending before it starts; such a span becomes empty at its start.
int16_t SpanEnd(int16_t start, int16_t end) { return end < start ? start : end; }

}  // namespace

// Works in two passes: the first cuts the words into phrases at their break marks, the second adds
// up syllables, which needs the finished word ranges. With five words and a phrase break on the
// second, the phrases are words 0-1 and 2-4.
int Build_PhraseStructure(stTTSVar* state) {
    int words = state->nWordCnt;
    if (words > TTS_MAX_WORDS) words = TTS_MAX_WORDS;
    if (words <= 0) {
        state->nPhraseCnt = 0;
        return 1;
    }
    int phrases = 0;
    int first = 0;
    for (int w = 0; w < words && phrases < TTS_MAX_PHRASES; ++w) {
        // The last word closes its phrase whatever its mark, so no trailing words are left open.
        if (w < words - 1 && KeepsPhrase(state->astWord[w].cBreak)) continue;
        stTTSPhrase& p = state->astPhrase[phrases++];
        p.nFirstWord = static_cast<int16_t>(first);
        p.nWordNum = static_cast<int16_t>(w - first + 1);
        p.ptFirstWord = &state->astWord[first];
        first = w + 1;
    }
    state->nPhraseCnt = static_cast<int16_t>(phrases);
    int syllable = 0;
    for (int k = 0; k < phrases; ++k) {
        stTTSPhrase& p = state->astPhrase[k];
        int count = 0;
        for (int w = p.nFirstWord; w < p.nFirstWord + p.nWordNum; ++w) count += state->astWord[w].nSylCount;
        p.nSylNum = static_cast<int16_t>(count);
        // Assumes syllable records lie in word order without gaps, so the running sum is the next
        // phrase's start. The clamp keeps the pointer inside the array.
        p.ptFirstSyllable = &state->astSyllable[syllable < TTS_MAX_SYLLABLES ? syllable : TTS_MAX_SYLLABLES - 1];
        syllable += count;
    }
    return 1;
}

int Get_IP_Info_French(void*, int first, int count) {
    if (count <= 0) return 1;
    const stTTSVar* v = gTI_pVariable;
    int last = count - 1 < TTS_MAX_WORDS ? count - 1 : TTS_MAX_WORDS - 1;
    int16_t sent_start = v->astWord[0].nTextStart;
    int16_t sent_end = SpanEnd(sent_start, v->astWord[last].nTextEnd);
    // The spans form a ring shared by successive sentences; writing goes on where the previous
    // call stopped and wraps to slot 0.
    uint32_t c = g_stPlaySyncInfo.nNextEntry % TTS_PLAY_SYNC_ENTRIES;
    for (int w = first; w < first + count && w < TTS_MAX_WORDS; ++w) {
        const stTTSWord& word = v->astWord[w];
        g_stPlaySyncInfo.astSentSpan[c] = {sent_start, sent_end};
        g_stPlaySyncInfo.astWordSpan[c] = {word.nTextStart, SpanEnd(word.nTextStart, word.nTextEnd)};
        c = (c + 1) % TTS_PLAY_SYNC_ENTRIES;
    }
    g_stPlaySyncInfo.nNextEntry = c;
    return 1;
}

// Resets the per-phone arrays and returns the next free play-sync slot. Called before the
// sentence's spans are written, that is the slot of its first word, the value TTS_CutToSpoken
// takes as first_slot.
int TTS_StartPhoneArrays(void) {
    const int slot = static_cast<int>(g_stPlaySyncInfo.nNextEntry % TTS_PLAY_SYNC_ENTRIES);
    g_nPhones = 0;
    std::memset(alphabet_ID, 0, sizeof alphabet_ID);
    std::memset(st_Bnd, 0, sizeof st_Bnd);
    std::memset(xpit, 0, sizeof xpit);
    std::memset(xLdur, 0, sizeof xLdur);
    std::memset(xRdur, 0, sizeof xRdur);
    // Entries 0 and 1 are a leading pause of code 0, so real phones start at index 2 and looking
    // two entries back stays inside the arrays.
    for (int p = 0; p < 2; ++p) {
        st_Bnd[p] = 3;
        WordIndex_of_phone[p] = static_cast<int16_t>(slot);
    }
    return slot;
}

void TTS_PhoneEntry(int p, int code, int strength, int word) {
    alphabet_ID[p] = static_cast<uint8_t>(code);
    st_Bnd[p] = static_cast<uint8_t>(strength);
    WordIndex_of_phone[p] = static_cast<int16_t>(word);
}

// Returns the next free index: a pair at 7 fills 7 and 8 and gives 9. TTS_PhoneTargets skips the
// same two entries after each phrase.
int TTS_PausePair(int p, int strength, int word) {
    TTS_PhoneEntry(p, 0, strength, word);
    TTS_PhoneEntry(p + 1, 0, strength, word);
    return p + 2;
}

// Limits a sentence to 290 phone entries and returns how many words come before the one at the
// cut, at most words. It looks for '#', so alphabet_ID must hold letters by now, not phone codes.
int TTS_CutToSpoken(int first_slot, int words, int close_before) {
    constexpr int kSpoken = 290;
    const int n = g_nPhones;
    if (n < kSpoken) return words;
    int cut;
    // Either way the kept part ends in '#': an existing pair at 288 and 289 is cut after its first
    // entry, otherwise the phone at 289 is overwritten.
    if (alphabet_ID[288] == '#' && alphabet_ID[289] == '#') {
        cut = 289;
    } else {
        alphabet_ID[289] = alphabet_ID[290] = '#';
        st_Bnd[289] = st_Bnd[290] = 3;
        if (close_before) st_Bnd[288] = 3;
        cut = 290;
    }
    // The entry at the cut may lie past the sentence's last phone: its owner is then the
    // word of that last phone, never a stale index of an earlier sentence.
    const int owner = cut < n ? cut : n - 1;
    g_nPhones = cut;
    // The double modulo handles a sentence that wraps round the ring. If it starts in the last
    // slot and the owner sits in slot 2, the raw difference is negative, but the result is 3.
    const int spoken = ((WordIndex_of_phone[owner] - first_slot) % TTS_PLAY_SYNC_ENTRIES + TTS_PLAY_SYNC_ENTRIES) %
                       TTS_PLAY_SYNC_ENTRIES;
    return spoken < words ? spoken : words;
}

namespace {

// Keeps only the low byte, so 200 becomes -56, whereas Capped holds it at 127.
int8_t Low(int v) { return static_cast<int8_t>(v & 0xFF); }
int8_t Capped(int v) { return static_cast<int8_t>(v < 0 ? 0 : v > 127 ? 127 : v); }

// The pitch and duration vectors of the phone at j of syllable s; m and P count
// syllables in the phrase, f and W in the word.
void AskTrees(const TTSProsodyTrees& trees, int j, int n, int phrase_first_phone, const stTTSSyllable& s, int m,
              int P, int f, int W) {
    int8_t pit[PIT_FEATURES];
    // Needs j to be at least 2, which the leading pause pair ensures.
    pit[0] = static_cast<int8_t>(st_Bnd[j - 2]);
    pit[1] = static_cast<int8_t>(st_Bnd[j - 1]);
    pit[2] = static_cast<int8_t>(st_Bnd[j]);
    // Near the end of the sentence the last entry stands in for a neighbour that would lie beyond
    // it.
    pit[3] = static_cast<int8_t>(st_Bnd[j < n - 1 ? j + 1 : n - 1]);
    pit[4] = static_cast<int8_t>(alphabet_ID[j - 2]);
    pit[5] = static_cast<int8_t>(alphabet_ID[j - 1]);
    pit[6] = static_cast<int8_t>(alphabet_ID[j]);
    pit[7] = static_cast<int8_t>(alphabet_ID[j + 1]);
    pit[8] = static_cast<int8_t>(alphabet_ID[j < n - 2 ? j + 2 : n - 1]);
    pit[9] = static_cast<int8_t>(phrase_first_phone);
    pit[10] = static_cast<int8_t>(get_syll_loc_phrase_6(m, P));
    pit[11] = s.cSylType;
    pit[12] = static_cast<int8_t>(get_syll_loc_phrase(m, P));
    pit[13] = static_cast<int8_t>(get_syll_loc_word(f, W));
    pit[14] = static_cast<int8_t>(get_flag_boundary_syll(m, P));
    pit[15] = Capped(P);
    pit[16] = Low(W);
    pit[17] = Low(f);
    pit[18] = Low(W - f - 1);
    pit[19] = Capped(m);
    pit[20] = Capped(P - m - 1);
    int8_t dur[DUR_FEATURES];
    // The duration vector is the pitch vector without entries 9 and 10, the phrase's first phone
    // and the six-way position. Any change to the pitch order must keep these two copies in step.
    std::memcpy(dur, pit, 9);
    std::memcpy(dur + 9, pit + 11, 10);
    trees.pitch(pit, reinterpret_cast<int8_t*>(&xpit[j]));
    trees.left(dur, reinterpret_cast<int8_t*>(&xLdur[j]));
    trees.right(dur, reinterpret_cast<int8_t*>(&xRdur[j]));
}

constexpr int kLastTarget = 970;

}  // namespace

// Asks the trees for each phone by walking phrases, words and syllables in step with the phone
// arrays, so the order must match the one the entries were laid out in. Phrases of three and four
// phones occupy 2-4 and 7-10, with pauses at 5-6. If a tree is missing, no targets are written.
void TTS_PhoneTargets(const stTTSVar* v, int n, int words, const TTSProsodyTrees* trees) {
    if (!trees || !trees->pitch || !trees->left || !trees->right) return;
    int j = 2;
    const int phrases = v->nPhraseCnt < 0 ? 0 : v->nPhraseCnt > TTS_MAX_PHRASES ? int{TTS_MAX_PHRASES} : v->nPhraseCnt;
    for (int ph = 0; ph < phrases && j < n; ++ph) {
        const stTTSPhrase& phrase = v->astPhrase[ph];
        const int P = phrase.nSylNum;
        const int first_word = phrase.nFirstWord;
        if (first_word < 0 || first_word >= words) return;
        const stTTSWord& head = v->astWord[first_word];
        const int first_phone = head.nPhoneCount > 0 ? head.acPhone[0] : 0;
        int m = 0;
        for (int k = 0; k < phrase.nWordNum && first_word + k < words; ++k) {
            const stTTSWord& w = v->astWord[first_word + k];
            const long base = w.ptSyllable ? w.ptSyllable - v->astSyllable : 0;
            // f restarts with each word while m runs on through the phrase, giving each syllable
            // both of its positions.
            for (int f = 0; f < w.nSylCount; ++f, ++m) {
                if (base + f < 0 || base + f >= TTS_MAX_SYLLABLES) return;
                const stTTSSyllable& s = v->astSyllable[base + f];
                for (int q = 0; q < s.nPhoneNum; ++q) {
                    // Stops the whole walk, not just this syllable, since later phones would lie
                    // further past the limit.
                    if (j > kLastTarget || j >= n) return;
                    AskTrees(*trees, j, n, first_phone, s, m, P, f, w.nSylCount);
                    ++j;
                }
            }
        }
        j += 2;
    }
}

// Replaces codes by letters in place, so a second run with a table would take letters for codes.
// Without a table only the word indices are wrapped.
void TTS_PhoneLetters(int n, const uint8_t* letters, int count) {
    for (int l = 0; l < n && l <= kLastTarget; ++l) {
        // A code outside the table becomes 0 and is not looked up.
        if (letters) alphabet_ID[l] = alphabet_ID[l] < count ? letters[alphabet_ID[l]] : 0;
        // One subtraction is enough only for indices below twice the ring size.
        if (WordIndex_of_phone[l] >= TTS_PLAY_SYNC_ENTRIES) WordIndex_of_phone[l] -= TTS_PLAY_SYNC_ENTRIES;
    }
}

// Fills the break features of word i. The two totals belong to the caller and grow with each call,
// so call it once per word, in order.
void GetBIFeature_French(const stTTSVar* sentence, int value, int32_t* syllables, int32_t* words,
                         int i, int32_t out[TTS_BI_FEATURES]) {
    int n = sentence->nWordCnt;
    auto pos = [&](int w) -> int32_t {
        return w >= 0 && w < n && w < TTS_MAX_WORDS ? TTS_WordPosCode(&sentence->astWord[w]) : 0;
    };
    out[0] = i < 2 ? 0 : pos(i - 2);
    out[1] = i == 0 ? 0 : pos(i - 1);
    out[2] = pos(i);
    out[3] = i >= n - 1 ? 0 : pos(i + 1);
    out[4] = i >= n - 2 ? 0 : pos(i + 2);
    // Position in the sentence in eighths, rounded down: word 3 of 10 gives 24 / 10 = 2.
    out[5] = n > 0 ? 8 * i / n : 0;
    out[6] = i;
    // Distance to the next word whose cPunct is 1 to 4, else to the last word. For word 2 of 6 it
    // is 3, or 2 if word 4 has such a mark.
    int distance = n - i - 1;
    for (int j = i + 1; j < n && j < TTS_MAX_WORDS; ++j) {
        char p = sentence->astWord[j].cPunct;
        if (p >= 1 && p <= 4) {
            distance = j - i;
            break;
        }
    }
    out[7] = distance;
    out[8] = value;
    out[9] = n;
    // Added before the totals are stored, so they include the current word.
    if (i >= 0 && i < TTS_MAX_WORDS) *syllables += sentence->astWord[i].nSylCount;
    *words += 1;
    out[10] = *syllables;
    out[11] = *words;
}

void GetBIFeature_UK(const stTTSVar* sentence, int value, int32_t* syllables, int32_t* words,
                     int i, int32_t out[TTS_BI_FEATURES]) {
    GetBIFeature_French(sentence, value, syllables, words, i, out);
}

void GetBIFeature_US2(const stTTSVar* sentence, int value, int32_t* syllables, int32_t* words,
                      int i, int32_t out[TTS_BI_FEATURES]) {
    GetBIFeature_French(sentence, value, syllables, words, i, out);
}

// Any width other than 1 or 2 reads four bytes, so src must have that many. memcpy allows
// unaligned record fields, and narrow values are widened without a sign.
uint32_t ltstree_read_value(int width, const unsigned char* src, int swap) {
    if (width == 1) return src[0];
    if (width == 2) {
        uint16_t v;
        std::memcpy(&v, src, 2);
        return swap ? static_cast<uint16_t>(v >> 8 | v << 8) : v;
    }
    uint32_t v;
    std::memcpy(&v, src, 4);
    return swap ? __builtin_bswap32(v) : v;
}
