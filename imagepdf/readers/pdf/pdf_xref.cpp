// The cross-reference table: opening (the chain of sections, the rebuild of a damaged
// file), object fetch from the file and from object streams, and the table's own changes
// and classic output. Every count a file gives is weighed against the bytes that could
// hold it before the table grows.
#include "pdfreader/pdf_xref.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_task.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Finds PDF objects by number. Opening follows the chain of sections from the last "startxref",
// newest first, into entries_, where the first section to set an entry wins; if that fails,
// Rebuild scans the whole file for objects instead. Fetch then serves an object from the entry's
// own copy, from its offset in the file, or from a parsed object stream, of which recent ones are
// kept. Offsets in the table count from start_, while the base stream works in absolute positions.
// Objects handed to the methods that store them change owner, even on failure.
bool IsCmd(const PDFObject& o, const char* text) { return o.IsCmd() && strcmp(o.GetCmd(), text) == 0; }
bool IsWhite(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// A parser over a window of the base stream from an absolute position; null when memory
// runs out.
PDFObjectParser* ParserAt(PDFXRef* xref, PDFBaseStream* base, long position, bool bind) {
    // Each layer takes over the one below, so a failure has to release only the topmost one made.
    // bind decides whether the parser gets the table: sections and trailers are parsed without it,
    // as the table is not ready then, and objects with it.
    PDFBaseStream* sub = base->SubStream(position, false, 0, nullptr);
    if (!sub) return nullptr;
    PDFTokenizer* tokenizer = PDFNew<PDFTokenizer>(bind ? xref : nullptr, sub);
    if (!tokenizer) {
        KlSetLastError(-1);
        PDFStreamRelease(sub);
        return nullptr;
    }
    PDFObjectParser* parser = PDFNew<PDFObjectParser>(bind ? xref : nullptr, tokenizer, true);
    if (!parser) {
        KlSetLastError(-1);
        PDFDelete(tokenizer);
    }
    return parser;
}

}  // namespace

// An object stream read: its numbers and parsed objects, and its place among the kept ones.
class PDFObjectStream {
public:
    ~PDFObjectStream() {
        for (int i = 0; i < count; ++i) objects[i].Free();
        PDFFree(objects);
        PDFFree(numbers);
    }
    int32_t num = -1;
    // Stays 0 until every slot of objects has been initialised, so that the destructor never frees
    // raw memory.
    int32_t count = 0;
    int32_t* numbers = nullptr;
    PDFObject* objects = nullptr;
    long bytes = 0;                    // about what it holds, for the cache's bound
    PDFObjectStream* next = nullptr;
};

PDFXRef::PDFXRef() { trailer_.InitNone(); }

