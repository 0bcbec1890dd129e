// The Korean sentence before and after the analyser: spacing between scripts and
// symbol removal on the way in, and the analyser's words printed as the sentence's
// tokens or as a tagged text line on the way out. Whole digit and Latin words become
// one token each; symbols never do.
#include <dialogue/ko_pos.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>

#include <speech/frontend_korean.h>
#include <heap.h>

#include <cstring>

// The one analysis that Analyse fills and the printers read. It is null before the first analysis
// and after unloadTTS; being global, it can't serve two analyses side by side.
KoAnalysisRecord* newtib = nullptr;

namespace {

bool TwoByteUnit(int cls) { return cls == 'H' || cls == '*'; }

// The CP949 text of a Johab morpheme; empty when nothing of it is printable.
void MorphemeText(const char* johab, char* out, size_t size) {
    // The field is copied whole and closed by hand, so the conversion stops inside it even if it
    // came without a terminator.
    char bounded[KO_MORPH_TEXT_SIZE];
    memcpy(bounded, johab, sizeof bounded);
    bounded[sizeof bounded - 1] = '\0';
    char letters[3 * KO_MORPH_TEXT_SIZE + 1] = "";
    char text[6 * KO_MORPH_TEXT_SIZE + 1] = "";
    out[0] = '\0';
    if (!jh2kimmo(bounded, letters) || !kimmo2ks(letters, text)) return;
    xstrncpy_whole(out, text, static_cast<int>(size));
}

// Calls emit(word index, text, tag) for every item of the last analysis, in order.
template <typename Emit>
void ForEachItem(Emit emit) {
    if (!newtib || !newtib->result) return;
    const KoPosResult& r = *newtib->result;
    const int words = r.word_count < KO_WORDS_MAX ? r.word_count : KO_WORDS_MAX;
    for (int i = 0; i < words; ++i) {
        const KoWordResult& w = r.words[i];
        // Digit and Latin words are emitted from the text GetWordType stored, and their morphemes
        // are passed over. Other words give one item per printable morpheme, all with the same
        // word index.
        if (w.cls == 'N' || w.cls == 'E') {
            if (!emit(i, w.word, w.cls == 'N' ? "NUM" : "ENG")) return;
            continue;
        }
        const int morphs = w.morph_count < KO_MORPHS_MAX ? w.morph_count : KO_MORPHS_MAX;
        for (int k = 0; k < morphs; ++k) {
            if (strncmp(w.tags[k], "SYM", 3) == 0) continue;
            char text[DM_NAME_SIZE];
            MorphemeText(w.texts[k], text, sizeof text);
            if (!text[0]) continue;
            char tag[KO_MORPH_TAG_SIZE];
            xstrncpy(tag, w.tags[k], sizeof tag);
            if (!emit(i, text, tag)) return;
        }
    }
}

}  // namespace

// Puts a space where the class changes, in place: "카메라3대" becomes "카메라 3 대", while "a_3" stays
// whole because an underscore on either side blocks the space. The text can grow, so its buffer
// must hold KO_POS_TEXT_MAX bytes and a terminator.
void Spacing_NUM_ALPHA_HAN(char* text) {
    char out[KO_POS_BUFFER];
    int n = 0, previous = 'S';
    const int length = static_cast<int>(strnlen(text, KO_POS_BUFFER - 1));
    for (int i = 0; i < length;) {
        const int cls = check_type(static_cast<unsigned char>(text[i]));
        // A two-byte character moves as one unit, so its second byte is never classed by itself. A
        // lead byte at the very end counts as one, which keeps the copy inside the text.
        const int unit = TwoByteUnit(cls) && i + 1 < length ? 2 : 1;
        const bool space = cls != 'S' && previous != 'S' && previous != cls && i > 0 && text[i] != '_' &&
                           text[i - 1] != '_';
        // The spaced text stops where the analyser's buffer does, on a whole unit.
        if (n + (space ? 1 : 0) + unit > KO_POS_TEXT_MAX) break;
        if (space) out[n++] = ' ';
        memcpy(out + n, text + i, static_cast<size_t>(unit));
        n += unit;
        i += unit;
        previous = cls;
    }
    out[n] = '\0';
    memcpy(text, out, static_cast<size_t>(n) + 1);
}

