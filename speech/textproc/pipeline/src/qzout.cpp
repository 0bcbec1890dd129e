// Sentence records of the formatting output module. Only "0", "1" and "2" are stress digits
// here; other digits stay part of a phone's map key.
#include <mvtp/qzout.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passed to the logger when MVTP_qzout_reset drops phrases that were still waiting; kWarn goes
// with the truncations and the failed map lookups.
constexpr int kLost = 2;
constexpr int kWarn = 14;

// Each of the three ends a phone. Only "|" also ends a syllable, and "+" moves the type letter on
// in WriteWord.
bool Separator(char c) { return c == '_' || c == '|' || c == '+'; }
bool Stress(char c) { return c >= '0' && c <= '2'; }

// Gives an empty string in place of null so that callers can walk it unchecked. Such a word is
// written with 0 phones and counts as 1 syllable.
const char *Spron(const MVTP_toxtoken *t) {
    const char *s = MVTP_toxtag_val(MVTP_toxtoken_gettag(t, "lex"), "spron");
    return s ? s : "";
}

void Warn(MVTP_qzout *q, const char *message) { MVTP_logger_set_error(q->owner->logger, kWarn, message, nullptr); }

MVTP_toxtoken *TokenAt(const MVTP_toxspurt *s, int i) {
    return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(s->tokens, i));
}
MVTP_toxspurt *SpurtAt(const MVTP_array *a, int i) { return static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(a, i)); }

// Syllables of a word: the "|" among its first max_phone_word separators, at least 1.
int WordSyllables(const MVTP_qzout *q, const MVTP_toxtoken *t) {
    // With max_phone_word 3, "a_b|c|d|" stops after "_", "|" and "|", so bars is 2 and the last
    // "|" is not counted.
    int seps = 0, bars = 0;
    for (const char *p = Spron(t); *p && seps < q->max_phone_word; ++p) {
        if (!Separator(*p)) continue;
        ++seps;
        bars += *p == '|';
    }
    return bars > 0 ? bars : 1;
}

// Holds pointers into the spurt, not copies. Silent tokens are left out, so word indexes and
// counts here differ from token indexes.
std::vector<const MVTP_toxtoken *> Words(const MVTP_toxspurt *s) {
    std::vector<const MVTP_toxtoken *> w;
    for (int i = 0; i < MVTP_voidparray_sz(s->tokens); ++i)
        if (!MVTP_toxtoken_issilent(TokenAt(s, i))) w.push_back(TokenAt(s, i));
    return w;
}

// Looks at the very last token, silent or not, unlike Words. "0" stands for an empty spurt or a
// missing type; MVTP_qzout_process ends a sentence on "4".
const char *LastBreakType(const MVTP_toxspurt *s) {
    int n = MVTP_voidparray_sz(s->tokens);
    const char *type = n > 0 ? MVTP_toxtag_val(MVTP_toxtoken_gettag(TokenAt(s, n - 1), "break"), "type") : nullptr;
    return type ? type : "0";
}

void Line(MVTP_dystr *out, const char *label, const std::string &value) {
    MVTP_dystr_append4(out, label, -1, " ", 1, value.data(), static_cast<int>(value.size()), "\n", 1);
}
void Line(MVTP_dystr *out, const char *label, long long v) {
    // The longest value, -9223372036854775808, needs 20 characters and a terminator, so 24 bytes
    // hold any long long.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", v);
    Line(out, label, std::string(buf));
}

// The phones of a pronunciation: each ended by a separator, as key (without stress digits),
// last stress digit and the separator.
struct Phone {
    std::string key;
    // The digit as a character, or 0 when there was none; a written "0" is therefore non-zero and
    // counts as stress in WriteWord.
    char stress;
    char sep;
};
// "h_e1+l|" gives h with "_", e with stress "1" and "+", and l with "|". Text after the last
// separator is not returned, and two separators in a row give a phone with an empty key.
std::vector<Phone> Phones(const char *spron) {
    std::vector<Phone> out;
    Phone cur{"", 0, 0};
    for (const char *p = spron; *p; ++p) {
        if (Separator(*p)) {
            cur.sep = *p;
            out.push_back(cur);
            cur = Phone{"", 0, 0};
        } else if (Stress(*p)) {
            cur.stress = *p;
        } else {
            cur.key += *p;
        }
    }
    return out;
}

