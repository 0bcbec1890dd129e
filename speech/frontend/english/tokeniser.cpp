// Finds where the next English sentence ends in the request's text and cuts it into
// chunks with a token class and subclass and their span in the text: words, numbers,
// ordinals, mixed tokens, phone numbers, area codes, web and e-mail addresses spelled out
// piece by piece. Three values live across calls (a short line or an open address at the
// end of one sentence shapes the next).
#include <cstring>
#include <string>

#include "english/eng_lexicon.h"
#include "english/eng_text.h"
#include "speech/tts_state.h"

extern "C" {
// Set to 1 when a call starts scanning. Copying a letter or digit, or taking a symbol run from the
// lexicon, clears it; WhiteSpace and LineBreak set it afresh from the first byte of the next word.
int8_t onlySymbol = 1;
// 1 while the scan is inside a web or e-mail address. Separators are then spoken or split instead
// of ending the sentence, and a blank, a line break or the end of the text clears it.
int8_t bLinkMode = 0;
// Chunks begun since the last line break, counted across sentence ends. LineBreak uses it to tell
// a short line, which ends the sentence, from a wrapped one.
uint16_t nLineChunkCount = 0;
}

namespace {

using namespace nven::eng;

// Sixteen characters and the terminator; the symbol step in EveryByte stops its run at 16 bytes to
// fit.
char szSymbolKey[17];

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsBreak(int c) { return c == '\n' || c == '\r'; }
bool IsSpaceOrBreak(int c) { return IsBlank(c) || IsBreak(c); }

// Only the text is folded to lower case, so word must be given in lower case. A text that ends
// inside the word does not match.
bool EqualNoCase(const unsigned char* t, int len, int at, const char* word) {
    for (int k = 0; word[k]; ++k) {
        if (at + k >= len) return false;
        int c = t[at + k];
        if (IsUpper(c)) c += 'a' - 'A';
        if (c != word[k]) return false;
    }
    return true;
}

// Compares case exactly. A negative offset gives false, which Period relies on when a dot is the
// first byte and it asks about pos - 1.
bool StartsWith(const unsigned char* t, int len, int at, const char* word) {
    int n = static_cast<int>(std::strlen(word));
    return at >= 0 && at + n <= len && std::memcmp(t + at, word, n) == 0;
}

// One call of the tokeniser.
class Scan {
public:
    Scan(stEngSentence* s, const unsigned char* text, int len, int start)
        : s_(s), t_(text), len_(len), start_(start) {}

    int Run();

private:
    // Next hands the byte to the following stage, Continue starts the loop again at pos, and End
    // finishes the sentence. A step that returns Continue must have moved pos forward itself,
    // since Run does not.
    enum class Step { Next, Continue, End };

    // Gives 0 outside the text, so the look-behind and look-ahead tests need no range checks. A
    // real zero byte looks the same as the end.
    int At(int i) const { return i >= 0 && i < len_ ? t_[i] : 0; }
    // Bytes of the well-formed UTF-8 character of two to four bytes at i; 0 for none.
    int Utf8Length(int i) const {
        // C0, C1 and F5 upwards cannot lead a UTF-8 character and give 0, as does a character cut
        // off by the end of the text.
        const int c = At(i);
        const int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > len_) return 0;
        for (int k = 1; k < n; ++k)
            if ((At(i + k) & 0xC0) != 0x80) return 0;
        return n;
    }
    // Follows ci_, so after NewChunk or Insert the same expression names a different chunk.
    // Anything meant for the old chunk must be written before those calls.
    stEngChunk& C() { return s_->ptChunk[ci_]; }
    size_t TextLen() { return strnlen(C().szText, ENG_CHUNK_CHARS); }
    bool HasText() { return C().szText[0] != '\0'; }
    // A symbol run the lexicon reads counts as readable, like a letter or digit.
    bool ChunkHasAlnum(int i) {
        if (lexSymbol_[i]) return true;
        for (const char* p = s_->ptChunk[i].szText; *p; ++p)
            if (IsAlnum(static_cast<unsigned char>(*p))) return true;
        return false;
    }
    bool HasAlnum() { return ChunkHasAlnum(ci_); }
    bool TextIs(const char* w) { return std::strcmp(C().szText, w) == 0; }

