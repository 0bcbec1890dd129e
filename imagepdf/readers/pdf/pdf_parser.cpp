// The tokenizer and the object parser (see pdf_xref.h).
#include "pdfreader/pdf_security.h"
#include "pdfreader/pdf_xref.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <cstdlib>
#include <cstring>

namespace {

// Turns the bytes of one stream, or of an array of streams read end to end, into tokens, and the
// tokens into objects. The parser keeps two tokens of lookahead, look1_ and look2_; Parse decides
// on them, calls itself for what arrays and dictionaries hold, and moves on with Shift. Both
// classes share one stream position, which stands just after look2_. Code that reads raw bytes, as
// for stream data and inline images, therefore has to run while that position is still right, and
// the lookahead is filled again afterwards.
bool IsSpace(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool IsDelimiter(int c) {
    return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}';
}
bool IsRegular(int c) { return c >= 0 && !IsSpace(c) && !IsDelimiter(c); }

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsCmd(const PDFObject& o, const char* text) { return o.IsCmd() && strcmp(o.GetCmd(), text) == 0; }

// A string of the collected bytes; null when memory runs out.
PDFString* NewString(const char* bytes, int n) {
    PDFString* s = PDFNew<PDFString>(bytes, n);
    if (!s) KlSetLastError(-1);
    return s;
}

}  // namespace

// ---- tokenizer ----

PDFTokenizer::PDFTokenizer(PDFXRef* xref, PDFStream* stream) : single_(true), xref_(xref) {
    current_.InitNone();
    streams_.InitStream(stream);
    stream_ = stream;
    if (stream_) stream_->Reset();
}

PDFTokenizer::PDFTokenizer(PDFXRef* xref, PDFObject* streams) : xref_(xref) {
    current_.InitNone();
    streams->Copy(&streams_);
    index_ = 0;
    if (streams_.IsStream()) {
        stream_ = streams_.GetStream();
    } else if (streams_.IsArray()) {
        PDFObject first;
        streams_.ArrayGet(0, &first);
        if (first.IsStream()) {
            stream_ = first.GetStream();
            // A plain assignment hands the element over to current_, which is why only the other
            // branch frees first.
            current_ = first;
        } else {
            first.Free();
        }
    }
    if (stream_) stream_->Reset();
}

PDFTokenizer::~PDFTokenizer() {
    if (stream_) stream_->Close();
    current_.Free();
    streams_.Free();
}

// Elements that are not streams are passed over. The new stream is Reset before a byte is read
// from it, and current_ holds the element for as long as it is being read.
bool PDFTokenizer::NextStream() {
    if (!streams_.IsArray()) return false;
    while (index_ + 1 < streams_.ArrayGetLength()) {
        ++index_;
        if (stream_) stream_->Close();
        current_.Free();
        stream_ = nullptr;
        streams_.ArrayGet(index_, &current_);
        if (current_.IsStream()) {
            stream_ = current_.GetStream();
            stream_->Reset();
            return true;
        }
    }
    return false;
}

int PDFTokenizer::NextChar() {
    while (stream_) {
        int c = stream_->NextByte();
        if (c >= 0) return c;
        if (!NextStream()) return -1;
    }
    return -1;
}

// Looks only within the current stream, while NextChar goes on to the next one. A number or word
// therefore ends where its stream ends: "1" closing one stream and "2" opening the next are two
// tokens, not 12.
int PDFTokenizer::PeekChar() { return stream_ ? stream_->PeekByte() : -1; }

void PDFTokenizer::SkipToNextLine() {
    for (;;) {
        int c = NextChar();
        if (c < 0 || c == '\n') return;
        if (c == '\r') {
            if (PeekChar() == '\n') NextChar();
            return;
        }
    }
}

long PDFTokenizer::Tell() { return stream_ ? stream_->Tell() : -1; }

