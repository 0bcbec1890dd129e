// The engine's bridge to the text-processing library: the language's database and
// sentence controller live between the engine's data open and close; each sentence is cut
// from the input text into the sentence buffer, run through the controller, whose phrases
// the callback stores as word and syllable records, and then adjusted to the engine's
// conventions (break marks, absolute text positions, engine phone indices, syllable
// links, phrases). The service build carries no Japanese.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <mvtp/cbout.h>
#include <mvtp/tpc.h>
#include <mvtp/tpdb.h>

#include "english/eng_text.h"
#include "speech/frontend_french.h"
#include "speech/frontend_services.h"
#include "speech/mvtp_engine.h"
#include "speech/tts_linguistic.h"
#include "speech/tts_services.h"
#if MVTP_BRIDGE_JAPANESE
#include "speech/mvtp_japanese.h"
#endif

extern "C" {

MVTP_tpdb* tpdb = nullptr;
MVTP_tpc* tpc = nullptr;
char ftpdb[MVTP_DB_PATH];
const char* fconfig = nullptr;
int32_t normBufferPos = 0;
uint32_t outputFull = 0;

}  // extern "C"

namespace {

constexpr const char* kJobId = "vnlb_hn";

int Language() { return gTI_pVariable->cLanguage; }

void Release() {
    MVTP_tpc_delete(tpc);
    tpc = nullptr;
    MVTP_tpdb_delete(tpdb);
    tpdb = nullptr;
}

constexpr uint64_t kPagePresent = 1ull << 63, kPageSwapped = 1ull << 62;

// Which pages of an area of private anonymous memory (the records are) the process has
// ever touched, from the kernel's page map: such a page neither in memory nor swapped out
// was never written, or was given back, and reads as zero. False when the map cannot be
// read, or does not show a page just written as present (a kernel that hides the map's
// flags, or has pages other than 4 KB); then every page is looked at.
bool TouchedPages(uintptr_t first, size_t pages, uint64_t* flags) {
    // The map has an entry per page of the kernel's size; on a kernel of larger pages the
    // 4 KB steps below would read the wrong entries.
    static const bool four_kb_pages = sysconf(_SC_PAGESIZE) == 4096;
    if (!four_kb_pages) return false;
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    volatile uint64_t written = 1;
    uint64_t probe = 0;
    const auto entry = [](uintptr_t address) { return static_cast<off_t>(address / 4096 * sizeof(uint64_t)); };
    const size_t want = pages * sizeof(uint64_t);
    const bool read = pread(fd, flags, want, entry(first)) == static_cast<ssize_t>(want) &&
                      pread(fd, &probe, sizeof probe, entry(reinterpret_cast<uintptr_t>(&written))) == sizeof probe;
    close(fd);
    return read && written == 1 && (probe & kPagePresent) != 0;
}

// Zeroes an area, writing only the pages that hold something. A sentence uses a few of
// the 12,000 syllable records, and a page never written in the process reads as the
// shared zero page: writing zeros over all of them cost a page fault each, some 200 of a
// request's 900. Reading a page never touched maps it too, a fault of its own, so the
// pages the process never touched are passed over unread.
void ClearUsedPages(void* area, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    constexpr size_t kMapped = 512;  // pages looked up at a time
    static const unsigned char kZeros[kPage] = {};
    auto* at = static_cast<unsigned char*>(area);
    unsigned char* const end = at + bytes;
    uint64_t flags[kMapped];
    uintptr_t mapped_from = 0;
    size_t mapped = 0;
    bool known = false;
    while (at < end) {
        const uintptr_t page = reinterpret_cast<uintptr_t>(at) / kPage;
        if (page < mapped_from || page >= mapped_from + mapped) {
            mapped_from = page;
            mapped = std::min<size_t>((reinterpret_cast<uintptr_t>(end) - 1) / kPage - page + 1, kMapped);
            known = TouchedPages(page * kPage, mapped, flags);
        }
        const auto next_page = (reinterpret_cast<uintptr_t>(at) | (kPage - 1)) + 1;
        unsigned char* const stop = next_page < reinterpret_cast<uintptr_t>(end) ? reinterpret_cast<unsigned char*>(next_page) : end;
        const auto n = static_cast<size_t>(stop - at);
        const bool untouched = known && (flags[page - mapped_from] & (kPagePresent | kPageSwapped)) == 0;
        if (!untouched && std::memcmp(at, kZeros, n) != 0) std::memset(at, 0, n);
        at = stop;
    }
}

// The records a sentence fills, and its counters; the rest of the state is the engine's.
void ClearSentence(stTTSVar* v) {
    ClearUsedPages(v->astPhrase, sizeof v->astPhrase);
    ClearUsedPages(v->astWord, sizeof v->astWord);
    ClearUsedPages(v->astSyllable, sizeof v->astSyllable);
    v->nSylTotal = v->nPhraseCnt = v->nWordCnt = v->nPhoneCnt = v->nPhraseIdx = v->nPhoneIdx = 0;
}

// Ends the sentence before byte `cut` of the sentence buffer, so the next extraction
// starts there, while the buffer still holds the text as it stands. A rewritten sentence
// (Japanese, long digit runs) keeps no link to the text's positions and keeps its end.
bool EndSentenceAt(stTTSVar* v, int32_t cut) {
    if (v->pcText == nullptr) return false;
    const int32_t start = v->nSentEnd - v->nSentLastByte - 1;
    const int32_t length = v->nSentLastByte + 1;
    if (start < 0 || length >= MVTP_SENTENCE_BUF || start + length > v->nTextLen) return false;
    if (cut <= 0 || cut >= length || std::strlen(g_szSentence) != static_cast<size_t>(length)) return false;
    if (std::memcmp(g_szSentence, v->pcText + start, static_cast<size_t>(length)) != 0) return false;
    std::memset(g_szSentence + cut, 0, static_cast<size_t>(length - cut));
    v->nSentEnd = start + cut;
    v->nSentLastByte = cut - 1;
    return true;
}

// Words past the sentence's records would go unspoken, and a chunk of one-character
// Chinese words easily holds more than the records do: the sentence ends after its last
// stored word instead, and the next extraction starts at the first word that did not fit.
void CarryOverflow(stTTSVar* v) {
    if (!outputFull || v->nWordCnt <= 0) return;
    EndSentenceAt(v, v->astWord[std::min<int>(v->nWordCnt, TTS_MAX_WORDS) - 1].nTextEnd);
}

// The code point of the UTF-8 character that starts at `at`, and of the one that ends
// just before `end`; -1 where no whole character lies inside the text.
int32_t CodePointAt(const char* text, int32_t at, int32_t limit) {
    if (at < 0 || at >= limit) return -1;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = s[at];
    const int n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || at + n > limit) return -1;
    int32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        if ((s[at + k] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (s[at + k] & 0x3F);
    }
    return cp;
}

int32_t CodePointBefore(const char* text, int32_t end, int32_t limit) {
    int32_t at = end - 1;
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return CodePointAt(text, at, std::min(end, limit));
}

// A character that belongs to a word: an ASCII letter or digit, or a character past
// ASCII other than the CJK and full-width punctuation and spaces.
bool WordCharacter(int32_t cp) {
    if (cp < 0) return false;
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
    if (cp >= 0x2000 && cp <= 0x206F) return false;  // general punctuation
    if (cp >= 0x3000 && cp <= 0x303F) return false;  // CJK symbols and punctuation
    if (cp >= 0xFF00 && cp <= 0xFF0F) return false;  // full-width punctuation ...
    if (cp >= 0xFF1A && cp <= 0xFF20) return false;
    if (cp >= 0xFF3B && cp <= 0xFF40) return false;
    if (cp >= 0xFF5B && cp <= 0xFF65) return false;
    return true;
}

// A chunk that the splitter cut by its fixed step, inside a run of characters with no
// mark, comma or blank, may end inside a word (two characters of one Chinese word). When
// the text goes on with a word character after such a cut, the sentence's last word is
// carried over: it starts the next sentence, where it is read again with what follows.
void CarryCutWord(stTTSVar* v) {
    const int words = std::min<int>(v->nWordCnt, TTS_MAX_WORDS);
    if (outputFull || words < 2 || v->pcText == nullptr) return;
    const int32_t end = v->nSentEnd;
    if (end <= 0 || end >= v->nTextLen) return;
    if (!WordCharacter(CodePointBefore(v->pcText, end, v->nTextLen)) ||
        !WordCharacter(CodePointAt(v->pcText, end, v->nTextLen)))
        return;
    const stTTSWord& last = v->astWord[words - 1];
    const stTTSWord& before = v->astWord[words - 2];
    // Only a last word that lies after its neighbour and reaches the cut.
    if (last.nTextStart < before.nTextEnd || last.nTextEnd != v->nSentLastByte + 1) return;
    if (!EndSentenceAt(v, last.nTextStart)) return;
    const int syllables = std::clamp<int>(last.nSylCount, 0, v->nSylTotal);
    v->nSylTotal = static_cast<int16_t>(v->nSylTotal - syllables);
    std::memset(&v->astSyllable[v->nSylTotal], 0, sizeof(stTTSSyllable) * static_cast<size_t>(syllables));
    v->nPhoneCnt = static_cast<int16_t>(std::max(0, v->nPhoneCnt - last.nPhoneCount));
    std::memset(&v->astWord[words - 1], 0, sizeof(stTTSWord));
    v->nWordCnt = static_cast<int16_t>(words - 1);
}

// The sentence's last word stands for the sentence's end: a question or a statement.
char BreakMark(int level) {
    switch (level) {
    case 2: return TTS_BND_MINOR;
    case 3: return TTS_BND_IP;
    case 4: return TTS_BND_PHRASE;
    default: return TTS_BND_WORD;
    }
}

// German phones that the engine spells with two indices, the second of them a glide or
// the vowel 33, and the type the second one takes.
bool GermanPair(int code, int* first, int* second, uint8_t* type) {
    switch (code) {
    case 13: *first = 3, *second = 5, *type = 2; return true;
    case 212: *first = 3, *second = 33, *type = 3; return true;
    case 214: *first = 7, *second = 33, *type = 3; return true;
    case 215: *first = 18, *second = 33, *type = 3; return true;
    default: return false;
    }
}

int GermanIndex(int code) { return code >= 0 && code < MVTP_PHONES_GERMAN ? Phoneme_mvtp2qz_German[code] : 0; }
bool GermanDropped(int code) { return code > 219 || GermanIndex(code) == 0; }

// Rebuilds the German words' phones: pairs become two engine phones, phones the engine
// lacks go, and every syllable's phone count follows first. A word never grows past its
// slots: a pair that would not fit is left out, and its syllable counts it out again.
void RebuildGerman(stTTSVar* v, int words) {
    int total = 0;
    for (int w = 0; w < words; ++w) {
        stTTSWord& word = v->astWord[w];
        const int n = std::clamp<int>(word.nPhoneCount, 0, TTS_WORD_PHONES);
        uint8_t phones[TTS_WORD_PHONES] = {}, types[TTS_WORD_PHONES] = {};
        char stress[TTS_WORD_PHONES] = {};
        // The syllable holding each source phone, so its count follows what the phone became.
        stTTSSyllable* syllable_of[TTS_WORD_PHONES] = {};
        for (int s = 0, at = 0; word.ptSyllable && s < word.nSylCount; ++s)
            for (int k = 0; k < word.ptSyllable[s].nPhoneNum && at < n; ++k) syllable_of[at++] = &word.ptSyllable[s];
        int out = 0;
        for (int k = 0; k < n; ++k) {
            const int code = word.acPhone[k];
            stTTSSyllable* syl = syllable_of[k];
            int a = 0, b = 0;
            uint8_t second_type = 0;
            int made = 0;
            if (GermanPair(code, &a, &b, &second_type)) {
                if (out + 2 <= TTS_WORD_PHONES) {
                    phones[out] = static_cast<uint8_t>(a), types[out] = word.acPhoneType[k];
                    stress[out] = word.acStressMark[k];
                    phones[out + 1] = static_cast<uint8_t>(b), types[out + 1] = second_type, stress[out + 1] = '0';
                    out += 2, made = 2;
                }
            } else if (!GermanDropped(code) && out < TTS_WORD_PHONES) {
                phones[out] = static_cast<uint8_t>(GermanIndex(code)), types[out] = word.acPhoneType[k];
                stress[out] = word.acStressMark[k];
                ++out, made = 1;
            }
            if (syl) syl->nPhoneNum = static_cast<int16_t>(syl->nPhoneNum + made - 1);
        }
        std::memcpy(word.acPhone, phones, sizeof phones);
        std::memcpy(word.acPhoneType, types, sizeof types);
        std::memcpy(word.acStressMark, stress, sizeof stress);
        word.nPhoneCount = static_cast<int16_t>(out);
        total += out;
    }
    v->nPhoneCnt = static_cast<int16_t>(total);
}

void ConvertPhones(stTTSVar* v, int words, int language) {
    int entries = 0;
    const int16_t* table = MVTP_PhoneTable(language, &entries);
    if (!table) return;
    for (int w = 0; w < words; ++w) {
        stTTSWord& word = v->astWord[w];
        for (int k = 0; k < std::clamp<int>(word.nPhoneCount, 0, TTS_WORD_PHONES); ++k) {
            const int code = word.acPhone[k];
            word.acPhone[k] = static_cast<uint8_t>(code < entries ? table[code] & 0xFF : 0);
        }
    }
}

// The class of a syllable by its first and last phone types (2: a nucleus).
char SyllableClass(const uint8_t* types, int count) {
    if (count <= 0) return 3;
    const bool first = types[0] == 2, last = types[count - 1] == 2;
    if (first && last) return 0;
    if (last) return 1;
    if (first) return 2;
    return 3;
}

void LinkSyllables(stTTSVar* v, int words) {
    for (int w = 0; w < words; ++w) {
        stTTSWord& word = v->astWord[w];
        stTTSSyllable* syl = word.ptSyllable;
        if (!syl) continue;
        const int phones = std::clamp<int>(word.nPhoneCount, 0, TTS_WORD_PHONES);
        int at = 0;
        for (int s = 0; s < word.nSylCount; ++s) {
            stTTSSyllable& y = syl[s];
            const int here = std::min(at, TTS_WORD_PHONES - 1);
            y.pcPhone = &word.acPhone[here];
            y.pcPhoneType = &word.acPhoneType[here];
            y.pcStressMark = &word.acStressMark[here];
            const int count = std::clamp<int>(y.nPhoneNum, 0, std::max(0, phones - at));
            y.cSylType = SyllableClass(y.pcPhoneType, count);
            at += std::max<int>(y.nPhoneNum, 0);
        }
    }
}

}  // namespace