    // When the chunk's text is full the byte is dropped, but nTextEnd still moves, so the span
    // covers the whole source word.
    void Copy(int pos) {
        size_t n = TextLen();
        if (n < ENG_CHUNK_CHARS) {
            C().szText[n] = static_cast<char>(t_[pos]);
            C().szText[n + 1] = '\0';
        }
        C().nTextEnd = static_cast<int16_t>(pos);
        if (IsAlnum(t_[pos])) onlySymbol = 0;
    }
    void AppendText(const char* w) { Append(C().szText, ENG_CHUNK_TEXT, w); }
    // An end one before the start marks an empty span. This also clears taken_ and dollar_, so a
    // caller that opens an amount must set dollar_ afterwards.
    void ResetChunk(int start, int cls = 0, int sub = 0) {
        C().szText[0] = '\0';
        C().cClass = static_cast<int8_t>(cls);
        C().cSubClass = static_cast<int8_t>(sub);
        C().nTextStart = static_cast<int16_t>(start);
        C().nTextEnd = static_cast<int16_t>(start > 0 ? start - 1 : 0);
        C().cWordCount = 0;
        lexSymbol_[ci_] = false;
        taken_ = 0;
        dollar_ = false;
    }
    // Begins a new chunk after the current one; false when the chunks are used up.
    bool NewChunk(int start, int cls = 0, int sub = 0, bool countLine = true) {
        // Callers may ignore the result: full_ stays set and Run stops after the next EveryByte
        // call that sees it.
        if (ci_ + 1 >= ENG_MAX_CHUNKS) {
            full_ = true;
            return false;
        }
        ++ci_;
        ResetChunk(start, cls, sub);
        if (countLine) ++nLineChunkCount;
        ++words_;
        return true;
    }
    // Closes the current chunk (when it has text) and writes a chunk of the tokeniser's own.
    void Insert(const char* w, int cls, int sub, int start, int end) {
        // An empty current slot is reused for the word; if a new chunk is needed and none is left,
        // the word is dropped.
        if (HasText() && !NewChunk(start)) return;
        CopyCut(C().szText, ENG_CHUNK_TEXT, w);
        C().cClass = static_cast<int8_t>(cls);
        C().cSubClass = static_cast<int8_t>(sub);
        C().nTextStart = static_cast<int16_t>(start);
        C().nTextEnd = static_cast<int16_t>(end);
        // An empty slot is opened behind the word, so C() then names the chunk for the text that
        // follows. If the word took the last chunk, C() still names the word, which is why callers
        // test full_ before changing it.
        if (ci_ + 1 < ENG_MAX_CHUNKS) {
            ++ci_;
            ResetChunk(end + 1);
            ++nLineChunkCount;
            ++words_;
        } else {
            full_ = true;
        }
    }
    // Closes the current chunk and begins the next at start (reusing an empty slot).
    void Split(int start, int cls = 0, int sub = 0) {
        if (HasText()) {
            NewChunk(start, cls, sub);
        } else {
            ResetChunk(start, cls, sub);
        }
    }
    // nVen_HasAtSymbol at pos, remembering the word's next e-mail "@" so that a long word
    // is scanned once rather than once per byte.
    bool AtInWord(int pos) {
        if (pos < 0 || pos >= len_) return false;
        // Inside the remembered range the answer is yes up to the "@" and no after it; with no
        // "@", atAt_ is -1 and the answer is no throughout. For a nine-byte word with its "@" at
        // offset 3, the first scan answers offsets 0 to 3 and a second one, begun at 4, answers 4
        // to 8.
        if (pos >= atFrom_ && pos < atTo_) return pos <= atAt_;
        int c = t_[pos];
        if (IsSpaceOrBreak(c) || c == ':') return false;
        atFrom_ = pos;
        atAt_ = -1;
        int i = pos;
        for (; i < len_ && !IsSpaceOrBreak(t_[i]) && t_[i] != ':'; ++i) {
            if (atAt_ < 0 && t_[i] == '@' && i > 0 && i + 1 < len_ && IsAlnum(t_[i - 1]) && IsAlnum(t_[i + 1]))
                atAt_ = i;
        }
        atTo_ = i;
        if (atAt_ < 0) return false;
        // Past this "@" the rest of the word is scanned again.
        atTo_ = atAt_ + 1;
        return true;
    }
    // Period uses this to take back the dot that EveryByte copied before calling it, when the dot
    // is to be spoken as a word.
    void RemoveLastChar() {
        size_t n = TextLen();
        if (n > 0) C().szText[n - 1] = '\0';
    }

    Step CharacterSteps(int& pos);
    Step WhiteSpace(int& pos);
    Step EveryByte(int& pos);
    Step Period(int& pos);
    Step LineBreak(int& pos);
    bool WordLimit(int pos);
    int Finish(int stop, bool atEnd);

    stEngSentence* s_;
    const unsigned char* t_;
    int len_;
    int start_;
    int ci_ = 0;
    // Bytes the current chunk has consumed, including those not copied into its text.
    int taken_ = 0;
    int words_ = 1;       // the first chunk counts as a word
    // The current chunk is an amount of money, which changes how hyphens, dots and scale words are
    // treated.
    bool dollar_ = false;
    // An opening parenthesis has been seen with nothing but digits since; a closing one then makes
    // an area code.
    bool paren_ = false;
    // The last comma at which an over-long sentence may be cut, and the chunk it belongs to; -1
    // when there is none.
    int cutPos_ = -1, cutChunk_ = -1;
    // First chunk of the word since the last blank or line break. An "@" marks every chunk from
    // here on as part of the address.
    int wordStartChunk_ = 0;
    int result_ = -1;     // set by a word-limit cut
    bool full_ = false;   // the 50 chunks are used up
    bool limitCut_ = false; // the word limit has set the chunk count
    bool lexSymbol_[ENG_MAX_CHUNKS] = {};
    int atFrom_ = 0, atTo_ = 0, atAt_ = -1;  // AtInWord's last scan: [from, to), its "@"
};

// Handles bytes that depend on the character around them: stray signs, multi-byte characters,
// parentheses and blanks. Plain bytes come out as Next and go on to EveryByte.
Scan::Step Scan::CharacterSteps(int& pos) {
    int c = t_[pos];
    int prev = At(pos - 1), next = At(pos + 1);
    // A percent sign counts only after a digit: "5%" keeps it, "%5" loses it.
    if (c == '%' && !IsDigit(prev)) {
        ++pos;
        return Step::Continue;
    }
    if (c == '@' && (pos == 0 || pos == len_ - 1 || !IsAlnum(prev) || !IsAlnum(next))) {
        ++pos;
        return Step::Continue;
    }
    // A whole UTF-8 character (the text of every language but Korean comes so), also
    // one whose lead byte an earlier step passed over: "°" reads "degrees", any other is
    // passed over whole; it neither ends the sentence nor takes the byte after it along,
    // as a two-byte code would.
    int lead = pos;
    while (lead > 0 && pos - lead < 3 && (At(lead) & 0xC0) == 0x80) --lead;
    // The length test makes sure pos really lies inside the character found by stepping back. From
    // the second byte of a two-byte character, lead is pos - 1 and the scan goes on at pos + 1.
    if (int n = Utf8Length(lead); n > pos - lead) {
        if (At(lead) == 0xC2 && At(lead + 1) == 0xB0) Insert("degrees", 0, 0, lead, lead + 1);
        // The pound sign before an amount stays in the chunk, as the dollar sign does, for
        // the number reader to say "pounds".
        if (At(lead) == 0xC2 && At(lead + 1) == 0xA3 && IsDigit(At(lead + 2))) {
            Copy(lead);
            Copy(lead + 1);
        }
        pos = lead + n;
        return Step::Continue;
    }
    // What is left here is not UTF-8 and is taken as a two-byte code. 0xFF is let through because
    // EveryByte ends the sentence on it.
    if (c >= 0x80 && c != 0xFF) {
        if (c == 0xA1 && next == 0xC6) {
            Insert("degrees", 0, 0, pos, pos + 1);
            pos += 2;
            return Step::Continue;
        }
        // Before any text such a code is skipped and the sentence starts after it; later on it
        // ends the sentence.
        if (ci_ == 0 && !HasText()) {
            pos += 2;
            C().nTextStart = static_cast<int16_t>(pos < len_ ? pos : len_ - 1);
            return Step::Continue;
        }
        // The limit matters when the first byte of the pair is the last byte of the text.
        result_ = pos + 2 <= len_ ? pos + 2 : len_;
        return Step::End;
    }
    if (IsDigit(c)) onlySymbol = 0;
    if (c == '(') paren_ = true;
    else if (paren_ && !IsDigit(c) && c != ')') paren_ = false;
    // A comma after a mixed token with a slash closes the chunk unless three digits follow: "1/2,
    // and" gives "1/2," and a new chunk, while "1/2,500" stays whole. The new chunk is not counted
    // towards the line length.
    if (!bLinkMode && c == ',' && C().cClass == 4 && C().cSubClass == 2 && len_ - pos - 1 >= 3 &&
        !(IsDigit(At(pos + 1)) && IsDigit(At(pos + 2)) && IsDigit(At(pos + 3)))) {
        Copy(pos);
        if (!NewChunk(pos + 1, 0, 0, false)) return Step::End;
        ++pos;
        return Step::Continue;
    }
    if (IsBlank(c)) return WhiteSpace(pos);
    return Step::Next;
}