// Writes one word in a fixed order of lines: text, phones, boundary, part of speech, type and
// accent strings, then its syllables. The index restarts at 0 in each phrase.
void WriteWord(MVTP_qzout *q, const MVTP_toxtoken *t, int index, bool last, const char *boundary) {
    MVTP_dystr *out = q->output;
    Line(out, "WORD", index);
    std::string text = MVTP_toxtoken_getnorm(t);
    if (static_cast<int>(text.size()) > q->max_chars_word) {
        // The limit is in bytes. If the first byte cut off is a UTF-8 continuation byte
        // (10xxxxxx), the cut moves back to the lead byte, so the whole character goes and no half
        // of it stays in the output.
        size_t cut = static_cast<size_t>(q->max_chars_word);
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
        Warn(q, "Word characters truncated in qzout");
    }
    Line(out, "pcText", text);
    std::vector<Phone> phones = Phones(Spron(t));
    int nphones = static_cast<int>(phones.size());
    if (nphones > q->max_phone_word) {
        nphones = q->max_phone_word;
        Warn(q, "Word phones truncated in qzout: phones lost");
    }
    Line(out, "nNumberOfPhones", nphones);
    std::string codes, types, accents;
    // The type runs from phone to phone: 1 writes "O", 2 writes "N", 3 writes "C". For
    // "h_e1+l|o0|" the letters are "ONCN" and the accents "0100".
    int type = 1;
    for (int i = 0; i < nphones; ++i) {
        // Without a map, or for an unknown key, the phone adds no code, yet it still gets its
        // letter and accent below. The code list can thus be shorter than nNumberOfPhones.
        const char *code = q->phonemap ? MVTP_hashstrarray_lookup(q->phonemap, phones[i].key.data(),
                                                                  static_cast<int>(phones[i].key.size()))
                                       : nullptr;
        if (code) {
            if (!codes.empty()) codes += ' ';
            codes += code;
        } else {
            Warn(q, "Word not mapped to QZ set: phone lost");
        }
        // Stress changes the type before the letter is written, while the separator changes it
        // afterwards, for the next phone. Swapping the two would shift the letters by one phone.
        if (phones[i].stress) type = 2;
        types += type == 1 ? 'O' : type == 2 ? 'N' : 'C';
        accents += phones[i].stress ? phones[i].stress : '0';
        if (phones[i].sep == '|') type = 1;
        if (phones[i].sep == '+' && (type == 1 || type == 2)) type = 3;
    }
    Line(out, "pcPhonemeCode", codes);
    // Only the last word of a phrase carries the phrase's break type; the words before it get "0".
    Line(out, "cBoundary", std::string(last ? boundary : "0"));
    const char *pos = MVTP_toxtoken_getpos(t);
    int plen = static_cast<int>(std::strlen(pos));
    int items = MVTP_no_strings(pos, plen);
    // The cap comes before the mapping, so nSegment also counts tags that the loop below drops as
    // unmapped.
    if (items > q->max_pos_word) {
        items = q->max_pos_word;
        Warn(q, "Word part of speech truncated in qzout: pos items lost");
    }
    Line(out, "nSegment", items);
    std::string posline;
    for (int j = 0; j < items; ++j) {
        int flen = 0;
        const char *item = MVTP_strfield(pos, plen, j, &flen);
        const char *code = item && q->posmap ? MVTP_hashstrarray_lookup(q->posmap, item, flen) : nullptr;
        if (!code) {
            Warn(q, "POS tag not mapped to QZ set: tag lost");
            continue;
        }
        if (!posline.empty()) posline += ' ';
        posline += code;
    }
    Line(out, "pos", posline);
    Line(out, "ph_type", types);
    Line(out, "pcAccent", accents);
    Line(out, "nNumberOfSyllable", WordSyllables(q, t));
    // A syllable is written when its "|" is reached; phones after the last "|" get no SYL block.
    // "h_e1+l|o0|" gives phidx 0 with 3 phones, then phidx 3 with 1 phone.
    int syl = 0, first = 0, count = 0;
    for (const char *p = Spron(t); *p; ++p) {
        if (!Separator(*p)) continue;
        ++count;
        if (*p != '|') continue;
        Line(out, "SYL", syl++);
        Line(out, "phidx", first);
        Line(out, "nNumberOfPhones", count);
        first += count;
        count = 0;
    }
}