extern "C" {

const char* MVTP_DatabaseName(int language) {
    switch (language) {
    case TTS_LANG_SPANISH: return "sp_dic.dat";
    case TTS_LANG_GERMAN: return "ge_dic.dat";
    case TTS_LANG_ITALIAN: return "it_dic.dat";
    case TTS_LANG_MEXICAN_SPANISH: return "mx_dic.dat";
    case TTS_LANG_PORTUGUESE: return "pt_dic.dat";
    case TTS_LANG_BRAZILIAN_PORTUGUESE: return "br_dic.dat";
    case TTS_LANG_RUSSIAN: return "ru_dic.dat";
    case TTS_LANG_MANDARIN: return "cn_dic.dat";
    case TTS_LANG_CANTONESE: return "hk_dic.dat";
#if MVTP_BRIDGE_JAPANESE
    case TTS_LANG_JAPANESE: return "jp_dic.dat";
#endif
    default: return nullptr;
    }
}

int Load_MVTP(void) {
    Release();
    const char* name = MVTP_DatabaseName(Language());
    // A path that does not fit is refused whole: a shortened one would name another file.
    const int n = name ? std::snprintf(ftpdb, sizeof ftpdb, "%s%s", g_TTSDB_PATH, name) : -1;
    if (n < 0 || n >= static_cast<int>(sizeof ftpdb)) {
        ftpdb[0] = '\0';
        return 0;
    }
    tpdb = MVTP_tpdb_new(fconfig);
    // An empty database would give a controller that says nothing: the open fails instead.
    if (!tpdb || !MVTP_tpdb_load(tpdb, ftpdb)) {
        Release();
        return 0;
    }
    tpc = MVTP_tpc_newtype(tpdb, fconfig, 1, kJobId, MVTP_TPC_SENTENCE);
    if (!tpc) {
        Release();
        return 0;
    }
    return 1;
}

int Unload_MVTP(void) {
    Release();
    return 1;
}

int nVen_ExtractOneSentence_MVTP(void) {
    stTTSVar* v = gTI_pVariable;
    v->nWordCnt = 0;
    if (v->pcText == nullptr) return 0;
    for (;;) {
        const int start = v->nSentEnd;
        const int end = nVen_TextAnalysis_small_new_MVTP();
        if (end <= start) {
            v->nSentEnd = 0;
            v->nTextEnded = 1;
            v->nTextLen = 0;
            v->nWordCnt = 0;
            break;
        }
        std::memset(g_szSentence, 0, sizeof g_szSentence);
        const int length = std::min(end - start, MVTP_SENTENCE_BUF - 1);
        std::memcpy(g_szSentence, v->pcText + start, static_cast<size_t>(length));
#if MVTP_BRIDGE_JAPANESE
        if (v->cLanguage == TTS_LANG_JAPANESE) {
            read4NumberMD(8);
            nVen_TextNormalization_JPN(g_szSentence);
        }
#endif
        v->nSentEnd = end;
        // The sentence's last byte, counted from its start: the adjustment finds the
        // sentence's start from it.
        v->nSentLastByte = end - start - 1;
        if (!nVen_isOnlySymbol(g_szSentence)) break;
    }
    if (v->cLanguage == TTS_LANG_MANDARIN) {
        read4NumberMD(8);
        removeContinuousPeriodMark();
    }
    return v->nTextEnded == 1 ? 0 : v->nSentEnd;
}

int Process_MVTP(void) {
    stTTSVar* v = gTI_pVariable;
    ClearSentence(v);
    outputFull = 0;
    // A word the rules made without a span of its own (the first words a number is read as)
    // takes the running position, which counts within this sentence: carried over from the
    // sentence before, it put such a word at the start of a later sentence beyond the text.
    normBufferPos = 0;
    if (!tpc) return 0;
    MVTP_tpc_set_phrase_callback(tpc, phrase_callback, v, &normBufferPos, &outputFull);
    MVTP_tpc_process(tpc, g_szSentence, static_cast<int>(std::strlen(g_szSentence)), 1);
    CarryOverflow(v);
    CarryCutWord(v);
    return 1;
}

int phrase_callback(MVTP_cbout* cbout, void* state, MVTP_toxspurt* spurt, int32_t* position, uint32_t* full) {
    stTTSVar* v = static_cast<stTTSVar*>(state);
    if (!v || !full || !position || *full) return 0;
    if (v->nPhraseCnt >= TTS_MAX_PHRASES) {
        *full = 1;
        return 0;
    }
    ++v->nPhraseCnt;
    MVTP_array* tokens = MVTP_cbout_tokens(spurt);
    const int count = tokens ? MVTP_voidparray_sz(tokens) : 0;
    auto token = [&](int i) { return static_cast<MVTP_toxtoken*>(MVTP_voidparray_idx(tokens, i)); };
    // A pause that the library put on a silent token belongs to the word before it.
    MVTP_toxpool* pool = cbout && cbout->owner ? cbout->owner->pool : nullptr;
    for (int i = 1; i < count; ++i) {
        MVTP_toxtoken* t = token(i);
        if (!MVTP_cbout_isempty(t) || MVTP_cbout_bidx(t) <= 1) continue;
        int k = i - 1;
        while (k >= 0 && MVTP_cbout_isempty(token(k))) --k;
        MVTP_toxtag* brk = MVTP_toxtoken_gettag(t, "break");
        MVTP_toxtag* copy = k >= 0 && brk && pool ? MVTP_toxpool_tag(pool) : nullptr;
        if (copy && MVTP_toxtag_copy(brk, copy)) MVTP_toxtoken_addtag(token(k), copy);
    }
    for (int i = 0; i < count; ++i) {
        MVTP_toxtoken* t = token(i);
        if (MVTP_cbout_isempty(t)) continue;
        const int syllables = MVTP_cbout_nsyl(t);
        if (v->nWordCnt >= TTS_MAX_WORDS || v->nSylTotal + syllables > TTS_MAX_SYLLABLES) {
            *full = 1;
            return 0;
        }
        stTTSWord& w = v->astWord[v->nWordCnt++];
        const char* norm = MVTP_toxtoken_getnorm(t);
        if (!norm || !*norm) norm = MVTP_toxtoken_get(t);
        std::strncpy(w.szWord, norm ? norm : "", sizeof w.szWord);
        uint8_t codes[TTS_WORD_POS] = {};  // a tag without a code reads 0
        w.nPosCount = TTS_SetWordPosCodes(&w, codes, MVTP_cbout_pos(cbout, t, codes, TTS_WORD_POS));
        w.nSylCount = static_cast<int16_t>(syllables);
        w.cBreak = static_cast<char>(MVTP_cbout_bidx(t));
        w.nPhoneCount = static_cast<int16_t>(MVTP_cbout_phones(cbout, t, w.acPhone, TTS_WORD_PHONES));
        MVTP_cbout_phtype(cbout, t, w.acPhoneType, TTS_WORD_PHONES);
        MVTP_cbout_stress(cbout, t, w.acStressMark, TTS_WORD_PHONES);
        v->nPhoneCnt = static_cast<int16_t>(v->nPhoneCnt + w.nPhoneCount);
        int16_t start = 0, end = -1;
        MVTP_cbout_wordpos(t, &start, &end);
        if (end < 0) start = end = static_cast<int16_t>(*position);
        w.nTextStart = start;
        w.nTextEnd = end;
        *position = end;
        w.ptSyllable = &v->astSyllable[v->nSylTotal];
        const char* cursor = nullptr;
        for (int s = 0; s < syllables; ++s) {
            int phones = 0;
            cursor = MVTP_cbout_syl(t, &phones, cursor);
            v->astSyllable[v->nSylTotal + s].nPhoneNum = static_cast<int16_t>(phones);
        }
        v->nSylTotal = static_cast<int16_t>(v->nSylTotal + syllables);
    }
    return 1;
}

int Adjust_MVTP(void) {
    stTTSVar* v = gTI_pVariable;
    const int words = std::clamp<int>(v->nWordCnt, 0, TTS_MAX_WORDS);
    for (int w = 0; w + 1 < words; ++w) v->astWord[w].cBreak = BreakMark(v->astWord[w].cBreak);
    if (words > 0) v->astWord[words - 1].cBreak = Check_MVTP_QEDN(g_szSentence) ? TTS_BND_QUESTION : TTS_BND_PHRASE;

    const int32_t start = std::max<int32_t>(0, v->nSentEnd - v->nSentLastByte - 1);
    v->unSentStart = static_cast<uint32_t>(start);
    v->nSentLastByte = std::max<int32_t>(0, v->nSentLastByte - 1);
    for (int w = 0; w < words; ++w) {
        v->astWord[w].nTextStart = static_cast<int16_t>(v->astWord[w].nTextStart + start);
        v->astWord[w].nTextEnd = static_cast<int16_t>(v->astWord[w].nTextEnd + start);
    }

    const int language = v->cLanguage;
    if (language == TTS_LANG_GERMAN) {
        RebuildGerman(v, words);
    } else {
        ConvertPhones(v, words, language);
#if MVTP_BRIDGE_JAPANESE
        if (language == TTS_LANG_JAPANESE) doChangePhoneInfoJP(v);
#endif
    }
    LinkSyllables(v, words);
    Build_PhraseStructure(v);
    return 1;
}

}  // extern "C"