// Closes the word before the blanks and sets up the slot for the next one. On Next, pos is on the
// next word's first byte, which goes straight to EveryByte; CharacterSteps does not see it, so
// stray "%" and "@" are skipped here too.
Scan::Step Scan::WhiteSpace(int& pos) {
    int at = pos;
    int next = pos;
    while (next < len_ && IsBlank(t_[next])) ++next;
    if (At(next) == '%') ++next;
    if (At(next) == '@' && !(next > 0 && next < len_ - 1 && IsAlnum(At(next - 1)) && IsAlnum(At(next + 1)))) ++next;
    // "$ 5" reads as "$5".
    if (TextIs("$") && IsDigit(At(next))) {
        pos = next;
        return Step::Next;
    }
    // An address ends at its first blank and ends the sentence with it, provided the current chunk
    // has something readable.
    if (bLinkMode) {
        bLinkMode = 0;
        if (HasAlnum()) {
            result_ = at;
            return Step::End;
        }
    }
    // Only blanks were left. The sentence stops before them, and a call that starts there returns
    // 0.
    if (next >= len_) {
        result_ = at;
        return Step::End;
    }
    bool symbolOnly = !HasAlnum();
#if defined(ENG_TAGGING_ONLY)
    // Tagging keeps a lone symbol as a token of its own.
    symbolOnly = false;
#endif
    // A chunk of skipped symbols ends the sentence; the empty slot the tokeniser opens
    // behind a word it inserted ("degrees") has taken nothing and does not.
    if (symbolOnly && ci_ > 0 && !TextIs("&") && (taken_ > 0 || HasText())) {
        // For "wait ... then" the dots were counted in taken_ but not copied, so the text is empty
        // and the sentence ends after them. A chunk such as "-" fails this test and is handled
        // below.
        const char* p = C().szText;
        while (*p && std::strchr(".?!;", *p)) ++p;
        if (*p == '\0') {
            result_ = at;
            return Step::End;
        }
    }
    bool keep = HasText();
    if (symbolOnly && keep) {
        // A free-standing dash becomes a comma on the word before it, and its place is remembered
        // as a possible cut for WordLimit.
        if (TextIs("--") && ci_ > 0) {
            stEngChunk& prev = s_->ptChunk[ci_ - 1];
            Append(prev.szText, ENG_CHUNK_TEXT, ",");
            cutPos_ = prev.nTextEnd + 1;
            cutChunk_ = ci_ - 1;
            keep = false;
        } else if (TextIs("-") && ci_ > 0) {
            Append(s_->ptChunk[ci_ - 1].szText, ENG_CHUNK_TEXT, ",");
            // The next word takes the slot and keeps the hyphen's start.
            int dashStart = C().nTextStart;
            onlySymbol = IsAlnum(At(next)) ? 0 : 1;
            ResetChunk(dashStart);
            if (!bLinkMode && At(next) == '$') dollar_ = true;
            pos = next;
            wordStartChunk_ = ci_;
            return Step::Next;
        } else if (!(TextIs("&") || TextIs("%") || TextIs("$"))) {
            // Other lone symbols are dropped and their slot is used again for the next word.
            keep = false;
        }
    }
    onlySymbol = IsAlnum(At(next)) ? 0 : 1;
    // No chunk is opened for 0xFF, since EveryByte ends the sentence on that byte.
    if (At(next) != 0xFF) {
        if (keep) {
            if (!NewChunk(next)) return Step::End;
        } else {
            ResetChunk(next);
            if (ci_ == 0) C().nTextStart = static_cast<int16_t>(next);
        }
    }
    // Must come after NewChunk or ResetChunk, because both clear dollar_.
    if (!bLinkMode && At(next) == '$') dollar_ = true;
    wordStartChunk_ = ci_;
    pos = next;
    return Step::Next;
}

