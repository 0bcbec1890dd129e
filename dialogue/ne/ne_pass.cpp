// The entity passes of one utterance in the Spanish and English builds. They work on
// the current sentence of the understanding record and on the global tables; texts and
// position maps live in fixed buffers, and every position read from a map is checked.
#include <dialogue/ne_pass.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_attr.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_extract.h>
#include <dialogue/ne_norm_table.h>
#include <dialogue/ne_postproc.h>
#include <dialogue/ne_rule.h>
#include <dialogue/ne_search.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/norm_dict.h>
#include <dialogue/normalize_eng.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Runs the entity passes over a sentence: dictionary and number candidates first, then rules over
// a tagged text, then annotation of the entities chosen. The tagged text replaces known entities
// by NE_ tags and words by their pattern forms, and records for each byte where it came from.
// Extraction uses that map to place its hits in the normalised sentence. The passes share the
// current sentence in new_nlu_info and the global dictionary, rule and normalisation tables, which
// must be loaded beforehand for them to find anything.
int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

// Gives -1 for an index outside the map, so callers can leave the candidate alone.
int PositionAt(const int32_t* positions, int index) {
    return index >= 0 && index < NE_TEXT_MAX ? positions[index] : -1;
}

// The tagged text under construction with its map, held inside NE_TEXT_MAX bytes.
struct Tagged {
    char* text;
    int32_t* map;
    int len = 0;
    // Writes a byte and its origin at the same index and terminates the text each time, so text
    // and map stay in step. When full it returns false and changes nothing; the callers go on
    // regardless, and the output is simply cut.
    bool Put(char c, int32_t at) {
        if (len >= NE_TEXT_MAX - 1) return false;
        text[len] = c;
        if (map) map[len] = at;
        text[++len] = '\0';
        return true;
    }
    bool EndsWithSpace() const { return len > 0 && text[len - 1] == ' '; }
    void TrimRight() {
        while (len > 0 && text[len - 1] == ' ') {
            text[--len] = '\0';
            // The map entry is cleared with its byte, so no position remains for text that is
            // gone.
            if (map) map[len] = 0;
        }
    }
};

void FoldForPattern(char* word) {
#if defined(DIALOG_BUILD_ES)
    // Extract applies the same change to its copy of the text unless the key begins with "*".
    remove_tilde(word);
#else
    (void)word;
#endif
}

// The pattern word of a token: null to keep the token, "NONE" to leave it out.
const char* PatternWord(const char* text, const char* main_action) {
    const char* n = ne_norm_norm_word_for_pattern(neNormHash, text, main_action);
#if defined(DIALOG_BUILD_ES)
    // A word whose form is itself dropped is dropped too.
    if (n) {
        const char* again = ne_norm_norm_word_for_pattern(neNormHash, n, main_action);
        if (again && strcmp(again, "NONE") == 0) n = "NONE";
    }
#endif
    return n;
}

}  // namespace

int DictList_FullMatch_Eng(NluSentence* sentence) {
    if (!sentence) return -1;
    // The count is reset first, so results of an earlier sentence do not survive.
    sentence->full_match_count = 0;
    char text[NE_TEXT_MAX];
    xstrncpy(text, sentence->nospace_text, sizeof(text));
    if (neHT_FullMatch(text, sentence->full_match, &sentence->full_match_count, DictHash) < 0) return -1;
    return sentence->full_match_count;
}

int Search_DictPreCand_Eng(NluSentence* sentence) {
    if (!sentence || !new_nlu_info) return -1;
    char text[NE_TEXT_MAX];
    xstrncpy(text, sentence->norm_text, sizeof(text));
    // The normalised copy only shows whether anything is left to search; the dictionary search
    // below takes the sentence itself.
    if (normalizeSentenceForNETable(text) == 0) return -1;
    ENTITY_CAND_LIST* pre = &new_nlu_info->pre_cand;
    if (Search_Dict_Suffix_Array(sentence, pre, DictHash, RuleArray, neNormHash) < 0) return 0;
    char numbers[NE_TEXT_MAX];
    int32_t positions[NE_TEXT_MAX] = {};
    xstrncpy(numbers, sentence->norm_text, sizeof(numbers));
    replaceByNumNormDict(numbers, positions);
    // Base and text are the same number-normalised string and there is no map, so hits carry
    // positions in that string. revertNumNE must follow to bring them back to norm_text.
    extractNEbyRule(numbers, numbers, "*", pre, RuleArray, neNormHash, nullptr);
    revertNumNE(pre, sentence->norm_text, positions);
    return 1;
}

