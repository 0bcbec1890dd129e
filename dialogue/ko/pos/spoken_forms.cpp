// Readers for spoken forms: words whose reading differs from their spelling (a tensed
// or inserted consonant) and the honorific after names, marked for the reader. Texts
// are CP949; this file's literals are compiled from its CP949 copy.
#include <dialogue/ko_pos.h>

#include <speech/frontend_korean.h>

#include <cstring>
#include <string>

namespace {

// The reading is copied over the word in place, so both strings of a row need the same byte
// length: 4 for two CP949 syllables, 6 for three.
struct Reading {
    const char* word;
    const char* reading;
};
const Reading extraPron2[3] = {{"달러", "딸러"}, {"결제", "결쩨"}, {"세일", "쎄일"}};
const Reading extraPron3[2] = {{"온라인", "온나인"}, {"회갑연", "회가변"}};

const char kNim[] = "님";
constexpr int kNameScan = 250;

// compare throws once i is past the end of s, so callers test i + 2 or later only after the bytes
// before it have matched or been counted.
bool At(const std::string& s, size_t i, const char* literal) { return s.compare(i, strlen(literal), literal) == 0; }

int Find(const Reading* table, int rows, const char* bytes, size_t n) {
    for (int i = 0; i < rows; ++i)
        if (memcmp(table[i].word, bytes, n) == 0) return i;
    return -1;
}

}  // namespace

int ISEXTRA2(const char* four_bytes) { return Find(extraPron2, 3, four_bytes, 4); }

int ISEXTRA3(const char* six_bytes) { return Find(extraPron3, 2, six_bytes, 6); }

// out needs room for the whole text and its terminator. Replacements keep the length, so the
// result differs from the input's length only when the scan limit cuts the text.
int readExtraPron(const char* text, char* out) {
    strcpy(out, text);
    int length = static_cast<int>(strlen(out));
    if (length <= 3) return length;
    for (int p = 0; p < length - 3; ++p) {
        if (p > kNameScan) {
            out[p] = '\0';
            length = p;
            break;
        }
        if (check_type(static_cast<unsigned char>(out[p])) != 'H' ||
            check_type(static_cast<unsigned char>(out[p + 2])) != 'H')
            continue;
        int row = ISEXTRA2(out + p);
        if (row >= 0) {
            memcpy(out + p, extraPron2[row].reading, 4);
            p += 3;
            continue;
        }
        // Six bytes must remain: in a text of 21 bytes, 온라인 at p 10 passes because 10 < 16.
        if (p < length - 5 && (row = ISEXTRA3(out + p)) >= 0) {
            memcpy(out + p, extraPron3[row].reading, 6);
            p += 5;
        }
    }
    return length;
}

// Reads a copy of at most 250 bytes, so text can be source and result at once. Marks lengthen the
// text, so text and buffer must each hold KO_POS_BUFFER bytes.
int preprocessName(char* text, char* buffer) {
    const std::string in(text, strnlen(text, kNameScan));
    std::string out;
    for (size_t i = 0; i < in.size();) {
        // Repeated honorifics are tested before the name branch; otherwise the first 님 of "님 님"
        // would be marked as a name's last syllable.
        if (At(in, i, kNim) && At(in, i + 2, kNim)) {
            out += kNim;
            i += 4;
        } else if (At(in, i, kNim) && At(in, i + 2, " ") && At(in, i + 3, kNim)) {
            out += kNim;
            i += 5;
        } else if (static_cast<unsigned char>(in[i]) >= 0x80 && i + 1 < in.size() && At(in, i + 2, " ") &&
                   At(in, i + 3, kNim) && !At(in, i + 5, kNim)) {
            const std::string syllable = in.substr(i, 2);
            if (syllable == "의") out += "으이/ ";
            else if (syllable == "조" || syllable == "주") out += syllable + "^ ";
            else out += syllable + "/ ";
            // Steps over the syllable and the space but leaves 님 for the next pass: in "영주 님", 주
            // at i 2 gives "주^ " and i becomes 5.
            i += 3;
        } else {
            const size_t unit = static_cast<unsigned char>(in[i]) >= 0x80 && i + 1 < in.size() ? 2 : 1;
            out += in.substr(i, unit);
            i += unit;
        }
    }
    if (out.size() > KO_POS_BUFFER - 1) out.resize(KO_POS_BUFFER - 1);
    memcpy(buffer, out.c_str(), out.size() + 1);
    memcpy(text, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}