PDFXRef::PDFXRef(PDFBaseStream* base) : base_(base) {
    trailer_.InitNone();
    // A cancel at a yield of a long table leaves through here: what the open took goes
    // back first (the caller then frees the table's own block, see pdf_xref.h).
    KlTryFrame frame;
    bib_try(frame) { Open(); }
    bib_catch(frame) {
        ReleaseAll();
        ok_ = false;
        error_ = 3;
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
}

PDFXRef::~PDFXRef() {
    // This test must come before ReleaseAll, which sets entries_ to null in every case.
    if (!entries_ && KlLastError == 1) {
        KlLastError = 16;
        KlErrorHook();
    }
    ReleaseAll();
    memset(file_key_, 0, sizeof(file_key_));
}

// Sets each array pointer back to null and each count to 0, so that a later call, such as the
// destructor's, finds no array to free again.
void PDFXRef::ReleaseAll() {
    for (int32_t i = 0; i < size_; ++i) entries_[i].cached.Free();
    PDFFree(entries_);
    entries_ = nullptr;
    size_ = 0;
    trailer_.Free();
    PDFFree(stream_ends_);
    stream_ends_ = nullptr;
    stream_end_count_ = stream_end_capacity_ = 0;
    PDFFree(visited_);
    visited_ = nullptr;
    PDFFree(scanned_);
    scanned_ = nullptr;
    scanned_count_ = 0;
    visited_count_ = 0;
    DropObjectStreams();
}

// The current stream and the kept ones are separate: object_stream_ is in neither the list nor
// kept_bytes_, and has to be deleted on its own.
void PDFXRef::DropObjectStreams() {
    PDFDelete(object_stream_);
    object_stream_ = nullptr;
    while (kept_streams_) {
        PDFObjectStream* next = kept_streams_->next;
        PDFDelete(kept_streams_);
        kept_streams_ = next;
    }
    kept_bytes_ = 0;
}

// Puts a stream at the front of the list and trims the list from the back. With a bound of 100 and
// streams of 40, 50 and 30 bytes, newest first, 40 + 50 fits and the 30 goes. From the first one
// that does not fit, all the rest are dropped, even if a smaller one would still fit.
void PDFXRef::KeepObjectStream(PDFObjectStream* os) {
    if (!os) return;
    os->next = kept_streams_;
    kept_streams_ = os;
    kept_bytes_ += os->bytes;
    // The least recent go first; the one just kept always stays.
    PDFObjectStream** tail = &kept_streams_->next;
    long total = os->bytes;
    while (*tail && total + (*tail)->bytes <= kPDFObjectStreamCacheBytes) {
        total += (*tail)->bytes;
        tail = &(*tail)->next;
    }
    while (*tail) {
        PDFObjectStream* drop = *tail;
        *tail = drop->next;
        kept_bytes_ -= drop->bytes;
        PDFDelete(drop);
    }
}

// Enlarges the table and never shrinks it. The block may move, so a reference to an entry must be
// taken again after a call.
bool PDFXRef::Grow(int64_t size) {
    if (size <= size_) return true;
    if (size > kPDFMaxEntries) return false;
    auto* grown = static_cast<PDFXRefEntry*>(PDFReallocN(entries_, static_cast<int>(size), sizeof(PDFXRefEntry)));
    if (!grown) {
        KlSetLastError(-1);
        return false;
    }
    entries_ = grown;
    for (int32_t i = size_; i < size; ++i) {
        // An offset of -1 marks an entry that no section has set yet; the section readers fill
        // only such entries.
        entries_[i].offset = -1;
        entries_[i].generation = 0;
        entries_[i].type = kPDFEntryFree;
        entries_[i].changed = false;
        entries_[i].cached.InitNone();
    }
    size_ = static_cast<int32_t>(size);
    return true;
}

void PDFXRef::TakeTrailer(PDFObject* dict) {
    // Sections are read newest first, so the first trailer stays and later ones are freed. Either
    // way the caller has given up its dictionary.
    if (!trailer_.IsNone()) {
        dict->Free();
        return;
    }
    trailer_ = *dict;
    dict->InitNone();
}

void PDFXRef::Open() {
    start_ = base_->Start();
    // Seeking to 0 from the end and asking for the position gives the file's size.
    base_->Seek(0, -1);
    file_size_ = base_->Tell();
    // The last "startxref" in the last 1,024 bytes.
    base_->Seek(1024, -1);
    char tail[1025];
    int n = 0;
    while (n < 1024) {
        int c = base_->NextByte();
        if (c < 0) break;
        tail[n++] = static_cast<char>(c);
    }
    tail[n] = '\0';
    long offset = -1;
    // Searched backwards, so an older "startxref" left before an update is not taken. A tail
    // shorter than 9 bytes skips the loop.
    for (int i = n - 9; i >= 0; --i) {
        if (memcmp(tail + i, "startxref", 9) != 0) continue;
        int j = i + 9;
        while (j < n && IsWhite(static_cast<uint8_t>(tail[j]))) ++j;
        long v = 0;
        int digits = 0;
        while (j < n && digits < 10 && tail[j] >= '0' && tail[j] <= '9') {
            v = v * 10 + (tail[j++] - '0');
            ++digits;
        }
        // Without digits the offset stays -1, and the table is rebuilt.
        if (digits > 0) offset = v;
        break;
    }
    startxref_ = offset;

    bool read = offset >= 0;
    long next = offset;
    bool has_next = read;
    int chain = 0;
    while (read && has_next) {
        // A Prev chain that comes back to a section already read ends there.
        bool seen = false;
        for (int i = 0; i < visited_count_; ++i) seen = seen || visited_[i] == next;
        // Stopping here leaves read true: the sections read so far form the table, and nothing is
        // rebuilt.
        if (seen || chain++ >= kPDFMaxPrevChain) break;
        auto* grown = static_cast<long*>(PDFReallocN(visited_, visited_count_ + 1, sizeof(long)));
        if (!grown) {
            KlSetLastError(-1);
            read = false;
            break;
        }
        visited_ = grown;
        visited_[visited_count_++] = next;
        // ReadSection overwrites next with the older section's offset, so the present one is
        // copied first.
        long current = next;
        has_next = false;
        // One bad section anywhere in the chain gives up the whole table in favour of a rebuild.
        if (!ReadSection(current, &next, &has_next)) read = false;
    }
    bool rooted = false;
    if (read && trailer_.IsDict()) {
        PDFObject root;
        trailer_.DictLookupNF("Root", &root);
        // Root has to be a reference. A table that reads well but leads to no catalogue is rebuilt
        // too.
        rooted = root.IsRef();
        root.Free();
    }
    if (!read || !rooted) {
        if (!Rebuild()) {
            ok_ = false;
            error_ = 3;
            return;
        }
    }
    ok_ = true;
    error_ = 0;
    if (trailer_.IsDict()) {
        // The trailer was parsed without a table, so it is bound now, to let references in it be
        // resolved through this one.
        trailer_.GetDict()->xref_ = this;
        PDFRefValue root = trailer_.GetDict()->LookupRef("Root");
        root_num_ = root.num;
        root_gen_ = root.gen;
    }
}

bool PDFXRef::ReadSection(long offset, long* next, bool* has_next) {
    // offset counts from start_, so start_ is added before comparing with the file's size.
    if (offset < 0 || start_ + offset >= file_size_) return false;
    PDFObjectParser* parser = ParserAt(this, base_, start_ + offset, false);
    if (!parser) return false;
    // A yield in a long table may end this task: the parser goes back in the handler.
    PDFObjectParser* volatile held = parser;
    volatile bool ok = false;
    KlTryFrame frame;
    bib_try(frame) {
        PDFObject first;
        parser->NextObject(&first);
        // Nothing that owns memory may stand in this frame across the table's yields.
        bool classic = IsCmd(first, "xref");
        if (classic) first.Free();
        if (classic) {
            ok = ReadClassic(parser, next, has_next);
        } else if (first.IsInt()) {
            PDFObject second, third, stream;
            parser->NextObject(&second);
            parser->NextObject(&third);
            if (second.IsInt() && IsCmd(third, "obj")) {
                parser->NextObject(&stream);
                if (stream.IsStream()) ok = ReadStreamSection(&stream, next, has_next);
                stream.Free();
            }
            second.Free();
            third.Free();
        }
        first.Free();
    }
    bib_catch(frame) {
        PDFDelete(held);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    PDFDelete(parser);
    return ok;
}

bool PDFXRef::ReadClassic(PDFObjectParser* parser, long* next, bool* has_next) {
    // Each round reads one subsection, a first number and a count followed by its entries, until
    // "trailer" ends the table.
    for (;;) {
        PDFObject o;
        parser->NextObject(&o);
        if (IsCmd(o, "trailer")) {
            o.Free();
            break;
        }
        if (!o.IsInt()) {
            o.Free();
            return false;
        }
        int32_t first = o.GetInt();
        PDFObject c;
        parser->NextObject(&c);
        if (!c.IsInt() || first < 0 || c.GetInt() < 0) {
            c.Free();
            return false;
        }
        int32_t count = c.GetInt();
        // Each entry takes 20 bytes: a count the rest of the file cannot hold is false.
        long left = file_size_ - parser->Tokenizer()->Tell();
        // With 2,000 bytes left, a count above 101 is refused before any memory is asked for.
        if (count > left / 20 + 1) return false;
        // The 1024 spare entries save a reallocation for each small subsection that follows.
        if (int64_t{first} + count > size_ && !Grow(int64_t{first} + count + 1024)) return false;
        for (int32_t i = 0; i < count; ++i) {
            PDFObject off, gen, kind;
            parser->NextObject(&off);
            parser->NextObject(&gen);
            parser->NextObject(&kind);
            bool in_use = IsCmd(kind, "n"), free_entry = IsCmd(kind, "f");
            bool good = off.IsInt() && gen.IsInt() && (in_use || free_entry);
            long offset = good ? off.GetInt() : 0;
            int32_t generation = good ? gen.GetInt() : 0;
            off.Free();
            gen.Free();
            kind.Free();
            if (!good) return false;
            // A table that starts at 1 with the head of the free list is a table from 0.
            if (i == 0 && first == 1 && free_entry && offset == 0 && generation == 65535) first = 0;
            // If first has just gone from 1 to 0, the numbers move down by one and still fit in
            // the table grown above.
            int32_t num = first + i;
            // A newer section has the say, even when it marks the object free: the offset it
            // stored is no longer -1, so an older section can't bring the object back.
            if (entries_[num].offset == -1) {
                entries_[num].offset = offset;
                entries_[num].generation = generation;
                entries_[num].type = in_use ? kPDFEntryInUse : kPDFEntryFree;
            }
            // Gives other tasks a turn at entries 2500, 5001 and so on. A cancel may leave from
            // here, so off, gen and kind have been freed by now.
            if (num % 2501 == 2500) KlTaskYield();
        }
    }
    PDFObject dict;
    parser->NextObject(&dict);
    if (!dict.IsDict()) {
        dict.Free();
        return false;
    }
    PDFObject prev;
    // A Prev written as a reference is accepted too, with its object number taken as the offset.
    dict.DictLookupNF("Prev", &prev);
    if (prev.IsInt()) {
        *next = prev.GetInt();
        *has_next = true;
    } else if (prev.IsRef()) {
        *next = prev.GetRefNum();
        *has_next = true;
    }
    prev.Free();
    PDFObject xref_stream;
    dict.DictLookup("XRefStm", &xref_stream);
    // From here the dictionary belongs to the table or is gone, so Prev and XRefStm have to be
    // read before this.
    TakeTrailer(&dict);
    bool ok = true;
    if (xref_stream.IsInt()) {
        // The stream is read after this table's own entries, so it sets only those still at -1.
        // Its own Prev is dropped into unused, as the chain follows the Prev of the classic
        // trailer.
        long unused;
        bool unused_flag = false;
        ok = ReadSection(xref_stream.GetInt(), &unused, &unused_flag);
    }
    xref_stream.Free();
    return ok;
}

bool PDFXRef::ReadStreamSection(PDFObject* stream, long* next, bool* has_next) {
    PDFDict* dict = stream->GetStream()->Dict();
    if (!dict) return false;
    PDFObject size, w, index;
    dict->Lookup("Size", &size);
    // Size serves as the count when there is no Index, so it is held to the table's limit here.
    bool ok = size.IsInt() && size.GetInt() >= 0 && size.GetInt() <= kPDFMaxEntries;
    int32_t declared = ok ? size.GetInt() : 0;
    size.Free();
    int widths[3] = {0, 0, 0};
    if (ok) {
        dict->Lookup("W", &w);
        ok = w.IsArray() && w.ArrayGetLength() >= 3;
        for (int i = 0; ok && i < 3; ++i) {
            PDFObject e;
            w.ArrayGet(i, &e);
            // No field may be wider than 4 bytes, which bounds what the reader below gathers into
            // a long.
            ok = e.IsInt() && e.GetInt() >= 0 && e.GetInt() <= 4;
            if (ok) widths[i] = e.GetInt();
            e.Free();
        }
        w.Free();
    }
    if (!ok) return false;
    PDFStream* data = stream->GetStream();
    data->Reset();
    dict->Lookup("Index", &index);
    // Index holds pairs of first number and count; without it there is one section, from 0 to
    // Size.
    int sections = index.IsArray() ? index.ArrayGetLength() / 2 : 1;
    auto field = [&](int bytes, long fallback, bool* end) -> long {
        // A width of 0 means that the field is not stored. The type then defaults to 1, an object
        // in use, and the other two fields to 0.
        if (bytes == 0) return fallback;
        long v = 0;
        for (int i = 0; i < bytes; ++i) {
            int c = data->NextByte();
            if (c < 0) {
                *end = true;
                return 0;
            }
            // The high byte comes first: 0x01 0x2C gives 1 * 256 + 44 = 300.
            v = (v << 8) | c;
        }
        return v;
    };
    for (int s = 0; ok && s < sections; ++s) {
        int64_t first = 0, count = declared;
        if (index.IsArray()) {
            PDFObject a, b;
            index.ArrayGet(2 * s, &a);
            index.ArrayGet(2 * s + 1, &b);
            ok = a.IsInt() && b.IsInt() && a.GetInt() >= 0 && b.GetInt() >= 0;
            if (ok) {
                first = a.GetInt();
                count = b.GetInt();
            }
            a.Free();
            b.Free();
            if (!ok) break;
        }
        if (first + count > kPDFMaxEntries) {
            ok = false;
            break;
        }
        for (int64_t i = 0; ok && i < count; ++i) {
            bool end = false;
            // All three fields are read before the entry is looked at, since an entry that is
            // skipped must still use up its bytes.
            long type = field(widths[0], 1, &end);
            long f2 = field(widths[1], 0, &end);
            long f3 = field(widths[2], 0, &end);
            if (end) {
                ok = false;
                break;
            }
            // The table grows with the entries the data really holds, never ahead of them.
            int64_t num = first + i;
            if (num >= size_) {
                // Doubles until num fits: with size_ 1024, number 5000 leads through 2048 and 4096
                // to 8192.
                int64_t grown = size_ < 1024 ? 1024 : size_;
                while (grown <= num) grown *= 2;
                if (grown > kPDFMaxEntries) grown = kPDFMaxEntries;
                if (!Grow(grown)) {
                    ok = false;
                    break;
                }
            }
            // Taken only after Grow, which may have moved the entries.
            PDFXRefEntry& e = entries_[num];
            if (e.offset != -1) continue;
            if (type < 0 || type > 2) {
                ok = false;
                break;
            }
            // What the fields mean depends on the type. For type 2, Fetch reads offset as the
            // number of the object stream and generation as the index within it.
            e.offset = f2;
            e.generation = static_cast<int32_t>(f3);
            e.type = static_cast<int32_t>(type);
        }
    }
    index.Free();
    if (!ok) return false;
    PDFObject prev;
    dict->LookupNF("Prev", &prev);
    if (prev.IsInt()) {
        *next = prev.GetInt();
        *has_next = true;
    }
    prev.Free();
    if (trailer_.IsNone()) {
        PDFObject copy;
        copy.InitDict(dict);
        TakeTrailer(&copy);
    }
    return true;
}

// Scan runs from the front of the file to the back, so the list comes out in rising order, which
// the search in StreamEnd needs. The positions are absolute.
bool PDFXRef::AddStreamEnd(long position) {
    if (stream_end_count_ == stream_end_capacity_) {
        if (stream_end_capacity_ > 536870910 - 64) return false;
        auto* grown = static_cast<long*>(PDFReallocN(stream_ends_, stream_end_capacity_ + 64, sizeof(long)));
        if (!grown) {
            KlSetLastError(-1);
            return false;
        }
        stream_ends_ = grown;
        stream_end_capacity_ += 64;
    }
    stream_ends_[stream_end_count_++] = position;
    return true;
}

// One "N G obj" the scan found: in file order, later ones win.
struct PDFScanRecord {
    int32_t num;
    int32_t gen;
    // Counted from start_, as in the table, so it can go into an entry unchanged.
    long offset;
};

// Walks the file line by line and records each "N G obj" that begins a line or follows an
// "endobj". With rebuild set it also takes trailers and the places of "endstream". When it returns
// false, the records gathered so far are still the caller's to free.
bool PDFXRef::Scan(bool rebuild, PDFScanRecord** records, int32_t* count) {
    *records = nullptr;
    *count = 0;
    int32_t capacity = 0;
    base_->Reset();
    char line[256];
    for (;;) {
        // Must be taken before ReadLine moves the stream, as every position in the line is worked
        // out from it.
        long line_position = base_->Tell();
        if (!base_->ReadLine(line, sizeof(line))) break;
        int length = static_cast<int>(strlen(line));
        int p = 0;
        while (p < length) {
            while (p < length && IsWhite(static_cast<uint8_t>(line[p]))) ++p;
            if (p >= length) break;
            const char* piece = line + p;
            // Several objects may share a line. In "1 0 obj 5 endobj 2 0 obj" the first piece is
            // 10 bytes long, and adding 6 for "endobj" takes p to 16, just before the second
            // object.
            const char* end = strstr(piece, "endobj");
            int piece_length = end ? static_cast<int>(end - piece) : length - p;
            long position = line_position + p;
            if (rebuild && strncmp(piece, "trailer", 7) == 0) {
                // The place after this line. Reading goes on from here once the dictionary, which
                // may span many lines, has been parsed.
                long resume = base_->Tell();
                PDFObjectParser* parser = ParserAt(this, base_, position + 7, false);
                if (parser) {
                    PDFObject dict;
                    parser->NextObject(&dict);
                    PDFObject root;
                    if (dict.IsDict()) dict.DictLookupNF("Root", &root);
                    else root.InitNull();
                    // Each trailer with a Root reference replaces the one before, so the last in
                    // the file wins. One without leaves the earlier trailer in place.
                    if (root.IsRef()) {
                        trailer_.Free();
                        trailer_ = dict;
                        dict.InitNone();
                    }
                    root.Free();
                    dict.Free();
                    PDFDelete(parser);
                }
                base_->Seek(resume, 0);
            } else if (piece[0] >= '0' && piece[0] <= '9') {
                int i = 0;
                // Digits stop being taken once the value reaches 100000000, so it can't pass
                // 999999999 and fits in 32 bits. Digits left over then fail the test for white
                // space.
                long num = 0, gen = 0;
                while (i < piece_length && piece[i] >= '0' && piece[i] <= '9' && num < 100000000) num = num * 10 + (piece[i++] - '0');
                int spaces = i;
                while (i < piece_length && IsWhite(static_cast<uint8_t>(piece[i]))) ++i;
                bool ok = i > spaces && i < piece_length && piece[i] >= '0' && piece[i] <= '9';
                while (ok && i < piece_length && piece[i] >= '0' && piece[i] <= '9' && gen < 100000000) gen = gen * 10 + (piece[i++] - '0');
                spaces = i;
                while (ok && i < piece_length && IsWhite(static_cast<uint8_t>(piece[i]))) ++i;
                // Both gaps need at least one white byte, but "obj" may run straight into what
                // follows, as in "12 0 obj<<". Number 0 is refused.
                ok = ok && i > spaces && strncmp(piece + i, "obj", 3) == 0 && num > 0 && num < kPDFMaxEntries;
                if (ok) {
                    if (*count == capacity) {
                        const int32_t grown_capacity = capacity ? 2 * capacity : 256;
                        auto* grown = static_cast<PDFScanRecord*>(
                            PDFReallocN(*records, grown_capacity, sizeof(PDFScanRecord)));
                        if (!grown) {
                            KlSetLastError(-1);
                            return false;
                        }
                        *records = grown;
                        capacity = grown_capacity;
                    }
                    (*records)[(*count)++] = {static_cast<int32_t>(num), static_cast<int32_t>(gen), position - start_};
                }
            } else if (rebuild && strncmp(piece, "endstream", 9) == 0) {
                if (!AddStreamEnd(position)) return false;
            }
            if (!end) break;
            // Steps over the piece and the 6 letters of "endobj".
            p += piece_length + 6;
        }
    }
    return true;
}

// Throws away all that the sections gave, the trailer included, and builds the table from a scan.
// It succeeds only if a trailer with a Root reference comes out of it.
bool PDFXRef::Rebuild() {
    for (int32_t i = 0; i < size_; ++i) entries_[i].cached.Free();
    PDFFree(entries_);
    entries_ = nullptr;
    size_ = 0;
    stream_end_count_ = 0;
    trailer_.Free();
    // Streams parsed under the table that failed may name other objects.
    DropObjectStreams();
    PDFScanRecord* found = nullptr;
    int32_t count = 0;
    if (!Scan(true, &found, &count)) {
        PDFFree(found);
        return false;
    }
    // The table covers the numbers the objects found could need, not a stray line's
    // number far beyond them ("67108000 0 obj" in a stream's data).
    const int64_t bound = int64_t{count} * kPDFRebuildSpread > 1024 ? int64_t{count} * kPDFRebuildSpread : 1024;
    int64_t top = 0;
    for (int32_t k = 0; k < count; ++k)
        if (found[k].num < bound && found[k].num > top) top = found[k].num;
    // Rounds up to a multiple of 256 that is always above top: 255 gives 256, and 256 gives 512.
    // With no objects found there are still 256 entries.
    bool ok = Grow((top + 256) / 256 * 256);
    for (int32_t k = 0; ok && k < count; ++k) {
        // Numbers beyond the bound did not count towards top, so they may have no entry.
        if (found[k].num >= size_) continue;
        PDFXRefEntry& e = entries_[found[k].num];
        // A later record replaces an earlier one unless its generation is lower; with equal
        // generations the last in the file wins.
        if (!(e.type == kPDFEntryInUse && e.generation > found[k].gen)) {
            e.offset = found[k].offset;
            e.generation = found[k].gen;
            e.type = kPDFEntryInUse;
        }
    }
    PDFFree(found);
    if (!ok) return false;
    // Fetches objects through the table, so the entries from the scan must be in place first.
    IndexScannedObjects();
    PDFObject root;
    if (trailer_.IsDict()) trailer_.DictLookupNF("Root", &root);
    else root.InitNull();
    bool rooted = root.IsRef();
    root.Free();
    return rooted;
}

void PDFXRef::IndexScannedObjects() {
    // Objects inside the object streams found, where no plain object has their number.
    const int32_t plain = size_;
    int32_t catalog = -1;
    for (int32_t num = 1; num < plain; ++num) {
        if (entries_[num].type != kPDFEntryInUse) continue;
        PDFObject o;
        // Reads every plain object found. A later catalogue replaces an earlier one, while one
        // inside an object stream counts only if none has been found yet.
        Fetch(num, entries_[num].generation, &o);
        if (o.IsDict("Catalog")) catalog = num;
        if (o.IsStream("XRef") && !trailer_.IsDict() && o.GetStream()->Dict()->LookupRef("Root").num > 0) {
            // A cross-reference stream's dictionary serves as the trailer it stands for.
            PDFObject copy;
            copy.InitDict(o.GetStream()->Dict());
            TakeTrailer(&copy);
        }
        const bool objects = o.IsStream("ObjStm");
        o.Free();
        if (!objects) continue;
        // ReadObjectStream overwrites object_stream_, so the current one has to move to the kept
        // list first.
        KeepObjectStream(object_stream_);
        object_stream_ = nullptr;
        if (!ReadObjectStream(num)) continue;
        for (int32_t k = 0; k < object_stream_->count; ++k) {
            const int32_t inner = object_stream_->numbers[k];
            // Only free entries are filled, so a plain object goes before a compressed one, and
            // the first object stream to name a number keeps it.
            if (inner <= 0 || inner >= size_ || entries_[inner].type != kPDFEntryFree) continue;
            entries_[inner].type = kPDFEntryCompressed;
            // A compressed entry holds the object stream's number as its offset and the index
            // within it as its generation.
            entries_[inner].offset = num;
            entries_[inner].generation = k;
            if (catalog < 0 && object_stream_->objects[k].IsDict("Catalog")) catalog = inner;
        }
    }
    if (trailer_.IsDict() || catalog < 0) return;
    // No trailer survived: one that names the catalogue the scan found.
    PDFObject trailer, root;
    char* key = PDFCopyString("Root");
    if (!key || trailer.InitNewDict(nullptr)->IsNone()) {
        PDFFree(key);
        return;
    }
    // A compressed entry keeps an index in its generation field, and Fetch accepts only generation
    // 0 for it, so the reference gets 0 there.
    root.InitRef(catalog, entries_[catalog].type == kPDFEntryInUse ? entries_[catalog].generation : 0);
    trailer.DictAdd(key, &root);
    trailer_ = trailer;
}

// Parses the object at offset after checking that "num gen obj" stands there. False tells Fetch
// that the offset is wrong or that no parser could be made; to is then null.
bool PDFXRef::FetchAt(int32_t num, int32_t gen, long offset, PDFObject* to) {
    PDFObjectParser* parser = ParserAt(this, base_, start_ + offset, true);
    if (!parser) {
        to->InitNull();
        return false;
    }
    // Parsing may lead back into Fetch, so each level adds 8 towards the bound that Fetch checks.
    // The same amount is taken off at the end.
    nesting_ += 8;
    bool held = true;
    PDFObject a, b, c;
    parser->NextObject(&a);
    parser->NextObject(&b);
    parser->NextObject(&c);
    if (a.IsInt() && a.GetInt() == num && b.IsInt() && b.GetInt() == gen && IsCmd(c, "obj")) {
        // The security dictionary itself is never encrypted.
        const uint8_t* key = num == encrypt_num_ ? nullptr : FileKey();
        // num and gen go along with the key because decryption depends on the object's own number.
        parser->NextObject(to, key, algorithm_, key_length_, num, gen);
        if (key && to->IsStream("XRef")) {
            // Nor is a cross-reference stream: read it again as it stands.
            to->Free();
            PDFDelete(parser);
            parser = ParserAt(this, base_, start_ + offset, true);
            if (parser) {
                // Steps over the number, the generation and "obj", which were checked the first
                // time.
                for (int i = 0; i < 3; ++i) {
                    PDFObject skip;
                    parser->NextObject(&skip);
                    skip.Free();
                }
                parser->NextObject(to);
            } else {
                to->InitNull();
            }
        }
    } else if (c.IsCmd() && strncmp(c.GetCmd(), "obj", 3) == 0 && c.GetCmd()[3] != '\0') {
        // "obj" run together with a number.
        const char* digits = c.GetCmd() + 3;
        char* end = nullptr;
        // "obj42" gives the integer 42. Letters after the digits leave end short of the string's
        // end, and the object becomes null.
        long v = strtol(digits, &end, 0);
        if (end && *end == '\0') to->InitInt(static_cast<int32_t>(v));
        else to->InitNull();
    } else {
        to->InitNull();
        held = false;
    }
    a.Free();
    b.Free();
    c.Free();
    nesting_ -= 8;
    PDFDelete(parser);
    return held;
}

long PDFXRef::ScannedOffset(int32_t num, int32_t gen) {
    // The scan is made once, at the first wrong offset. The flag is set before the scan, so a
    // failed one is not tried again and simply finds nothing.
    if (!scanned_done_) {
        scanned_done_ = true;
        if (!Scan(false, &scanned_, &scanned_count_)) {
            PDFFree(scanned_);
            scanned_ = nullptr;
            scanned_count_ = 0;
        }
        // By number, each number's records still in file order.
        std::stable_sort(scanned_, scanned_ + scanned_count_,
                         [](const PDFScanRecord& a, const PDFScanRecord& b) { return a.num < b.num; });
    }
    // Finds the first record of this number, which needs the sort above. If object 7 was recorded
    // at 100 and again at 900 with the same generation, the loop ends with 900.
    const PDFScanRecord* first = std::lower_bound(
        scanned_, scanned_ + scanned_count_, num, [](const PDFScanRecord& r, int32_t n) { return r.num < n; });
    // The last one in the file wins, as in a rebuild.
    long offset = -1;
    for (; first < scanned_ + scanned_count_ && first->num == num; ++first)
        if (first->gen == gen) offset = first->offset;
    return offset;
}

// Failures give a null object, not an error. Plain objects are parsed anew at each call; only
// object streams are kept parsed.
PDFObject* PDFXRef::Fetch(int32_t num, int32_t gen, PDFObject* to) {
    if (num < 0 || num >= size_) return to->InitNull();
    PDFXRefEntry& e = entries_[num];
    // An object put in by AddObject or SetObject goes before the file's, whatever generation is
    // asked for.
    if (!e.cached.IsNone()) return e.cached.Copy(to);
    // Each fetch in progress counts against the bound on nesting.
    if (nesting_ >= kPDFMaxNesting) return to->InitNull();
    if (e.type == kPDFEntryInUse) {
        if (e.generation != gen || e.offset < 0) return to->InitNull();
        const long offset = e.offset;
        if (FetchAt(num, gen, offset, to)) return to;
        // The offset does not hold the object it names: where a scan of the file finds it.
        const long found = ScannedOffset(num, gen);
        // Finding the same offset again would only repeat the parse that has just failed.
        if (found < 0 || found == offset || !FetchAt(num, gen, found, to)) return to->InitNull();
        // Mends the entry, so the next fetch goes straight to the right place.
        entries_[num].offset = found;
        return to;
    }
    if (e.type == kPDFEntryCompressed) {
        // Objects in object streams have generation 0; the entry's generation field holds the
        // index instead.
        if (gen != 0) return to->InitNull();
        int32_t stream_num = static_cast<int32_t>(e.offset);
        int32_t index = e.generation;
        if (!object_stream_ || object_stream_->num != stream_num) {
            // An earlier stream kept parsed comes back to the front.
            PDFObjectStream** at = &kept_streams_;
            while (*at && (*at)->num != stream_num) at = &(*at)->next;
            if (*at) {
                PDFObjectStream* found = *at;
                *at = found->next;
                kept_bytes_ -= found->bytes;
                found->next = nullptr;
                // The found stream is already out of the list at this point. KeepObjectStream may
                // delete streams at the list's end, and the found one could be among them.
                KeepObjectStream(object_stream_);
                object_stream_ = found;
            } else {
                // An object stream is never read from inside another one.
                if (reading_object_stream_) return to->InitNull();
                KeepObjectStream(object_stream_);
                object_stream_ = nullptr;
                if (!ReadObjectStream(stream_num)) return to->InitNull();
            }
        }
        PDFObjectStream* os = object_stream_;
        // The stream's own header must name this object at this index, or the entry is taken as
        // false.
        if (index < 0 || index >= os->count || os->numbers[index] != num) return to->InitNull();
        return os->objects[index].Copy(to);
    }
    return to->InitNull();
}

// Parses all objects of stream num at once and makes the result the current stream. The caller
// must have put the previous object_stream_ away, since it is overwritten here without being
// freed.
bool PDFXRef::ReadObjectStream(int32_t num) {
    ++object_stream_parses_;
    // Makes Fetch refuse to open another object stream while this one's own object is being
    // fetched, which stops streams that name each other from recursing.
    ++reading_object_stream_;
    PDFObject stream;
    Fetch(num, 0, &stream);
    --reading_object_stream_;
    bool ok = stream.IsStream();
    int32_t count = 0, first = 0;
    PDFDict* dict = ok ? stream.GetStream()->Dict() : nullptr;
    ok = ok && dict && dict->LookupInt("N", nullptr, &count) && count >= 1 && count <= 100000 &&
         dict->LookupInt("First", nullptr, &first) && first >= 0;
    PDFObjectStream* os = ok ? PDFNew<PDFObjectStream>() : nullptr;
    if (ok && !os) KlSetLastError(-1);
    ok = ok && os;
    if (ok) {
        os->num = num;
        os->numbers = static_cast<int32_t*>(PDFMallocN(count, sizeof(int32_t)));
        long* offsets = static_cast<long*>(PDFMallocN(count, sizeof(long)));
        os->objects = static_cast<PDFObject*>(PDFMallocN(count, sizeof(PDFObject)));
        ok = os->numbers && offsets && os->objects;
        if (!ok) KlSetLastError(-1);
        PDFStream* data = stream.GetStream();
        if (ok) {
            data->Reset();
            // The header is held to its First bytes, so the tokenizer can't read ahead into the
            // objects.
            PDFEmbeddedStream* header = PDFNew<PDFEmbeddedStream>(data, true, first, nullptr);
            PDFTokenizer* tokenizer = header ? PDFNew<PDFTokenizer>(nullptr, header) : nullptr;
            PDFObjectParser* parser = tokenizer ? PDFNew<PDFObjectParser>(nullptr, tokenizer, false) : nullptr;
            if (!parser) {
                KlSetLastError(-1);
                if (tokenizer) PDFDelete(tokenizer);
                else PDFStreamRelease(header);
                ok = false;
            }
            for (int32_t i = 0; ok && i < count; ++i) {
                PDFObject n, off;
                parser->NextObject(&n);
                parser->NextObject(&off);
                // Offsets may not go down, because the data is read forward once and can't be
                // stepped back.
                ok = n.IsInt() && off.IsInt() && n.GetInt() >= 0 && off.GetInt() >= 0 &&
                     (i == 0 || off.GetInt() >= offsets[i - 1]);
                if (ok) {
                    os->numbers[i] = n.GetInt();
                    offsets[i] = off.GetInt();
                } else if (i > 0 && n.IsEOF()) {
                    // N says more than the header holds: the pairs there are the objects.
                    count = i;
                    ok = true;
                    n.Free();
                    off.Free();
                    break;
                }
                n.Free();
                off.Free();
            }
            // The header has to be drained before the parser goes, since deleting the parser takes
            // the tokenizer and the header with it.
            if (parser) {
                // The objects start right after the header's First bytes.
                while (header->NextByte() >= 0) {
                }
                PDFDelete(parser);
            }
        }
        if (ok) {
            long position = 0;
            // All slots are made null first, so leaving the loop below early gives null objects
            // and not raw memory.
            for (int32_t i = 0; i < count; ++i) os->objects[i].InitNull();
            // Offsets count from First, where data now stands, so this brings it to the first
            // object.
            for (long skip = offsets[0]; skip > 0 && data->NextByte() >= 0; --skip) {
            }
            position = offsets[0];
            for (int32_t i = 0; i < count; ++i) {
                bool last = i + 1 == count;
                // Each object gets the bytes up to the next one. Offsets 0, 12 and 40 give windows
                // of 12 and 28 bytes, and the last object runs to the end of the data.
                long window = last ? 0 : offsets[i + 1] - position;
                PDFEmbeddedStream* part = PDFNew<PDFEmbeddedStream>(data, !last, window, nullptr);
                PDFTokenizer* tokenizer = part ? PDFNew<PDFTokenizer>(nullptr, part) : nullptr;
                PDFObjectParser* parser = tokenizer ? PDFNew<PDFObjectParser>(this, tokenizer, false) : nullptr;
                if (!parser) {
                    KlSetLastError(-1);
                    if (tokenizer) PDFDelete(tokenizer);
                    else PDFStreamRelease(part);
                    break;
                }
                parser->NextObject(&os->objects[i]);
                // A parser may stop before its window ends, so the rest is read off to put data at
                // the next object.
                if (!last)
                    while (part->NextByte() >= 0) {
                    }
                PDFDelete(parser);
                position += window;
            }
            os->count = count;
            // An estimate for the cache: the header, the bytes up to the last object's offset, and
            // a fixed cost for each object.
            os->bytes = static_cast<long>(sizeof(PDFObjectStream)) + first + position +
                        count * static_cast<long>(sizeof(PDFObject) + sizeof(int32_t));
        }
        PDFFree(offsets);
    }
    stream.Free();
    if (!ok) {
        // count is still 0 here, so the arrays are freed without touching the objects in them.
        PDFDelete(os);
        return false;
    }
    object_stream_ = os;
    return true;
}

PDFObject* PDFXRef::DocInfo(PDFObject* to) {
    if (!trailer_.IsDict()) return to->InitNull();
    return trailer_.DictLookup("Info", to);
}

PDFObject* PDFXRef::DocInfoNF(PDFObject* to) {
    if (!trailer_.IsDict()) return to->InitNull();
    // Gives the entry as it stands, so a reference stays a reference; DocInfo gives the object it
    // leads to.
    return trailer_.DictLookupNF("Info", to);
}

// Finds the first "endstream" at or after position: with ends at 100, 250 and 400, position 200
// gives 250. The list is filled only by a rebuild, so a table read in the normal way gives false.
bool PDFXRef::StreamEnd(long position, long* end) const {
    int32_t lo = 0, hi = stream_end_count_;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (stream_ends_[mid] < position) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= stream_end_count_) return false;
    *end = stream_ends_[lo];
    return true;
}

// Gives the object in use whose offset is the nearest one below position, which counts from start_
// like the entries. Compressed entries are passed over, as their offset is a stream's number. The
// result is 0 when none lies below and -1 for an empty table.
int32_t PDFXRef::ObjectAt(long position) const {
    if (size_ == 0) return -1;
    int32_t best = 0;
    long best_offset = -1;
    for (int32_t i = 0; i < size_; ++i) {
        const PDFXRefEntry& e = entries_[i];
        if (e.type == kPDFEntryInUse && e.offset < position && e.offset > best_offset) {
            best = i;
            best_offset = e.offset;
        }
    }
    return best;
}

bool PDFXRef::AddObject(PDFObject* object, int32_t* num, int32_t* gen) {
    // Entry 0 heads the free list and is never handed out. The first free entry without an object
    // of its own is used again and keeps its generation, which the caller gets back for its
    // references.
    int32_t i = 1;
    while (i < size_ && (entries_[i].type != kPDFEntryFree || !entries_[i].cached.IsNone())) ++i;
    if (i >= size_ && !Grow(int64_t{i} + 1)) {
        object->Free();
        return false;
    }
    PDFXRefEntry& e = entries_[i];
    e.cached.Free();
    e.cached = *object;
    object->InitNone();
    e.type = kPDFEntryInUse;
    e.changed = true;
    *num = i;
    *gen = e.generation;
    return true;
}

bool PDFXRef::SetObject(int32_t num, PDFObject* object) {
    if (num < 0 || num >= size_) {
        object->Free();
        return false;
    }
    // Only the object and the changed mark are replaced; type, offset and generation stay. Fetch
    // gives the new object from now on.
    entries_[num].cached.Free();
    entries_[num].cached = *object;
    object->InitNone();
    entries_[num].changed = true;
    return true;
}

bool PDFXRef::SetEntry(int32_t num, int32_t gen, long offset, bool in_use) {
    // A number past the end enlarges the table to just that entry. The entry's cached object, if
    // it has one, is left alone and still goes first in Fetch.
    if (num < 0 || (num >= size_ && !Grow(int64_t{num} + 1))) return false;
    entries_[num].generation = gen;
    entries_[num].offset = offset;
    entries_[num].type = in_use ? kPDFEntryInUse : kPDFEntryFree;
    return true;
}

void PDFXRef::WriteTable(PDFOutStream* out, bool whole) {
    // The free entries form a list through their offsets, from entry 0.
    int32_t last_free = 0;
    // Going down from the top gives each free entry the number of the next one. With 0, 3 and 7
    // free, 7 gets 0, 3 gets 7 and 0 gets 3. This changes the entries themselves, not just the
    // output.
    for (int32_t i = size_ - 1; i >= 0; --i) {
        if (entries_[i].type != kPDFEntryFree) continue;
        entries_[i].offset = last_free;
        last_free = i;
    }
    out->printf("xref\r\n");
    auto entry = [&](int32_t i) {
        const PDFXRefEntry& e = entries_[i];
        // The field has five digits and 65535 is the highest generation it may show.
        int32_t generation = e.generation > 65535 ? 65535 : e.generation;
        // Always 20 bytes, CR LF included, as readers find classic entries by that fixed size.
        out->printf("%010li %05i %c\r\n", e.offset < 0 ? 0L : e.offset, generation,
                    e.type == kPDFEntryFree ? 'f' : 'n');
    };
    if (whole) {
        out->printf("%i %i\r\n", 0, size_);
        for (int32_t i = 0; i < size_; ++i) entry(i);
        return;
    }
    int32_t i = 0;
    while (i < size_) {
        // Free entries of generation 0 are left out, and each stretch of other entries gets its
        // own heading. If only entry 1 is such a one among four, the headings are "0 1" and "2 2".
        auto listed = [&](int32_t k) { return entries_[k].type != kPDFEntryFree || entries_[k].generation != 0; };
        if (!listed(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < size_ && listed(j)) ++j;
        out->printf("%i %i\r\n", i, j - i);
        for (int32_t k = i; k < j; ++k) entry(k);
        i = j;
    }
}

void PDFXRef::SetEncryption(const uint8_t* key, int key_length, int version, int revision, int algorithm) {
    // The stored key is held to 16 bytes, whatever length is asked for.
    if (key_length < 0) key_length = 0;
    if (key_length > 16) key_length = 16;
    memcpy(file_key_, key, static_cast<size_t>(key_length));
    key_length_ = key_length;
    version_ = version;
    revision_ = revision;
    algorithm_ = algorithm;
    encrypted_ = true;
    // FetchAt reads this object without the key. With no trailer the number is -1, which matches
    // no object.
    encrypt_num_ = trailer_.IsDict() ? trailer_.GetDict()->LookupRef("Encrypt").num : -1;
}