void revertNumNE(ENTITY_CAND_LIST* list, const char* text, const int32_t* positions) {
    if (!list || !text || !positions) return;
    const int n = Bounded(list->count, ENTITY_CAND_MAX);
    for (int i = 0; i < n; ++i) {
        ENTITY_CAND& c = list->cand[i];
        // Each candidate of kind 4 in the list is moved, so this must run just once for a set of
        // hits: a second run would translate positions already translated.
        if (c.kind != 4) continue;
        const int start = PositionAt(positions, c.start);
        // The end comes from the byte after the candidate, so an original word longer than its
        // replacement is covered in full. If positions[5] is 5 and positions[6] is 8, the
        // candidate 5..5 becomes 5..7.
        const int after = PositionAt(positions, c.end + 1);
        if (start < 0 || after < 0) continue;
        c.start = start;
        c.end = after - 1;
        if (c.end < c.start) continue;
        char word[DM_NE_TEXT_SIZE];
        revertNE(text, word, c.start, c.end);
        xstrncpy(c.txt, word, sizeof(c.txt));
        xstrncpy(c.txt_ns, word, sizeof(c.txt_ns));
        Remove_Space(c.txt_ns);
    }
}

int Get_NE_CandList_By_Rule_Eng(NluSentence* sentence, NluInfo* info) {
    if (!sentence || !info) return 1;
    int32_t maps[2 * NE_TEXT_MAX] = {};
    Remove_NE(sentence);
    Entity_Merge_Eng(sentence);
    Make_Tagged_Text();
    Make_PosTag_NE_ENG(sentence);
    const int n = Bounded(sentence->ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        const NeSpan& ne = sentence->ne[i];
        DIALOG_LOG_PERSONAL("[NE](%d/%d) <%s:%s:%s:%d>\n", i, n, ne.text, ne.annotation, ne.name, ne.kind);
    }
    char work[NE_TAGGED_WORK] = {};
    // One work buffer serves two texts, with the pattern text starting NE_TEXT_MAX bytes in.
    // Tagged never writes past the first part.
    char* tagged = work;
    char* pattern = work + NE_TEXT_MAX;
    makeTaggedNeSentence(sentence->ne_pos_words, sentence->ne_pos_word_count, tagged, pattern, maps,
                         sentence->main_action_name);
    // The rules search the tagged text, while the map turns their hits into positions in
    // norm_text, so the candidates can be compared with others from that text.
    extractNEbyRule(sentence->norm_text, tagged, sentence->main_action_name, &info->cand, RuleArray, neNormHash, maps);
    return 1;
}

int Annotation_NE_List_Eng() {
    if (!new_nlu_info) return 1;
    NluSentence& s = new_nlu_info->sentence;
    const SentenceInfo* previous = NLU_Previous_Sentence();
    // In mode 1 a sentence without an action of its own takes over the previous sentence's action.
    // This comes before the later steps, which receive the sentence.
    if (new_nlu_info->mode == 1 && s.main_action == 0) s.main_action = previous->main_action;
    Sort_Entity_By_Position(&s);
    MarkAttribute(&s, &AttrTable);
    PostProcessForNE(previous, &s);
    Change_Date_Holiday_Eng(&s, neChanHash);
    return 1;
}

int Search_Like_NE_ENG() { return 0; }
int NE_DictList_Update_ENG(int x) { return x; }
int GetAttributeNewsSection_ENG() { return 15; }

void makeNormAbb(PosWord* tokens, int count, const char* main_action) {
    if (!tokens) return;
    count = Bounded(count, NLU_WORDS_MAX);
    for (int i = 0; i + 1 < count;) {
        // The pair is looked up without a space between the tokens: "a" and "m" are asked for as
        // "am".
        const std::string joined = std::string(tokens[i].text) + tokens[i + 1].text;
        const char* value = ne_norm_abb_word_for_pattern(neNormHash, joined.c_str(), main_action);
        if (!value) {
            ++i;
            continue;
        }
        char first[NE_TEXT_MAX], last[NE_TEXT_MAX];
        getFirstWord(value, first);
        getLastWord(value, last);
        // The first token takes the value's first word and the second its last. Their positions
        // and the token count stay the same, so the map still refers to the original places.
        xstrncpy(tokens[i].text, first, sizeof(tokens[i].text));
        xstrncpy(tokens[i + 1].text, last, sizeof(tokens[i + 1].text));
        // Both tokens are done, so a rewritten token is never paired again with the next one.
        i += 2;
    }
}

namespace {

// The tokens (at most 50) with their abbreviation pairs rewritten; their number.
int PrepareWords(const PosWord* tokens, int count, PosWord (&words)[NLU_WORDS_MAX], const char* main_action) {
    count = Bounded(count, NLU_WORDS_MAX);
    // Work is done on a copy, which leaves the caller's tokens with their original words.
    std::copy(tokens, tokens + count, words);
    makeNormAbb(words, count, main_action);
    return count;
}

// A word as it stands for the token: byte by byte at the token's positions, or, for a
// replacing form, every byte at its start and the last at its end.
void PutWord(Tagged* out, const char* word, const PosWord& w, bool replaced) {
    const int len = static_cast<int>(strlen(word));
    // A replacing form of three bytes for a token at 10..16 gets the positions 10, 10 and 16, so a
    // hit ending on it ends at the token's true end. A form of one byte gets only 16; Extract
    // still finds the start through the separator before it.
    for (int j = 0; j < len; ++j) out->Put(word[j], replaced ? (j + 1 == len ? w.end : w.start) : w.start + j);
}

}  // namespace