// An empty line ends the sentence, and so does a single break after a short line. After a longer
// line the break acts like a blank and the sentence goes on.
Scan::Step Scan::LineBreak(int& pos) {
    int c = t_[pos];
    if (c == '\n' && At(pos + 1) == '\n') {
        bLinkMode = 0;
        int k = pos + 1;
        while (k < len_ && IsSpaceOrBreak(t_[k])) ++k;
        // The last white-space byte is left for the next call. In "a\n\nb" the result is 2; a call
        // starting there meets a single break, returns 3 and yields no chunks.
        result_ = k - 1;
        nLineChunkCount = 0;
        return Step::End;
    }
    int k = pos;
    while (k < len_ && IsSpaceOrBreak(t_[k])) ++k;
    // Seven chunks since the last break make a full line. Chunks of earlier sentences on the same
    // line count too, so a short sentence at the end of a long line can run on.
    if (nLineChunkCount < 7 || bLinkMode) {
        bLinkMode = 0;
        nLineChunkCount = 0;
        result_ = k;
        return Step::End;
    }
    nLineChunkCount = 0;
    if (k >= len_) {
        result_ = k;
        return Step::End;
    }
    onlySymbol = IsAlnum(At(k)) ? 0 : 1;
    // Without anything readable in the chunk, its symbols are dropped and the slot is reused.
    if (HasAlnum()) {
        if (!NewChunk(k)) return Step::End;
    } else {
        ResetChunk(k);
    }
    wordStartChunk_ = ci_;
    pos = k;
    return Step::Continue;
}

// Decides whether a dot ends the sentence. EveryByte has already copied it, so Next simply leaves
// it in the word. The tests run from the most specific to the general case, and a dot that none of
// them claims ends the sentence.
Scan::Step Scan::Period(int& pos) {
    int prev = At(pos - 1), next = At(pos + 1), next2 = At(pos + 2), next3 = At(pos + 3);
    int sub = C().cSubClass;
    if (((sub == 6 || sub == 7) && IsAlpha(next)) || (bLinkMode && IsAlnum(next))) return Step::Next;
    // Turns the word into an address: "abc.com" becomes the chunks "abc", "dot" and "com". The dot
    // is taken off the first chunk, and the subclass is set again after Insert because C() is then
    // the slot behind "dot".
    if (StartsWith(t_, len_, pos + 1, "com") || StartsWith(t_, len_, pos + 1, "net") ||
        StartsWith(t_, len_, pos + 1, "doc") || (next == 'c' && (pos + 2 >= len_ || IsSpaceOrBreak(next2)))) {
        if (HasAlnum()) {
            RemoveLastChar();
            C().nTextEnd = static_cast<int16_t>(pos - 1);
            C().cSubClass = 6;
            Insert("dot", 20, 6, pos, pos);
            C().cSubClass = 6;
            C().nTextStart = static_cast<int16_t>(pos + 1);
            bLinkMode = 1;
            return Step::Next;
        }
    }
    // An "@" later in the same word makes this a dot in the name part of an e-mail address.
    if (HasAlnum() && AtInWord(pos + 1)) {
        RemoveLastChar();
        C().nTextEnd = static_cast<int16_t>(pos - 1);
        C().cSubClass = 6;
        Insert("dot,", 20, 6, pos - 1, pos - 1);
        C().cSubClass = 6;
        C().nTextStart = static_cast<int16_t>(pos);
        bLinkMode = 1;
        return Step::Next;
    }
    // Allows one space before the scale word, so both "$5.2million" and "$5.2 million" match.
    auto scaleAt = [&](int at) {
        if (At(at) == ' ') ++at;
        return StartsWith(t_, len_, at, "million") || StartsWith(t_, len_, at, "billion") ||
               StartsWith(t_, len_, at, "trillion");
    };
    // In an amount the dot is a decimal point before exactly two digits, as in "$5.25", or before
    // one digit and a scale word. Any other dot ends the sentence.
    if (dollar_) {
        if ((IsDigit(next) && IsDigit(next2) && !IsDigit(next3)) || (IsDigit(next) && scaleAt(pos + 2)))
            return Step::Next;
        result_ = pos + 1;
        return Step::End;
    }
    if (IsDigit(next)) return Step::Next;
    int before = At(pos - 2);
    bool haveBefore = pos >= 2, haveAfter = pos + 2 < len_;
    auto pairIs = [&](char a, char b) { return prev == a && next == b; };
    // This covers the dot between the two letters. The one after the "m" has a different neighbour
    // on its left and goes on to the tests below.
    if ((pairIs('a', 'm') || pairIs('p', 'm') || pairIs('A', 'M') || pairIs('P', 'M')) &&
        (!haveBefore || before == ' ' || IsDigit(before)) && (!haveAfter || !IsAlpha(next2)))
        return Step::Next;
    if ((pairIs('p', 's') || pairIs('P', 'S')) && (!haveBefore || IsSpaceOrBreak(before) || IsDigit(before)) &&
        (!haveAfter || next2 == '.' || IsSpaceOrBreak(next2) || IsDigit(next2)))
        return Step::Next;
    auto endsWith = [&](const char* w) {
        int n = static_cast<int>(std::strlen(w));
        return pos + 1 >= n && std::memcmp(t_ + pos + 1 - n, w, n) == 0;
    };
    // Matches the first dot of such an abbreviation, where the pattern starts one byte before pos.
    // The patterns with a trailing dot match the second one, so neither dot of "U.S." ends the
    // sentence.
    auto dotPair = [&](const char* w) { return endsWith(w) || (StartsWith(t_, len_, pos - 1, w)); };
    if (dotPair("U.S") || dotPair("u.s") || endsWith("U.S.") || endsWith("u.s.")) {
        C().cClass = 17;
        return Step::Next;
    }
    if (dotPair("I.E") || dotPair("i.e") || endsWith("I.E.") || endsWith("i.e.")) return Step::Next;
    for (const char* w : {"P.O", "p.o", "U.N", "u.n"}) {
        std::string second = std::string(w) + ".";
        if (dotPair(w) || endsWith(second.c_str())) {
            C().cClass = 17;
            return Step::Next;
        }
    }
    // A single capital before a blank is an initial, as in "J. Smith".
    if (IsUpper(prev) && (!haveBefore || IsSpaceOrBreak(before)) && IsSpaceOrBreak(next)) return Step::Next;
    // Initials run together, as in "J.K.": one capital on each side of the dot.
    if (IsUpper(prev) && !IsAlpha(before) && IsUpper(next) && !IsAlpha(next2)) return Step::Next;
    // The chunk's text still includes the dot, so the lexicon is asked for the abbreviation as
    // written. The lookup overwrites aDicData.
    if (HasAlnum() && nVen_SearchTaggerDic(C().szText, &aDicData, 2) > 0) {
        C().cClass = 16;
        C().cSubClass = 4;
        return Step::Next;
    }
    // Dots with nothing readable before them are left for WhiteSpace to judge.
    if (!HasAlnum()) return Step::Next;
    // Closing quotes, brackets and further marks stay with the finished sentence: after end.") the
    // next one starts at the blank. The zero test is needed because strchr also finds the
    // terminator.
    int k = pos + 1;
    while (k < len_ && std::strchr(".!\"'():;<>?[]{}", t_[k]) && t_[k] != 0) ++k;
    bLinkMode = 0;
    result_ = k;
    return Step::End;
}