PDFObject* PDFTokenizer::NextToken(PDFObject* to, int32_t object_num) {
    int c;
    for (;;) {
        c = NextChar();
        if (c < 0) return to->InitEOF();
        if (IsSpace(c)) continue;
        // A comment ends at the first CR or LF; the LF of a CR LF pair is then skipped as white
        // space.
        if (c == '%') {
            while (c >= 0 && c != '\r' && c != '\n') c = NextChar();
            if (c < 0) return to->InitEOF();
            continue;
        }
        break;
    }
    switch (c) {
    case '(':
        return LiteralString(to, object_num);
    case '<':
        if (PeekChar() == '<') {
            NextChar();
            return to->InitCmd("<<");
        }
        return HexString(to);
    case '>':
        if (PeekChar() == '>') {
            NextChar();
            return to->InitCmd(">>");
        }
        return to->InitError();
    case ')':
    case '{':
    case '}':
        return to->InitError();
    case '[':
        return to->InitCmd("[");
    case ']':
        return to->InitCmd("]");
    case '/':
        return Name(to);
    default:
        break;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return Number(to, c);
    int n = 0;
    // Words share token_ with the strings. One longer than 127 characters is cut there, leaving
    // room for the terminator, and the rest is read as the next token.
    token_[n++] = static_cast<char>(c);
    while (n < 127 && IsRegular(PeekChar())) token_[n++] = static_cast<char>(NextChar());
    token_[n] = '\0';
    if (strcmp(token_, "true") == 0) return to->InitBool(true);
    if (strcmp(token_, "false") == 0) return to->InitBool(false);
    if (strcmp(token_, "null") == 0) return to->InitNull();
    return to->InitCmd(token_);
}

PDFObject* PDFTokenizer::Number(PDFObject* to, int first) {
    bool negative = first == '-';
    bool real = first == '.';
    // Unsigned, so that too many digits wrap round instead of overflowing a signed type:
    // 4294967295 comes out as -1.
    uint32_t whole = first >= '0' && first <= '9' ? static_cast<uint32_t>(first - '0') : 0;
    // A real keeps its digits as text, so that it reads as the nearest double.
    char text[72];
    int n = 0;
    if (first >= '0' && first <= '9') text[n++] = static_cast<char>(first);
    if (real) text[n++] = '.';
    for (;;) {
        int d = PeekChar();
        if (d >= '0' && d <= '9') {
            NextChar();
            if (!real) whole = whole * 10 + static_cast<uint32_t>(d - '0');
            // The cap leaves space in text for the terminator; digits beyond it are still
            // consumed, so they do not turn into a token of their own.
            if (n < 64) text[n++] = static_cast<char>(d);
        } else if (d == '.' && !real) {
            NextChar();
            real = true;
            // The sign is not put in text but applied at the end: -1.5 is kept as "1.5" and then
            // negated.
            if (n < 64) text[n++] = '.';
        } else if (d == '-' && real) {
            // A minus sign after the point is dropped and the number goes on: 1.2-3 reads as 1.23.
            NextChar();
        } else {
            break;
        }
    }
    if (real) {
        text[n] = '\0';
        // A lone point has no digits to convert and counts as 0.
        double v = n > 1 || (n == 1 && text[0] != '.') ? strtod(text, nullptr) : 0.0;
        return to->InitReal(negative ? -v : v);
    }
    return to->InitInt(static_cast<int32_t>(negative ? 0u - whole : whole));
}

PDFObject* PDFTokenizer::LiteralString(PDFObject* to, int32_t object_num) {
    PDFString* s = NewString("", 0);
    if (!s) return to->InitNone();
    int n = 0, depth = 1;
    // Collects bytes in token_ and moves them to the string 128 at a time. The check on the
    // enclosing object is made only at those moments, and an object_num of 0 turns it off. A false
    // result makes the caller drop the string and return EOF.
    auto put = [&](int byte) -> bool {
        token_[n++] = static_cast<char>(byte);
        if (n < 128) return true;
        bool ok = s->Append(token_, n);
        n = 0;
        if (!ok) return false;
        // A string that runs out of its object is not one.
        if (object_num > 0 && xref_ && xref_->ObjectAt(Tell() - xref_->DocumentStart()) != object_num) return false;
        return true;
    };
    for (;;) {
        int c = NextChar();
        if (c < 0) break;
        bool ok = true;
        if (c == '(') {
            ++depth;
            ok = put(c);
        } else if (c == ')') {
            // Balanced parentheses belong to the text, so only the one that brings depth to 0 ends
            // the string: (a(b)c) gives a(b)c. Escaped ones go through the backslash branch and
            // leave depth alone.
            if (--depth == 0) break;
            ok = put(c);
        } else if (c == '\\') {
            c = NextChar();
            if (c < 0) break;
            switch (c) {
            case 'n': ok = put('\n'); break;
            case 'r': ok = put('\r'); break;
            case 't': ok = put('\t'); break;
            case 'b': ok = put('\b'); break;
            case 'f': ok = put('\f'); break;
            case '\r':
                // A backslash before a line end joins the lines: nothing is stored, and CR LF
                // counts as one end.
                if (PeekChar() == '\n') NextChar();
                break;
            case '\n':
                break;
            default:
                if (c >= '0' && c <= '7') {
                    int v = c - '0';
                    // Up to three octal digits in all, kept to one byte: \101 gives 65, the letter
                    // A, and \400 gives 0.
                    for (int i = 0; i < 2 && PeekChar() >= '0' && PeekChar() <= '7'; ++i) v = v * 8 + (NextChar() - '0');
                    ok = put(v & 0xff);
                } else {
                    ok = put(c);
                }
                break;
            }
        } else {
            ok = put(c);
        }
        if (!ok) {
            PDFDelete(s);
            return to->InitEOF();
        }
    }
    // Input that ends before the closing parenthesis still gives the string collected so far.
    if (n > 0 && !s->Append(token_, n)) {
        PDFDelete(s);
        return to->InitNone();
    }
    return to->InitString(s);
}

PDFObject* PDFTokenizer::HexString(PDFObject* to) {
    PDFString* s = NewString("", 0);
    if (!s) return to->InitNone();
    int n = 0, high = -1;
    for (;;) {
        int c = NextChar();
        if (c < 0 || c == '>') break;
        if (IsSpace(c)) continue;
        int v = HexValue(c);
        if (v < 0) v = 0;
        if (high < 0) {
            // The first digit of a pair waits in high, where -1 means none is waiting, so white
            // space may stand between the two.
            high = v;
            continue;
        }
        token_[n++] = static_cast<char>((high << 4) | v);
        high = -1;
        if (n == 128) {
            if (!s->Append(token_, n)) {
                PDFDelete(s);
                return to->InitNone();
            }
            n = 0;
        }
    }
    // An odd last digit is taken as if a 0 followed: <414> gives the bytes 0x41 and 0x40.
    if (high >= 0) token_[n++] = static_cast<char>(high << 4);
    if (n > 0 && !s->Append(token_, n)) {
        PDFDelete(s);
        return to->InitNone();
    }
    return to->InitString(s);
}

PDFObject* PDFTokenizer::Name(PDFObject* to) {
    PDFString name;
    for (;;) {
        int c = PeekChar();
        if (!IsRegular(c)) break;
        NextChar();
        if (c == '#') {
            // #41 stands for the letter A. With no hex digit after it, the # is kept as an
            // ordinary character.
            int h = HexValue(PeekChar());
            if (h >= 0) {
                NextChar();
                int l = HexValue(PeekChar());
                NextChar();
                c = (h << 4) | (l < 0 ? 0 : l);
            }
        }
        if (!name.AppendChar(static_cast<char>(c))) return to->InitNone();
    }
    return to->InitName(name.Text());
}

// ---- parser ----

PDFObjectParser::PDFObjectParser(PDFXRef* xref, PDFTokenizer* tokenizer, bool allow_streams)
    : xref_(xref), tokenizer_(tokenizer), allow_streams_(allow_streams) {
    tokenizer_->NextToken(&look1_, 0);
    tokenizer_->NextToken(&look2_, 0);
}

PDFObjectParser::~PDFObjectParser() {
    look1_.Free();
    look2_.Free();
    // The parser owns the tokenizer it was given, so the caller must not delete it.
    PDFDelete(tokenizer_);
}

// Moves the lookahead on by one token. inline_state_ keeps the tokenizer off image bytes: it
// becomes 1 when ID reaches look1_ and 2 when ID has been handed out, and until then look2_ is
// filled with null instead of a token. The caller can then read the image from the stream, and the
// next Parse starts afresh behind it.
void PDFObjectParser::Shift(int32_t num) {
    if (inline_state_ > 0) {
        if (inline_state_ < 2) ++inline_state_;
        else inline_state_ = 0;
    } else if (IsCmd(look2_, "ID")) {
        // Inline image data follows: one white-space character, then bytes.
        tokenizer_->NextChar();
        inline_state_ = 1;
    }
    look1_.Free();
    // The token moves by plain assignment, so look2_ is overwritten below and not freed.
    look1_ = look2_;
    if (inline_state_ > 0) look2_.InitNull();
    else tokenizer_->NextToken(&look2_, num);
}

PDFObject* PDFObjectParser::NextObject(PDFObject* to, const uint8_t* key, int algorithm, int key_length,
                                       int32_t num, int32_t gen) {
    return Parse(to, key, algorithm, key_length, num, gen, 0);
}

PDFObject* PDFObjectParser::Parse(PDFObject* to, const uint8_t* key, int algorithm, int key_length, int32_t num,
                                  int32_t gen, int depth) {
    // Both lookahead slots hold only placeholders here, so they are read anew from wherever the
    // stream now stands.
    if (inline_state_ == 2) {
        look1_.Free();
        look2_.Free();
        tokenizer_->NextToken(&look1_, num);
        tokenizer_->NextToken(&look2_, num);
        inline_state_ = 0;
    }
    int level = depth + (xref_ ? xref_->Nesting() : 0);
    bool container = IsCmd(look1_, "[") || IsCmd(look1_, "<<");
    if (container && level >= kPDFMaxNesting) {
        // Too deep for a task's stack: the opener stands for nothing.
        Shift(num);
        return to->InitError();
    }
    if (IsCmd(look1_, "[")) {
        Shift(num);
        if (to->InitNewArray(xref_)->IsNone()) return to;
        // Each Parse shifts at least one token, so the loop moves on even over a stray command. At
        // the end of input an unclosed array is returned with what it has.
        while (!IsCmd(look1_, "]") && !look1_.IsEOF()) {
            PDFObject element;
            Parse(&element, key, algorithm, key_length, num, gen, depth + 1);
            to->ArrayAdd(&element);
        }
        if (IsCmd(look1_, "]")) Shift(num);
        return to;
    }
    if (IsCmd(look1_, "<<")) {
        Shift(num);
        if (to->InitNewDict(xref_)->IsNone()) return to;
        while (!IsCmd(look1_, ">>") && !look1_.IsEOF()) {
            // Anything but a name where a key belongs is skipped: << /A 1 2 /B 3 >> gives A 1 and
            // B 3.
            if (!look1_.IsName()) {
                Shift(num);
                continue;
            }
            // Takes the name's text out of the token, since Shift would otherwise free it. From
            // here it must be freed or passed to DictAdd.
            char* name = look1_.name;
            look1_.InitNone();
            Shift(num);
            if (look1_.IsEOF() || look1_.IsError()) {
                PDFFree(name);
                break;
            }
            PDFObject value;
            Parse(&value, key, algorithm, key_length, num, gen, depth + 1);
            to->DictAdd(name, &value);
        }
        // Tested before >> is shifted away: the tokenizer stands right behind the word stream, and
        // one more Shift would read the data as tokens.
        if (allow_streams_ && IsCmd(look1_, ">>") && IsCmd(look2_, "stream")) {
            PDFStream* stream = MakeStream(to, key, algorithm, key_length, num, gen);
            if (stream) {
                to->InitStream(stream);
            } else {
                to->Free();
                to->InitError();
            }
        } else if (IsCmd(look1_, ">>")) {
            Shift(num);
        }
        return to;
    }
    if (look1_.IsInt()) {
        int32_t first = look1_.GetInt();
        Shift(num);
        // Here both lookahead tokens are needed: 12 0 R becomes a reference to 12 0, while in 12 0
        // obj only the 12 is taken and the 0 stays for the next call.
        if (look1_.IsInt() && IsCmd(look2_, "R")) {
            to->InitRef(first, look1_.GetInt());
            Shift(num);
            Shift(num);
        } else {
            to->InitInt(first);
        }
        return to;
    }
    if (look1_.IsString() && key) {
        PDFString* raw = look1_.GetString();
        PDFString* plain = NewString("", 0);
        PDFMemoryStream* memory =
            plain ? PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(raw->Text()), 0, raw->Length(), nullptr)
                  : nullptr;
        PDFDecryptStream* decrypt =
            memory ? PDFNew<PDFDecryptStream>(memory, key, algorithm, key_length, num, gen) : nullptr;
        if (!decrypt) {
            if (memory) PDFDelete(memory);
            else if (plain) KlSetLastError(-1);
            PDFDelete(plain);
            Shift(num);
            return to->InitNone();
        }
        decrypt->Reset();
        int c;
        while ((c = decrypt->NextByte()) >= 0) plain->AppendChar(static_cast<char>(c));
        // The encrypted text still belongs to look1_, so the stream reading it is released before
        // Shift frees that token.
        PDFStreamRelease(decrypt);
        Shift(num);
        return to->InitString(plain);
    }
    *to = look1_;
    // The value now belongs to the caller; without this Shift would free it.
    look1_.InitNone();
    Shift(num);
    return to;
}

