// Opening a PDF document: the cross-reference table (classic tables, cross-reference
// streams, hybrid files, incremental updates, a rebuild by scanning when the file is
// damaged), the tokenizer and the object parser, and object fetch by number, from the
// file or from object streams. Runs on engine tasks; reading a long table yields.
#pragma once

#include "pdfreader/pdf_stream.h"

#include <cstdint>

class PDFOutStream;

// Bounds of what a file may ask for.
constexpr int32_t kPDFMaxEntries = 67108862;
constexpr int kPDFMaxNesting = 200;        // arrays and dictionaries inside each other
constexpr int kPDFMaxPrevChain = 4096;     // sections followed through Prev
// A rebuild makes entries for numbers up to this many times the objects it found (at
// least 1,024): a stray "N 0 obj" far beyond them is not an object of the file.
constexpr int64_t kPDFRebuildSpread = 8;
// Object streams parsed before the last one stay parsed up to about this many bytes, so
// that objects of streams read in turn are parsed once each.
constexpr long kPDFObjectStreamCacheBytes = 8L << 20;

enum PDFXRefType : int32_t { kPDFEntryFree = 0, kPDFEntryInUse = 1, kPDFEntryCompressed = 2 };

struct PDFXRefEntry {
    long offset;       // type 1: from the document start; type 2: the object stream's number
    int32_t generation;   // type 2: the index inside the object stream
    int32_t type;
    bool changed;
    PDFObject cached;  // null when nothing is cached
};

class PDFObjectStream;
struct PDFScanRecord;

class PDFXRef {
public:
    // An empty table: ok, size 0, no trailer.
    PDFXRef();
    // Opens the document in the base stream (not owned; it must outlive the table). A
    // cancel raised at one of its yields leaves the constructor after it has given back
    // all it took: a caller on a task that may be cancelled constructs it in a block of
    // its own (PDFMalloc, placement) and frees that block when the constructor did not
    // return.
    explicit PDFXRef(PDFBaseStream* base);
    PDFXRef(const PDFXRef&) = delete;
    PDFXRef& operator=(const PDFXRef&) = delete;
    ~PDFXRef();

    bool IsOk() const { return ok_; }
    int ErrorCode() const { return error_; }
    int32_t Size() const { return size_; }
    const PDFXRefEntry* Entry(int32_t i) const { return i >= 0 && i < size_ ? &entries_[i] : nullptr; }
    PDFObject* TrailerDict() { return &trailer_; }

    // The object, or the null object (see the fetch rules in pdf_xref.cpp).
    PDFObject* Fetch(int32_t num, int32_t gen, PDFObject* to);
    PDFObject* Catalog(PDFObject* to) { return Fetch(root_num_, root_gen_, to); }
    PDFObject* DocInfo(PDFObject* to);
    PDFObject* DocInfoNF(PDFObject* to);

    // The smallest stream end at or after position; false when none is.
    bool StreamEnd(long position, long* end) const;
    // The entry with the greatest offset below position (-1 for an empty table).
    int32_t ObjectAt(long position) const;

    // New and changed objects, and the classic table that lists them.
    bool AddObject(PDFObject* object, int32_t* num, int32_t* gen);
    bool SetObject(int32_t num, PDFObject* object);
    bool SetEntry(int32_t num, int32_t gen, long offset, bool in_use);
    void WriteTable(PDFOutStream* out, bool whole);

    // The file key of an encrypted document (at most 16 bytes kept); algorithm 1 is AES.
    void SetEncryption(const uint8_t* key, int key_length, int version, int revision, int algorithm);
    bool Encrypted() const { return encrypted_; }
    const uint8_t* FileKey() const { return encrypted_ ? file_key_ : nullptr; }
    int KeyLength() const { return key_length_; }
    int Algorithm() const { return algorithm_; }
    // False when the security dictionary says EncryptMetadata false: metadata streams are
    // then stored in clear and read without decryption.
    void SetEncryptMetadata(bool encrypted) { encrypt_metadata_ = encrypted; }
    bool EncryptMetadata() const { return encrypt_metadata_; }