// Ends a sentence whose word count has passed 46. It sets the chunk count itself, and limitCut_
// keeps Finish from working it out again.
bool Scan::WordLimit(int pos) {
    if (words_ <= 46) return false;
    limitCut_ = true;
    // Preferred cut: keep the chunks up to the last comma and let the next sentence start at that
    // comma. The chunk's end is not allowed to fall before its start.
    if (cutChunk_ >= 0 && !bLinkMode) {
        s_->nChunkCount = static_cast<int16_t>(cutChunk_ + 1);
        stEngChunk& cut = s_->ptChunk[cutChunk_];
        cut.nTextEnd = static_cast<int16_t>(cutPos_ - 1 >= cut.nTextStart ? cutPos_ - 1 : cut.nTextStart);
        result_ = cutPos_;
        return true;
    }
    // Inside an address the sentence is not taken back to the comma; everything read so far is
    // kept, the current chunk included.
    if (bLinkMode && cutChunk_ >= 0) {
        s_->nChunkCount = static_cast<int16_t>(ci_ + 1);
        result_ = pos;
        return true;
    }
    if (ci_ == 0) {
        s_->nChunkCount = HasText() ? 1 : 0;
        result_ = pos;
        return true;
    }
    // With no comma to cut at, the unfinished current chunk is left out and the next sentence
    // starts right after the chunk before it.
    s_->nChunkCount = static_cast<int16_t>(ci_);
    int after = s_->ptChunk[ci_ - 1].nTextEnd + 1;
    if (bLinkMode && std::strchr("=&/?", At(after)) && At(after) != 0) ++after;
    result_ = after > start_ ? after : pos;
    return true;
}

// Decides whether the current chunk counts and returns where the next sentence starts.
int Scan::Finish(int stop, bool atEnd) {
    // The result must lie past the start, or a caller that resumes from it would not advance.
    if (stop <= start_) stop = start_ + 1;
    if (atEnd) bLinkMode = 0;
    bool alnum = HasAlnum();
    // The address is still open and the current slot holds nothing readable, so the slot is left
    // out and one byte is given back if that still leaves progress.
    if (!atEnd && bLinkMode && !alnum) {
        s_->nChunkCount = static_cast<int16_t>(ci_);
        return stop - 1 > start_ ? stop - 1 : stop;
    }
    // At the end of the text an unclassed chunk without letters or digits counts only if it is a
    // lone "$" or "%". Elsewhere having text is enough.
    bool counts;
    if (atEnd && C().cClass == 0 && C().cSubClass == 0 && !alnum)
        counts = TextIs("$") || TextIs("%");
    else
        counts = HasText() && !IsSpaceOrBreak(static_cast<unsigned char>(C().szText[0]));
    s_->nChunkCount = static_cast<int16_t>(counts ? ci_ + 1 : ci_);
    // A sentence made of one unreadable chunk is reported as empty.
    if (s_->nChunkCount == 1 && !ChunkHasAlnum(0)) s_->nChunkCount = 0;
    return stop;
}