char* makeTaggedNeSentence(const PosWord* tokens, int count, char* out_text, char* out_pattern, int32_t* maps,
                           const char* main_action) {
    if (!out_text) return out_text;
    out_text[0] = '\0';
    if (out_pattern) out_pattern[0] = '\0';
    if (!tokens) return out_text;
    PosWord words[NLU_WORDS_MAX];
    count = PrepareWords(tokens, count, words, main_action);
    Tagged out{out_text, maps};
    for (int i = 0; i < count; ++i) {
        const PosWord& w = words[i];
        // The separator carries the position just before the token, which Extract relies on to
        // find a start. After a dropped token its space is still there, so no second one is added.
        if (i > 0 && out.len > 0 && !out.EndsWithSpace()) out.Put(' ', w.start - 1);
        if (strcmp(w.tag, "NE") == 0) {
            const char* name = ne_norm_ne_word_for_pattern(neNormHash, w.text, main_action);
            const std::string piece = std::string("NE_") + (name ? name : w.text);
            // Every byte of a tag points to the start of its token.
            for (char c : piece) out.Put(c, w.start);
            continue;
        }
        const char* n = PatternWord(w.text, main_action);
        // The space written for this token remains and serves the next one; at the end of the text
        // TrimRight removes it.
        if (n && strcmp(n, "NONE") == 0) continue;
        char word[NE_TEXT_MAX];
        xstrncpy(word, n ? n : w.text, sizeof(word));
        FoldForPattern(word);
        PutWord(&out, word, w, n != nullptr);
    }
    out.TrimRight();
    return out_text;
}

char* Make_NE_Pattern(const PosWord* tokens, int count, char* out_text, int32_t* out_positions,
                      const char* main_action) {
    if (!out_text) return out_text;
    out_text[0] = '\0';
    if (!tokens) return out_text;
    PosWord words[NLU_WORDS_MAX];
    count = PrepareWords(tokens, count, words, main_action);
    Tagged out{out_text, out_positions};
    for (int i = 0; i < count; ++i) {
        const PosWord& w = words[i];
        // Unlike makeTaggedNeSentence, this also puts a space before the first token: "call" and
        // "mom" give " call mom". With a first token at 0, that space has position -1.
        if (!out.EndsWithSpace()) out.Put(' ', w.start - 1);
        const char* n = ne_norm_norm_word_for_pattern(neNormHash, w.text, main_action);
        if (n && strcmp(n, "NONE") == 0) continue;
        PutWord(&out, n ? n : w.text, w, n != nullptr);
    }
    out.TrimRight();
    return out_text;
}

int Search_Entity_Eng(const char* text, ENTITY_CAND_LIST* list) {
    if (!text || !list) return -1;
    char copy[NE_TEXT_MAX];
    xstrncpy(copy, text, sizeof(copy));
    if (normalizeSentenceForNETable(copy) == 0) return 0;
    if (searchWithSuffixArray(copy, list, DictHash, neNormHash) < 0) return -1;
    char numbers[NE_TEXT_MAX];
    int32_t positions[NE_TEXT_MAX] = {};
    xstrncpy(numbers, text, sizeof(numbers));
    replaceByNumNormDict(numbers, positions);
    // With no normalisation table, no words are stripped from the hits, and the first-word and
    // stop-word checks let them through.
    extractNEbyRule(numbers, numbers, "*", list, RuleArray, nullptr, nullptr);
    revertNumNE(list, text, positions);
    Sort_Entity_Cand_List(list);
    Select_Entity_Cand_List(list);
    return list->count;
}

int Find_Ordinal_NE_ENG(const char* text, ENTITY_CAND_LIST* out_list) {
    if (!text || !text[0]) return 0;
    if (!out_list) return -1;
    char copy[NE_TEXT_MAX];
    xstrncpy(copy, text, sizeof(copy));
    normalizeSentenceForNETable(copy);
    // Candidates are gathered in a list of their own, so the checking and selecting below do not
    // touch what out_list already holds.
    ENTITY_CAND_LIST found = {};
    if (searchWithSuffixArray(copy, &found, DictHash, neNormHash) < 0) return -1;
    static const char* const kOrdinal[] = {"ordinal_keyword", ""};
    Sort_Entity_Cand_List(&found);
    Check_Invalid_Entity_Cand_List(&found, kOrdinal);
    Select_Entity_Cand_List(&found);
    for (int i = 0; i < found.count; ++i) {
        // If adding fails, the result is -1, but the candidates added before it stay in out_list.
        if (Add_Entity_Cand(out_list, &found.cand[i]) != 0) return -1;
    }
    return found.count;
}

int Find_Annot_Eng(const char* ne_name, const char* text, char* out_annotation) {
    return searchAnnot(ne_name, text, out_annotation, DictHash);
}
