// The understanding core's sentence operations that the entity passes build on. Every
// text is written inside its 500-byte field: what would not fit is left out.
#include <dialogue/nlu_sentence.h>

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/ne_strings.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

// Appends to a field of DM_TEXT_SIZE bytes; false (nothing appended) when it would not fit.
bool Append(std::string* out, const std::string& piece) {
    if (out->size() + piece.size() >= DM_TEXT_SIZE) return false;
    *out += piece;
    return true;
}

}  // namespace

int Make_Tagged_Text() {
    if (!new_nlu_info) return 1;
    NluSentence& s = new_nlu_info->sentence;
    const std::string text(s.norm_text, strnlen(s.norm_text, DM_TEXT_SIZE));
    std::string first, second;
    int next = 0;  // first byte of the text not yet written
    const int n = Bounded(s.ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        const NeSpan& ne = s.ne[i];
        // Entities added without a place of their own (an end hour, holiday dates) and
        // overlapping ones stand nowhere in the text.
        if (ne.start < next || ne.start >= static_cast<int>(text.size())) continue;
        const std::string between = text.substr(next, ne.start - next);
        Append(&first, between);
        Append(&second, between);
        Append(&first, "<" + std::string(ne.text) + ":" + ne.name + ">");
        Append(&second, "<" + std::string(ne.name) + ">");
#if defined(DIALOG_BUILD_KO)
        next = ne.end > ne.start ? ne.end : ne.start;  // Korean ends are the byte after
#else
        next = ne.end + 1 > ne.start ? ne.end + 1 : ne.start + 1;
#endif
    }
    if (next < static_cast<int>(text.size())) {
        Append(&first, text.substr(next));
        Append(&second, text.substr(next));
    }
    xstrncpy(s.tagged_text, first.c_str(), DM_TEXT_SIZE);
    xstrncpy(s.pattern_text, second.c_str(), DM_TEXT_SIZE);
    return 1;
}

int Make_PosTag_NE_ENG(NluSentence* sentence) {
    if (!sentence) return 1;
    const int words = Bounded(sentence->pos_word_count, NLU_WORDS_MAX);
    const int n = Bounded(sentence->ne_count, DM_NE_MAX);
    int out = 0;
    int w = 0;
    int previous_end = -1;
    auto put = [&](const PosWord& word) {
        if (out < NLU_WORDS_MAX) sentence->ne_pos_words[out++] = word;
    };
    for (int i = 0; i < n; ++i) {
        const NeSpan& ne = sentence->ne[i];
        for (; w < words && sentence->pos_words[w].start < ne.start; ++w) {
            if (sentence->pos_words[w].start > previous_end) put(sentence->pos_words[w]);
        }
        PosWord token = {};
        xstrncpy(token.text, ne.name, sizeof(token.text));
        xstrncpy(token.tag, "NE", sizeof(token.tag));
        token.start = ne.start;
        token.end = ne.end;
        put(token);
        if (ne.end > previous_end) previous_end = ne.end;
        while (w < words && sentence->pos_words[w].start <= previous_end) ++w;
    }
    for (; w < words; ++w) {
        if (sentence->pos_words[w].start > previous_end) put(sentence->pos_words[w]);
    }
    sentence->ne_pos_word_count = out;
    return 1;
}

int Check_Question_List(const char* ne_name) {
    if (!ne_name || !new_nlu_info) return 0;
    const int n = Bounded(new_nlu_info->question_ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        if (strcmp(new_nlu_info->question_ne[i], ne_name) == 0) return 1;
    }
    return 0;
}

int xstrcasecmp(const char* a, const char* b) {
    if (a == b) return 0;
    for (;; ++a, ++b) {
        const int ca = tolower(static_cast<unsigned char>(*a));
        const int cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int Check_Include_Word(const char* tagged, const char* text, const char* word) {
    if (!tagged || !text || !word || !word[0]) return 0;
    // The whole text: a rule word may lie past the first hundred bytes.
    char where[DM_TEXT_SIZE];
    char what[NE_TEXT_MAX];
    xstrncpy(where, strchr(word, '_') ? tagged : text, sizeof(where));
    xstrncpy(what, word, sizeof(what));
#if defined(DIALOG_BUILD_ES)
    remove_tilde(where);
    remove_tilde(what);
#endif
    return strstr(where, what) ? 1 : 0;
}

const SentenceInfo* NLU_Previous_Sentence() {
    static const SentenceInfo kNone = {};
    return new_dialog_info ? &new_dialog_info->previous : &kNone;
}