// Runs the numbered steps on one byte. The early ones can consume it or open a chunk, then it is
// classed and copied, and the last ones decide whether the sentence ends. Classing comes before
// copying, so HasAlnum there still describes the chunk without this byte.
Scan::Step Scan::EveryByte(int& pos) {
    int c = t_[pos];
    int prev = At(pos - 1), next = At(pos + 1);
    bool last = pos == len_ - 1;
    // 1. Symbol runs the lexicon reads.
    static const char kSymbols[] = "=)(!#%&'*+-:;<>?\\^_`{|}~";
    if (!bLinkMode && std::strchr(kSymbols, c) && c != 0 && pos - C().nTextStart <= 15 && pos >= C().nTextStart) {
        // The whole run from the chunk's start to the next blank is looked up, not just this byte.
        // A run of 16 bytes with no blank behind it is left alone.
        int from = C().nTextStart, k = from;
        while (k < len_ && k - from < 16 && !IsSpaceOrBreak(t_[k])) ++k;
        if (k - from > 0 && (k >= len_ || IsSpaceOrBreak(t_[k]))) {
            std::memcpy(szSymbolKey, t_ + from, k - from);
            szSymbolKey[k - from] = '\0';
            // The length comparison rejects a run with a zero byte in it, which would otherwise be
            // looked up as a shorter key.
            if (std::strlen(szSymbolKey) == static_cast<size_t>(k - from) &&
                nVen_SearchTaggerDic(szSymbolKey, &aDicData, 2) > 0 && aDicData.szText[0] == '$') {
                CopyCut(C().szText, ENG_CHUNK_TEXT, szSymbolKey);
                C().nTextEnd = static_cast<int16_t>(k - 1);
                lexSymbol_[ci_] = true;
                onlySymbol = 0;
                pos = k;  // the blank after the run begins the next chunk
                return Step::Continue;
            }
        }
    }
    // 2. A hyphen between a letter and a digit, or in an amount.
    if (c == '-' && pos > 0 && !last) {
        bool numberChunk = C().cClass == 1;
        // "B-52" becomes "B" and "52", and "$5-$10" becomes two amounts; the hyphen is dropped.
        // Plain digits on both sides are not split, so "555-1234" reaches step 17 as one chunk.
        if ((IsAlpha(prev) && IsDigit(next)) || (IsDigit(prev) && IsAlpha(next)) || (numberChunk && dollar_) ||
            (dollar_ && IsDigit(next)) || (numberChunk && next == '$')) {
            onlySymbol = 1;
            if (!NewChunk(pos + 1)) return Step::End;
            if (next == '$') dollar_ = true;
            ++pos;
            return Step::Continue;
        }
    }
    // 3. An e-mail address.
    if (AtInWord(pos)) bLinkMode = 1;
    // 4. A slash between letters and digits.
    if (c == '/' && pos >= 2 && !last && !bLinkMode && HasAlnum() && !TextIs("$") && !TextIs("@") && !TextIs("%")) {
        // "s/w" stays in one chunk. Otherwise a split drops the slash, so "and/or" gives "and" and
        // "or", while "1/2" has digits on both sides and stays together.
        bool software = (prev == 's' && next == 'w') || (prev == 'S' && next == 'W');
        if (!software && ((IsDigit(prev) && IsAlpha(next)) || (IsAlpha(prev) && IsAlnum(next)) ||
                          (C().cClass == 1 && dollar_))) {
            if (!NewChunk(pos + 1)) return Step::End;
            ++pos;
            return Step::Continue;
        }
    }
    // 5. The "@" of an e-mail address.
    if (c == '@' && IsAlnum(prev) && IsAlnum(next) && HasAlnum()) {
        // Dots and hyphens may already have split the name part, so all chunks of the word are
        // marked, not just the last.
        for (int k = wordStartChunk_; k <= ci_; ++k) s_->ptChunk[k].cSubClass = 6;
        AppendText(",");
        Insert("at,", 0, 6, pos, pos);
        bLinkMode = 1;
        ++pos;
        return Step::Continue;
    }
    // 6. An ampersand inside a long chunk.
    if (c == '&' && !last && !bLinkMode && !IsSpaceOrBreak(prev) && !IsSpaceOrBreak(next) && taken_ > 7) {
        // pos does not move: the ampersand is the new chunk's first byte and goes through the
        // remaining steps.
        if (!NewChunk(pos, 1)) return Step::End;
    }
    // 7. A dollar after a letter.
    if (c == '$' && IsAlpha(prev)) {
        // In "US$5" the country letters get their own class, and the amount starts a new chunk at
        // the dollar sign.
        if (TextIs("US")) C().cClass = 17;
        if (!NewChunk(pos, 1)) return Step::End;
        dollar_ = true;
    }
    // 8. "http:".
    if (c == ':' && pos >= 4 && EqualNoCase(t_, len_, pos - 4, "http")) {
        // The chunk already holds "http" and gets a comma; the colon and a following "//" are
        // skipped, and the host starts a new chunk.
        AppendText(",");
        bLinkMode = 1;
        int k = pos + 1;
        if (At(k) == '/' && At(k + 1) == '/') k += 2;
        if (!NewChunk(k, 0, 7)) return Step::End;
        pos = k;
        return Step::Continue;
    }
    // 9. "www.".
    if (!bLinkMode && (c == 'w' || c == 'W') && EqualNoCase(t_, len_, pos, "www.")) {
        // The word is written whole and pos jumps over all four bytes, so none of them reaches the
        // copying step.
        Split(pos);
        CopyCut(C().szText, ENG_CHUNK_TEXT, "www");
        C().cSubClass = 7;
        C().nTextStart = C().nTextEnd = static_cast<int16_t>(pos);
        onlySymbol = 0;
        bLinkMode = 1;
        Insert("dot,", 20, 7, pos + 3, pos + 3);
        C().cSubClass = 7;
        pos += 4;
        return Step::Continue;
    }
    // 10. Separators inside an address.
    if (bLinkMode && pos >= 4 && !last && std::strchr("/=#&,-;?_~", c) && c != 0 && !IsSpaceOrBreak(next) &&
        HasAlnum() && !TextIs("$") && !TextIs("@") && !TextIs("%")) {
        AppendText(",");
        C().cSubClass = 7;
        int k = pos + 1;
        int here = pos;
        switch (c) {
        case '/': Insert("slash,", 0, 7, here, here); break;
        case '-': Insert("dash,", 0, 7, here, here); break;
        case '_':
            // The first Insert leaves an empty slot, which the second one fills, so the two words
            // stand next to each other.
            Insert("under", 0, 7, here, here);
            Insert("bar,", 0, 7, here, here);
            break;
        case '~': Insert("tilde,", 0, 7, here, here); break;
        default:
            while (k < len_ && std::strchr("/=#&,;?_", t_[k]) && t_[k] != 0) ++k;
            if (!NewChunk(k)) return Step::End;
            break;
        }
        // Insert reports nothing, and when the chunks are used up C() is still the spoken word, so
        // stop before changing it.
        if (full_) return Step::End;
        C().cSubClass = 7;
        C().nTextStart = static_cast<int16_t>(k);
        pos = k;
        return Step::Continue;
    }
    // 11. Dots inside an address.
    if (bLinkMode && pos >= 4 && c == '.' && next != 0 && !IsSpaceOrBreak(next) && HasText()) {
        C().cSubClass = 7;
        // A run of separators that starts with a dot is spoken as a single "dot".
        int k = pos;
        while (k < len_ && std::strchr("./=&;?_", t_[k]) && t_[k] != 0) ++k;
        Insert("dot", 20, 7, pos, pos);
        if (full_) return Step::End;
        C().cSubClass = 7;
        C().nTextStart = static_cast<int16_t>(k);
        pos = k;
        return Step::Continue;
    }
    // 12. A long number goes on in a chunk of its own.
    if (IsDigit(c) && (C().cClass == 1 || C().cClass == 8) && taken_ > 19) {
        // The new chunk starts with taken_ at 0, so a number of 30 digits is held as 20 and 10.
        if (!NewChunk(pos, 8)) return Step::End;
    }
    // 13. An underscore between letters.
    if (c == '_' && HasAlnum() && pos >= 2 && !last && !IsSpaceOrBreak(prev) && !IsSpaceOrBreak(next)) {
        if (!NewChunk(pos + 1)) return Step::End;
        ++pos;
        return Step::Continue;
    }
    // 14. Hyphens in words.
    if (c == '-' && HasAlnum() && !IsDigit(prev) && pos >= 2 && !last) {
        if (prev != '-' && next != '-') {
            // Both halves carry the subclass: "well-known" gives "well" and "known", each with 1,
            // and the hyphen is dropped.
            C().cSubClass = 1;
            if (!NewChunk(pos + 1, 0, 1)) return Step::End;
            ++pos;
            return Step::Continue;
        }
        int k = pos;
        while (k < len_ && t_[k] == '-') ++k;
        if (IsAlpha(At(k))) {
            // Two or more hyphens before a letter act as a pause: the word gets a comma and the
            // next one a chunk of its own.
            AppendText(",");
            if (!NewChunk(k)) return Step::End;
            pos = k;
            return Step::Continue;
        }
        pos = k;
        if (pos >= len_) return Step::Continue;
        // pos has moved past the hyphens, so the values the later steps use must be read again.
        c = t_[pos];
        prev = At(pos - 1);
        next = At(pos + 1);
        last = pos == len_ - 1;
        if (IsBlank(c)) {
            Copy(pos);
            ++taken_;
            ++pos;
            return Step::Continue;
        }
    }
    // 15. "$5million": the scale word is a chunk of its own.
    if (IsDigit(c) && dollar_ &&
        (StartsWith(t_, len_, pos + 1, "million") || StartsWith(t_, len_, pos + 1, "billion") ||
         StartsWith(t_, len_, pos + 1, "trillion"))) {
        // The digit is copied here because the step leaves before the usual copying. NewChunk then
        // clears dollar_, so the scale word is not taken for an amount.
        Copy(pos);
        if (C().cClass == 0) C().cClass = 1;
        ++taken_;
        if (!NewChunk(pos + 1)) return Step::End;
        ++pos;
        return Step::Continue;
    }
    // 16.
    if (c == 0 || c == 0xFF) {
        // The byte itself is left for the next call, unless it is the first one, where Finish
        // moves past it.
        result_ = pos;
        return Step::End;
    }
    // 17. Class by the byte.
    int k = C().cClass;
    if (IsAlpha(c) && IsDigit(prev)) ++words_;
    if (IsDigit(c) && (k == 0 || k == 1)) {
        C().cClass = 1;
    } else if (IsDigit(c) && k == 8) {
    } else if (c == '-' && (k == 1 || k == 5)) {
        C().cClass = 5;
    } else if (c == ')' && paren_ && ((k == 1 && !dollar_) || k == 5 || k == 6)) {
        // "(212) 555" gives "212)" with class 6, skips the blank and opens a chunk that already
        // has the number class because a digit follows.
        C().cClass = 6;
        Copy(pos);
        ++taken_;
        int j = pos + 1;
        while (j < len_ && (t_[j] == ')' || IsBlank(t_[j]))) ++j;
        paren_ = false;
        if (j >= len_) {
            pos = j;
            return Step::Continue;
        }
        if (!NewChunk(j, IsDigit(At(j)) ? 1 : 0)) return Step::End;
        onlySymbol = IsAlnum(At(j)) ? 0 : 1;
        pos = j;
        return Step::Continue;
    } else if (k == 1 && !IsDigit(c)) {
        // The ending is recognised at its first letter: in "21st" the "s" has "1" before it and
        // "t" after it.
        if ((c == 's' && next == 't' && prev == '1') || (c == 'n' && next == 'd' && prev == '2') ||
            (c == 'r' && next == 'd' && prev == '3') || (c == 't' && next == 'h' && IsDigit(prev))) {
            C().cClass = 3;
        } else if (c == ',' && !(IsDigit(At(pos + 1)) && IsDigit(At(pos + 2)) && IsDigit(At(pos + 3))) &&
                   pos < len_ - 3) {
            // A comma that does not group thousands ends the sentence after a number: "1999, he"
            // stops at "he", while "1,000" goes on.
            Copy(pos);
            int j = pos + 1;
            while (j < len_ && IsBlank(t_[j])) ++j;
            result_ = j;
            return Step::End;
        } else if ((c == '$' && (IsDigit(prev) || IsDigit(next))) || c == '\n' || c == '!' || c == '"' ||
                   c == '\'' || c == ')' || c == '.' || c == '?' ||
                   (c == ',' && (IsDigit(next) || next == ' ' || pos + 1 >= len_))) {
        } else {
            // Any other byte makes the number a mixed token, such as the slash in "1/2".
            C().cClass = 4;
        }
    } else if (k == 2 || k == 4) {
        if (k == 2 && IsDigit(c)) C().cClass = 4;
        else if (k == 2 && c == '\'' && IsAlpha(next)) C().cClass = 7;
        else if (k == 2 && bLinkMode && !IsAlnum(c) && c != '\n') C().cClass = 4;
    } else if (k == 5) {
        // A hyphenated number that runs into a letter, or meets a comma, is a mixed token after
        // all.
        if (((IsDigit(c) || c == '-') && IsAlpha(next)) || (c == ',' && C().cSubClass != 1)) C().cClass = 4;
    }
    if (IsAlpha(c) && (C().cClass == 0 || C().cClass == 2)) C().cClass = 2;
    // 18. Subclass by the byte.
    if (IsAlnum(c) || HasAlnum()) {
        int sub = C().cSubClass;
        switch (c) {
        case '-':
            if (pos > 0 && !last && prev != '-' && next != '-' && next != '$' && HasText() && sub != 4)
                C().cSubClass = 1;
            break;
        case '/':
            if (!bLinkMode && C().cClass != 5) C().cSubClass = 2;
            break;
        case ':': C().cSubClass = 3; break;
        case ',': {
            // Three digits after the comma mean it groups thousands and is no place to cut.
            bool three = IsDigit(At(pos + 1)) && IsDigit(At(pos + 2)) && IsDigit(At(pos + 3));
            if (sub != 1 && sub != 2 && sub != 6 && sub != 7 && C().cClass != 1 && C().cClass != 3) {
                C().cSubClass = 4;
                cutPos_ = pos;
                cutChunk_ = ci_;
            } else if (C().cClass == 4 && sub == 2 && !three) {
                // A slash token keeps its subclass, but its comma is still remembered as a cut for
                // WordLimit.
                cutPos_ = pos;
                cutChunk_ = ci_;
            }
            break;
        }
        case 's':
            // A possessive: "'s" at the end of the word.
            if (prev == '\'' && (next == 0 || next == ' ' || next == '\t' || next == '\r')) C().cSubClass = 5;
            break;
        case '@': C().cSubClass = 6; break;
        case '%': C().cSubClass = 8; break;
        case '&': C().cSubClass = 9; break;
        case '=': ++words_; break;
        default: break;
        }
    }
    // 19. Copying.
    bool copy = true;
    if (prev == ',' && !IsAlnum(c) && TextLen() > 0) copy = false;
    else if (std::strchr("<)(*+->[]", c) && c != 0 && next == '$' && IsDigit(At(pos + 2))) copy = false;
    else if (!HasAlnum() && !IsAlnum(c) && !std::strchr("$%&'-", c)) copy = false;
    else if (c >= 0x80) copy = false;
    if (copy && !IsBreak(c)) {
        Copy(pos);
        if (c == '$' && !bLinkMode) dollar_ = true;
    }
    // Counts uncopied bytes too, so the limit in step 24 also bounds a long row of symbols.
    ++taken_;
    // Each digit counts as a word towards the limit, so "2024" adds four.
    if (c == '$' || IsDigit(c) || c == '%') ++words_;
    if (c == ':' && IsAlnum(prev) && IsAlnum(next)) ++words_;
    // 20. Word limit.
    if (WordLimit(pos)) return Step::End;
    // 22. Sentence punctuation.
    if (c == '!' || c == '?' || c == ';') {
        // Marks with nothing readable before them do not end the sentence.
        if (HasAlnum()) {
            int j = pos + 1;
            if (bLinkMode) {
                while (j < len_ && IsBlank(t_[j])) ++j;
            }
            result_ = j;
            return Step::End;
        }
    } else if (c == ':') {
        // A colon ends only a sentence that has reached ten counted words, and not one between
        // digits as in "10:30".
        if (!bLinkMode && !(IsDigit(prev) && IsDigit(next)) && HasAlnum() && words_ >= 10) {
            result_ = pos + 1;
            return Step::End;
        }
        if (bLinkMode) {
            int j = pos + 1;
            while (j < len_ && t_[j] == ':') ++j;
            pos = j;
            return Step::Continue;
        }
    } else if (c == '.') {
        Step step = Period(pos);
        if (step != Step::Next) return step;
    }
    // 24. An over-long chunk.
    if (taken_ > 59) {
        // After 60 bytes without a break the sentence ends here; a row of mere symbols is thrown
        // away instead and the count starts again.
        if (HasAlnum()) {
            result_ = pos + 1;
            return Step::End;
        }
        C().szText[0] = '\0';
        taken_ = 0;
    }
    ++pos;
    return Step::Continue;
}