    PDFBaseStream* Base() { return base_; }
    // Fetches in progress, weighted so that they count against the nesting bound.
    int Nesting() const { return nesting_; }
    // Object streams parsed so far (each parse reads and decodes a whole stream).
    int32_t ObjectStreamParses() const { return object_stream_parses_; }
    long DocumentStart() const { return start_; }

private:
    void Open();
    void ReleaseAll();
    bool Grow(int64_t size);
    bool ReadSection(long offset, long* next, bool* has_next);
    bool ReadClassic(class PDFObjectParser* parser, long* next, bool* has_next);
    bool ReadStreamSection(PDFObject* stream, long* next, bool* has_next);
    bool Rebuild();
    // Every "N G obj" of the file in order (with rebuild also its trailers and stream
    // ends); false when memory runs out.
    bool Scan(bool rebuild, PDFScanRecord** records, int32_t* count);
    void IndexScannedObjects();
    // The object whose "num gen obj" stands at offset; false when it does not.
    bool FetchAt(int32_t num, int32_t gen, long offset, PDFObject* to);
    long ScannedOffset(int32_t num, int32_t gen);
    bool AddStreamEnd(long position);
    void TakeTrailer(PDFObject* dict);
    bool ReadObjectStream(int32_t num);
    void KeepObjectStream(PDFObjectStream* os);
    void DropObjectStreams();

    PDFBaseStream* base_ = nullptr;
    long start_ = 0;
    PDFXRefEntry* entries_ = nullptr;
    int32_t size_ = 0;
    bool ok_ = true;
    int error_ = 0;
    PDFObject trailer_;
    int32_t root_num_ = -1;
    int32_t root_gen_ = -1;
    long* stream_ends_ = nullptr;
    int32_t stream_end_count_ = 0;
    int32_t stream_end_capacity_ = 0;
    PDFObjectStream* object_stream_ = nullptr;
    PDFObjectStream* kept_streams_ = nullptr;   // earlier ones, most recent first
    long kept_bytes_ = 0;
    int32_t object_stream_parses_ = 0;
    int32_t reading_object_stream_ = 0;
    int nesting_ = 0;
    long file_size_ = 0;
    long startxref_ = 0;
    PDFScanRecord* scanned_ = nullptr;   // a scan made when an offset failed
    int32_t scanned_count_ = 0;
    bool scanned_done_ = false;
    long* visited_ = nullptr;   // section offsets already read through Prev
    int32_t visited_count_ = 0;

    bool encrypted_ = false;
    uint8_t file_key_[16] = {};
    int key_length_ = 0;
    int version_ = 0;
    int revision_ = 0;
    int algorithm_ = 0;
    bool encrypt_metadata_ = true;
    int32_t encrypt_num_ = -1;
};

class PDFTokenizer {
public:
    // Over one stream, which the tokenizer takes over (reset here).
    PDFTokenizer(PDFXRef* xref, PDFStream* stream);
    // Over a stream object or an array of stream objects (shared).
    PDFTokenizer(PDFXRef* xref, PDFObject* streams);
    PDFTokenizer(const PDFTokenizer&) = delete;
    PDFTokenizer& operator=(const PDFTokenizer&) = delete;
    ~PDFTokenizer();

    PDFObject* NextToken(PDFObject* to, int32_t object_num);
    int NextChar();
    int PeekChar();
    void SkipToNextLine();
    long Tell();
    PDFStream* Stream() { return stream_; }

private:
    int Look(bool advance);
    bool NextStream();
    PDFObject* LiteralString(PDFObject* to, int32_t object_num);
    PDFObject* HexString(PDFObject* to);
    PDFObject* Name(PDFObject* to);
    PDFObject* Number(PDFObject* to, int first);

    PDFObject streams_;
    PDFObject current_;   // the array element being read
    bool single_ = false;
    PDFStream* stream_ = nullptr;
    int32_t index_ = 0;
    int look_ = -3;
    char token_[128];
    PDFXRef* xref_;
};

class PDFObjectParser {
public:
    // Takes over the tokenizer (allocated with PDFNew).
    PDFObjectParser(PDFXRef* xref, PDFTokenizer* tokenizer, bool allow_streams);
    PDFObjectParser(const PDFObjectParser&) = delete;
    PDFObjectParser& operator=(const PDFObjectParser&) = delete;
    ~PDFObjectParser();

    PDFObject* NextObject(PDFObject* to, const uint8_t* key = nullptr, int algorithm = 0, int key_length = 0,
                          int32_t num = 0, int32_t gen = 0);
    PDFTokenizer* Tokenizer() { return tokenizer_; }

private:
    PDFObject* Parse(PDFObject* to, const uint8_t* key, int algorithm, int key_length, int32_t num, int32_t gen,
                     int depth);
    void Shift(int32_t num);
    PDFStream* MakeStream(PDFObject* dict, const uint8_t* key, int algorithm, int key_length, int32_t num,
                          int32_t gen);

    PDFXRef* xref_;
    PDFTokenizer* tokenizer_;
    PDFObject look1_;
    PDFObject look2_;
    bool allow_streams_;
    int inline_state_ = 0;
};