// A sentence of the phrases; words and syllables below 0 are summed over the phrases.
void WriteSentence(MVTP_qzout *q, const std::vector<MVTP_toxspurt *> &phrases, int words, int syllables) {
    // Returning before q->sentence is raised keeps the sentence numbers without gaps when nothing
    // is pending.
    if (phrases.empty()) return;
    MVTP_dystr *out = q->output;
    if (words < 0 || syllables < 0) {
        words = syllables = 0;
        for (auto *s : phrases)
            for (auto *w : Words(s)) {
                ++words;
                syllables += WordSyllables(q, w);
            }
    }
    Line(out, "SENTENCE", q->sentence++);
    Line(out, "nNumberOfWords", words);
    Line(out, "nNumberOfSyllables", syllables);
    Line(out, "nNumberOfIps", static_cast<long long>(phrases.size()));
    // The first token with a position gives the start as b - nb, for example 12 - 5 = 7. Without
    // any position the lines read 0 and -1. Silent tokens are not skipped in these two searches.
    int start = 0, end = -1;
    for (int i = 0; i < MVTP_voidparray_sz(phrases.front()->tokens); ++i) {
        int c, b, nc, nb;
        if (MVTP_toxtoken_getcharpos(TokenAt(phrases.front(), i), &c, &b, &nc, &nb)) {
            start = b - nb;
            break;
        }
    }
    for (int i = MVTP_voidparray_sz(phrases.back()->tokens) - 1; i >= 0; --i) {
        int c, b, nc, nb;
        if (MVTP_toxtoken_getcharpos(TokenAt(phrases.back(), i), &c, &b, &nc, &nb)) {
            end = b;
            break;
        }
    }
    Line(out, "nSentenceStartPos", start);
    Line(out, "nSentenceEndPos", end);
    for (size_t p = 0; p < phrases.size(); ++p) {
        std::vector<const MVTP_toxtoken *> w = Words(phrases[p]);
        int syl = 0;
        for (auto *t : w) syl += WordSyllables(q, t);
        Line(out, "PHRASE", static_cast<long long>(p));
        Line(out, "num_words", static_cast<long long>(w.size()));
        Line(out, "num_syllables", syl);
        // The same break type is handed to every word of the phrase; WriteWord uses it for the
        // last one.
        const char *boundary = LastBreakType(phrases[p]);
        for (size_t k = 0; k < w.size(); ++k) WriteWord(q, w[k], static_cast<int>(k), k + 1 == w.size(), boundary);
    }
}

std::vector<MVTP_toxspurt *> Pending(const MVTP_qzout *q) {
    std::vector<MVTP_toxspurt *> v;
    for (int i = 0; i < MVTP_voidparray_sz(q->pending); ++i) v.push_back(SpurtAt(q->pending, i));
    return v;
}

// Passes -1 to have the sums counted afresh, because q->words and q->syllables leave out a phrase
// that was added just before this call. The array must be cleared after the writing; q->sentence
// goes on counting.
void WritePending(MVTP_qzout *q) {
    WriteSentence(q, Pending(q), -1, -1);
    MVTP_voidparray_clear(q->pending);
    q->words = q->syllables = q->phrases = 0;
}

// The fallback serves only for a missing key. A value that is not a number becomes 0 through atoi.
int Limit(MVTP_tpc *c, const char *key, int fallback) {
    const char *v = MVTP_configsettings_lookup(c->settings, "qzout", 5, key, -1);
    return v ? std::atoi(v) : fallback;
}

}  // namespace

MVTP_qzout *MVTP_qzout_new(MVTP_tpc *c) {
    if (!c) return nullptr;
    auto *q = static_cast<MVTP_qzout *>(MVTP_calloc(1, sizeof(MVTP_qzout)));
    if (!q) return nullptr;
    q->name = "qzout";
    q->owner = c;
    // Both maps are fetched once, here; MVTP_qzout_reset does not fetch them again and
    // MVTP_qzout_delete does not free them.
    q->phonemap = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(c->tpdb, "TPOBJ_QZPHONEMAP:DEFAULT"));
    q->posmap = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(c->tpdb, "TPOBJ_QZPOSMAP:DEFAULT"));
    q->max_phone_word = Limit(c, "max_phone_word", 120);
    q->max_chars_word = Limit(c, "max_chars_word", 60);
    q->max_pos_word = Limit(c, "max_pos_word", 1);
    q->max_phrase_sentence = Limit(c, "max_phrase_sentence", 50);
    q->max_word_sentence = Limit(c, "max_word_sentence", 100);
    q->max_syllable_sentence = Limit(c, "max_syllable_sentence", 6000);
    q->output = MVTP_dystr_newcustom("", 0, 16384, 1 << 20);
    q->scratch = MVTP_dystr_new("", 0);
    q->pending = MVTP_voidparray_new();
    // The calloc left unset pointers null, so MVTP_qzout_delete can take down a half-built object.
    if (!q->output || !q->scratch || !q->pending) {
        MVTP_qzout_delete(q);
        return nullptr;
    }
    MVTP_qzout_reset(q, c);
    return q;
}