// Returns the offset where the next sentence starts, or 0 when only white space is left. bLinkMode
// and nLineChunkCount are deliberately not reset here, since they carry over from the previous
// call.
int Scan::Run() {
    ci_ = 0;
    ResetChunk(start_);
    onlySymbol = 1;
    if (start_ >= len_) return 0;
    int k = start_;
    while (k < len_ && IsSpaceOrBreak(t_[k])) ++k;
    if (k >= len_) return 0;
    ++nLineChunkCount;  // the first chunk is begun like every other
    int pos = start_;
    bool stepped = true;
    auto end = [&]() {
        // WordLimit has already set the chunk count, which Finish would overwrite.
        if (limitCut_) return result_ > start_ ? result_ : start_ + 1;
        // A step that ended because the chunks ran out leaves result_ at -1, and the sentence then
        // stops after the current byte.
        int stop = result_ >= 0 ? result_ : pos + 1;
        return Finish(stop, stop >= len_);
    };
    while (pos < len_) {
        Step step = Step::Next;
        if (IsBreak(t_[pos])) step = LineBreak(pos);
        else if (stepped) step = CharacterSteps(pos);
        if (step == Step::End) return end();
        stepped = true;
        if (step == Step::Continue) continue;
        if (pos >= len_) break;
        step = EveryByte(pos);
        if (step == Step::End) return end();
        if (full_) return Finish(pos, pos >= len_);
    }
    // The loop ran off the text, so Finish applies its end-of-text rules and clears bLinkMode.
    return Finish(len_, true);
}

}  // namespace