// Called with look1_ at >> and look2_ at stream. On success dict has been freed and the caller
// puts the stream in its place; a null for a missing Length or a failed window leaves dict for the
// caller to free.
PDFStream* PDFObjectParser::MakeStream(PDFObject* dict, const uint8_t* key, int algorithm, int key_length,
                                       int32_t num, int32_t gen) {
    tokenizer_->SkipToNextLine();
    PDFStream* source = tokenizer_->Stream();
    if (!source) return nullptr;
    PDFBaseStream* base = source->BaseStream();
    long start = tokenizer_->Tell();
    PDFObject length_object;
    dict->DictLookup("Length", &length_object);
    if (!length_object.IsInt()) {
        length_object.Free();
        return nullptr;
    }
    long length = length_object.GetInt();
    length_object.Free();
    if (length < 0) length = 0;
    long end;
    // An end known to the cross-reference data takes precedence over Length.
    if (xref_ && xref_->StreamEnd(start, &end)) length = end - start;

    base->Seek(start + length, 0);
    // Two shifts drop >> and stream, so that look1_ is the first token after the data, which
    // should be endstream.
    Shift(num);
    Shift(num);
    if (IsCmd(look1_, "endstream")) {
        Shift(num);
    } else if (xref_) {
        // A wrong Length: the data runs to the endstream inside this object.
        base->Seek(start, 0);
        static const char kEnd[] = "endstream";
        int matched = 0;
        long position = start, found = -1;
        for (;;) {
            int c = base->NextByte();
            if (c < 0) break;
            ++position;
            matched = c == kEnd[matched] ? matched + 1 : (c == 'e' ? 1 : 0);
            if (matched == 9) {
                // position counts the bytes already read, so this is the offset of the first e.
                // With start 100 and 50 bytes of data, the match completes at 159 and found is
                // 150.
                found = position - 9;
                break;
            }
            // Tested only at multiples of 1024, not at every byte. Once the position belongs to
            // another object the search gives up, and the data ends there.
            if ((position & 1023) == 0 && num > 0 && xref_->ObjectAt(position - xref_->DocumentStart()) != num) break;
        }
        long data_end = found >= 0 ? found : position;
        length = data_end - start;
        // The end of line before endstream is not data.
        if (found >= 0) {
            base->Seek(data_end - 2, 0);
            int a = base->NextByte(), b = base->NextByte();
            if (b == '\n') length -= a == '\r' ? 2 : 1;
            else if (b == '\r') length -= 1;
            // With no data the line end found is the one after the word stream, which lies before
            // start, and the length would fall below 0.
            if (length < 0) length = 0;
            PDFObject corrected;
            corrected.InitInt(static_cast<int32_t>(length));
            // Has to come before the copy below, so that the window's dictionary carries the true
            // length.
            dict->DictSet("Length", &corrected);
            base->Seek(found + 9, 0);
        }
        // These tokens were read at the place the wrong Length pointed to.
        look1_.Free();
        look2_.Free();
        tokenizer_->NextToken(&look1_, num);
        tokenizer_->NextToken(&look2_, num);
    } else {
        length += 5000;
    }

    PDFObject own;
    dict->Copy(&own);
    // The window gets its own copy of the dictionary, which the filters are chosen from, so dict
    // can be freed at the end.
    PDFBaseStream* window = base->SubStream(start, true, length, &own);
    if (!window) return nullptr;
    PDFStream* chain = window;
    // Metadata that the document leaves unencrypted would be garbled by decryption.
    if (key && xref_ && !xref_->EncryptMetadata() && dict->IsDict("Metadata")) key = nullptr;
    if (key) {
        // Decryption sits beneath the filters, because the data was encrypted after it had been
        // encoded.
        chain = PDFNew<PDFDecryptStream>(window, key, algorithm, key_length, num, gen);
        if (!chain) {
            KlSetLastError(-1);
            PDFStreamRelease(window);
            return nullptr;
        }
    }
    PDFStream* filtered = PDFMakeFilters(chain, window->Dict());
    dict->Free();
    return filtered;
}