// Overwrites with spaces instead of closing up, so the length stays the same and words on both
// sides of a symbol stay apart.
int Remove_Symbols(char* text) {
    const int length = static_cast<int>(strnlen(text, KO_POS_BUFFER - 1));
    for (int i = 0; i < length; ++i) {
        const int cls = check_type(static_cast<unsigned char>(text[i]));
        const char c = text[i];
        if (!(cls == 'H' || cls == 'N' || cls == 'E' || cls == 'S' || c == '\t' || c == '_' || c == ':')) text[i] = ' ';
    }
    text[length] = '\0';
    return length;
}

// Returns the length of the prepared text, or 0 when do_Read yields 0; both tagging entries then
// return without an analysis.
int Preprocess(const char* text, char* out) {
    xstrncpy(out, text, KO_POS_TEXT_MAX + 1);
    if (do_Read(out) == 0) return 0;
    Spacing_NUM_ALPHA_HAN(out);
    return static_cast<int>(strlen(out));
}

// Must run after CopyWords, which clears the whole result. The nth blank-separated piece goes to
// the nth word, and its first byte sets the class, since Spacing_NUM_ALPHA_HAN has already split
// mixed words such as "3시".
void GetWordType(const char* analysis_text) {
    if (!newtib || !newtib->result) return;
    KoPosResult& r = *newtib->result;
    int word = 0;
    for (const char* p = analysis_text; *p && word < KO_WORDS_MAX;) {
        const size_t skip = strspn(p, " \t\n");
        p += skip;
        if (!*p) break;
        const size_t len = strcspn(p, " \t\n");
        KoWordResult& w = r.words[word++];
        const size_t kept = len < KO_WORD_TEXT_SIZE - 1 ? len : KO_WORD_TEXT_SIZE - 1;
        memcpy(w.word, p, kept);
        w.word[kept] = '\0';
        w.cls = static_cast<char>(check_type(static_cast<unsigned char>(*p)));
        p += len;
    }
}

int Print_POS(NluSentence* sentence) {
    int count = 0;
    ForEachItem([&](int word, const char* text, const char* tag) {
        if (count >= NLU_WORDS_MAX) return false;
        if (strlen(text) >= DM_NAME_SIZE) DIALOG_LOG_PERSONAL("ERROR: too long pos word (%s)\n", text);
        PosWord& t = sentence->pos_words[count++];
        t.word_number = word;
        xstrncpy(t.text, text, sizeof t.text);
        xstrncpy(t.tag, tag, sizeof t.tag);
        return true;
    });
    sentence->pos_word_count = count;
    return count;
}

int Print_POS_text(char* out) {
    int count = 0;
    size_t used = 0;
    out[0] = '\0';
    ForEachItem([&](int word, const char* text, const char* tag) {
        char item[KO_WORD_TEXT_SIZE + 64];
        const int n = snprintf(item, sizeof item, "%d:%s:%s ", word, text, tag);
        // An item that would leave no room for the terminator ends the output, so the line closes
        // on a complete item. Its trailing space is what knu_convKnuMor splits on.
        if (n < 0 || used + static_cast<size_t>(n) >= KO_POS_TAGGED_SIZE) return false;
        memcpy(out + used, item, static_cast<size_t>(n) + 1);
        used += static_cast<size_t>(n);
        ++count;
        return true;
    });
    return count;
}

void unloadTTS() {
    if (!newtib) return;
    // The result is reached through the record, so it goes first. Clearing newtib makes the next
    // Analyse allocate a new pair.
    DefHeap_Delete(newtib->result);
    DefHeap_Delete(newtib);
    newtib = nullptr;
}