extern "C" {

// Returns 1 if an "@" with a letter or digit on both sides lies between pos and the end of the
// word. It keeps no memory between calls, so asking at every byte of a long word rescans it each
// time.
int nVen_HasAtSymbol(const char* text, int pos, int length) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    if (pos < 0 || pos >= length) return 0;
    auto stop = [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':'; };
    if (stop(t[pos])) return 0;
    for (int i = pos; i < length && !stop(t[i]); ++i) {
        if (t[i] == '@' && i > 0 && i + 1 < length && IsAlnum(t[i - 1]) && IsAlnum(t[i + 1])) return 1;
    }
    return 0;
}

// Scans one sentence from nSentEnd and returns where the next one starts, or 0 if there is nothing
// to read. The result is not stored in nSentEnd here, so that is left to the caller.
int nVen_TextAnalysis_small_new(stEngSentence* sentence) {
    const stTTSVar* v = gTI_pVariable;
    if (sentence == nullptr || v->pcText == nullptr) return 0;
    // Both values are read as unsigned 16-bit numbers and so lie between 0 and 65535.
    int len = static_cast<uint16_t>(v->nTextLen);
    int start = static_cast<uint16_t>(v->nSentEnd);
    // Run can return before it sets a count, so the sentence must already read as empty.
    sentence->nChunkCount = 0;
    Scan scan(sentence, reinterpret_cast<const unsigned char*>(v->pcText), len, start);
    int next = scan.Run();
    if (sentence->nChunkCount > ENG_MAX_CHUNKS) sentence->nChunkCount = ENG_MAX_CHUNKS;
    return next;
}

}  // extern "C"