int MVTP_qzout_reset(MVTP_qzout *q, MVTP_tpc *) {
    if (!q) return 0;
    // The state is the mode of the last MVTP_qzout_process call. After mode 0 waiting phrases are
    // reported as lost; after another mode they are dropped without a message.
    if (q->state == 0 && MVTP_voidparray_sz(q->pending) > 0)
        MVTP_logger_set_error(q->owner->logger, kLost, "QZout context lost", nullptr);
    q->state = 1;
    MVTP_dystr_clear(q->output);
    MVTP_voidparray_clear(q->pending);
    q->words = q->syllables = q->phrases = q->sentence = 0;
    return 1;
}

void MVTP_qzout_delete(MVTP_qzout *q) {
    if (!q) return;
    if (q->output) MVTP_dystr_delete(q->output);
    if (q->scratch) MVTP_dystr_delete(q->scratch);
    if (q->pending) MVTP_voidparray_delete(q->pending);
    MVTP_free(q);
}

// Collects phrases in q->pending and writes them as a sentence at a break "4" or at a limit.
// Others wait for the next call, so the spurts must stay alive until then. The returned text is
// q->output, which the next call or a reset clears.
const char *MVTP_qzout_process(MVTP_qzout *q, MVTP_array *spurts, int mode) {
    if (!q) return MVTP_EMPTY_STRING;
    MVTP_dystr_clear(q->output);
    for (int i = 0; spurts && i < MVTP_voidparray_sz(spurts); ++i) {
        MVTP_toxspurt *s = SpurtAt(spurts, i);
        // A hit_words of 0 or more means that this phrase alone reaches a limit. The tests use >=,
        // so with max_word_sentence 100 a phrase of 99 words passes and one of 100 does not.
        int words = 0, syllables = 0, hit_words = -1, hit_syllables = 0;
        for (auto *w : Words(s)) {
            int ws = WordSyllables(q, w);
            if (syllables + ws >= q->max_syllable_sentence) {
                hit_words = words;
                hit_syllables = syllables;
                break;
            }
            if (++words >= q->max_word_sentence) {
                hit_words = words;
                hit_syllables = syllables;
                break;
            }
            syllables += ws;
        }
        if (hit_words >= 0) {
            Warn(q, "Sentence truncated in qzout");
            // The waiting phrases go out first, to keep the sentences in text order; the long
            // phrase then forms a sentence of its own and never enters q->pending.
            WritePending(q);
            Warn(q, "Phrase truncated in qzout: words lost");
            WriteSentence(q, {s}, hit_words, hit_syllables);
            continue;
        }
        // Tests the sums as they would be with this phrase: 60 waiting words and 45 new ones reach
        // 100, so the 60 are written and this phrase opens the next sentence.
        if (q->words + words >= q->max_word_sentence || q->syllables + syllables >= q->max_syllable_sentence ||
            q->phrases >= q->max_phrase_sentence) {
            Warn(q, "Sentence truncated in qzout");
            WritePending(q);
            MVTP_voidparray_add(q->pending, s);  // its counters left at 0
            continue;
        }
        MVTP_voidparray_add(q->pending, s);
        // The phrase is already in q->pending here and so belongs to the sentence that it ends.
        // Its counts need no adding, since WritePending counts again and zeroes them.
        if (std::strcmp(LastBreakType(s), "4") == 0) {
            WritePending(q);
        } else {
            q->words += words;
            q->syllables += syllables;
            ++q->phrases;
        }
    }
    if (MVTP_logger_modulelogging(q->owner->logger))
        MVTP_logger_logmodule(q->owner->logger, q->owner->jobid, q->name, ++q->owner->counter, MVTP_dystr_cstr(q->output));
    // Kept for MVTP_qzout_reset, which decides by it whether waiting phrases count as lost.
    q->state = mode;
    return MVTP_dystr_cstr(q->output);
}
