// The PDF writer (see pdf_writer.h): object numbering, page objects, JPEG image
// XObjects, Flate-compressed content streams, and the serialisation of objects, the
// cross-reference table and the trailer.
#include "pdf4/pdf_writer.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_image.h>

#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <cstdarg>
#include <cstring>
#include <initializer_list>

namespace {

// Size in bytes of the one output buffer that FinishPage and AddRawImage compress into. A content
// stream or raw image whose compressed form needs more than this is refused with an error, not
// split.
constexpr int kCompressSize = 300000;

// Records the failure in KlLastError, calls KlErrorHook and hands back the code, so that a caller
// can report and leave with a single return statement.
int OutOfMemory() {
    KlLastError = -1;
    KlErrorHook();
    return kPDFNoMemory;
}

// Adds key -> value to a dictionary object; the dictionary owns both from then on.
void Put(PDFObject* dict, const char* key, PDFObject* value) {
    char* k = PDFCopyString(key);
    if (!k) {
        value->Free();
        return;
    }
    dict->DictAdd(k, value);
}
void PutName(PDFObject* dict, const char* key, const char* name) {
    PDFObject o;
    Put(dict, key, o.InitName(name));
}
void PutInt(PDFObject* dict, const char* key, int32_t v) {
    PDFObject o;
    Put(dict, key, o.InitInt(v));
}
void PutReal(PDFObject* dict, const char* key, double v) {
    PDFObject o;
    Put(dict, key, o.InitReal(v));
}
// The generation is fixed at 0, which matches the "n 0 obj" headers that WritePlain and
// WriteStream emit.
void PutRef(PDFObject* dict, const char* key, int32_t num) {
    PDFObject o;
    Put(dict, key, o.InitRef(num, 0));
}

// PDFMalloc gives raw memory with no constructor run, so InitNone must set a defined kind before
// any other call. Such an object is released in two steps: Free for its contents, then PDFFree for
// the block.
PDFObject* NewHeapObject() {
    auto* o = static_cast<PDFObject*>(PDFMalloc(sizeof(PDFObject)));
    if (o) o->InitNone();
    return o;
}

// The name bytes of the writer: outside "!".."~" and the delimiters as #xx.
void WriteName(PDFOutputStream* out, const char* name) {
    // Strings that live in frames sit in frame holders: an allocation that fails is the
    // engine's fatal error, a long jump out of here.
    KlFrameObject<PDFString> raw;
    raw.Make(name);
    // EncodeName returns a separate string that this function owns, so raw can be destroyed before
    // the result is written. If encoding yields nothing, the caller's slash is left with an empty
    // name.
    PDFString* encoded = raw->EncodeName(false);
    raw.Destroy();
    if (!encoded) return;
    out->write(encoded->Text(), encoded->Length());
    PDFDelete(encoded);
}

}  // namespace

// ---- PDFOutputStream ----

PDFOutputStream::PDFOutputStream(KlFile* file, int32_t option) : file_(file), option_(option) {}
PDFOutputStream::~PDFOutputStream() {
    if (buffer_) KlHeapFree(buffer_);
}
long PDFOutputStream::getPos() { return KlFileTell(file_); }
void PDFOutputStream::put(char c) { write(&c, 1); }
// Formats into a 64-byte buffer, so one call emits at most 63 characters and anything longer is
// cut. It suits keywords, numbers and xref entries; names, real numbers and stream data go through
// write instead. The length comes from strlen, so output also stops at a NUL.
void PDFOutputStream::printf(const char* format, ...) {
    char buffer[64] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    int n = static_cast<int>(strlen(buffer));
    if (n) write(buffer, n);
}
void PDFOutputStream::write(const void* data, int length) {
    if (length <= 0) return;
    // A short write sets failed_ and nothing here clears it, so callers need not check each write.
    // PDFWriter::Close reads the flag once at the end and turns it into its result.
    if (KlFileWrite(file_, data, length) != length) failed_ = 1;
}

// ---- PDFFlateEncoder ----

int PDFFlateEncoder::encode(uint8_t* destination, int* destination_size, const uint8_t* source, int length) {
    z_stream z{};
    int r = deflateInit(&z, Z_DEFAULT_COMPRESSION);
    if (r != Z_OK) return r;
    z.next_in = const_cast<uint8_t*>(source);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = destination;
    z.avail_out = static_cast<uInt>(*destination_size);
    r = deflate(&z, Z_FINISH);
    if (r == Z_STREAM_END) {
        *destination_size = static_cast<int>(z.total_out);
        return deflateEnd(&z);
    }
    deflateEnd(&z);
    // With Z_FINISH, a result of Z_OK means that the output filled up before the stream ended.
    // Passing it on would look like success to callers that test for 0, so it becomes Z_BUF_ERROR.
    return r == Z_OK ? Z_BUF_ERROR : r;
}

// ---- PDFWriteStream ----

PDFWriteStream::PDFWriteStream(int32_t filter) : filter_(filter == kPDFFilterDCT ? kPDFFilterDCT : kPDFFilterFlate) {
    dict_.InitNewDict(nullptr);
    if (dict_.IsDict()) PutName(&dict_, "Filter", filter_ == kPDFFilterDCT ? "DCTDecode" : "FlateDecode");
}
PDFWriteStream::~PDFWriteStream() {
    dict_.Free();
    PDFFree(own_);
}
// Borrows the bytes: the destructor frees own_ but not data_, so the caller must keep them alive
// until WriteStream has run. Length is set here too, so that the dictionary matches what
// WriteStream will emit.
void PDFWriteStream::SetData(const uint8_t* data, int length) {
    data_ = data;
    length_ = length;
    if (dict_.IsDict()) {
        PDFObject o;
        dict_.DictSet("Length", o.InitInt(length));
    }
}
// Collects page operators in own_, which is separate from the data_ that WriteStream emits. The
// first block is at least 200 bytes, and later growth is to the exact size needed: with 180 bytes
// used, adding 60 reallocates to 240. On failure the old text and its size stay valid.
bool PDFWriteStream::AppendOwn(const char* text, int length) {
    int needed = own_used_ + length;
    if (!own_) {
        int capacity = needed > 200 ? needed : 200;
        own_ = static_cast<uint8_t*>(PDFMalloc(capacity));
        if (!own_) return false;
        memset(own_, 0, static_cast<size_t>(capacity));
        own_capacity_ = capacity;
    } else if (needed > own_capacity_) {
        auto* grown = static_cast<uint8_t*>(PDFRealloc(own_, needed));
        if (!grown) return false;
        own_ = grown;
        own_capacity_ = needed;
    }
    memcpy(own_ + own_used_, text, static_cast<size_t>(length));
    own_used_ = needed;
    return true;
}

// ---- PDFWriter ----

PDFWriter::~PDFWriter() {
    PDFFree(page_numbers_);
    PDFFree(written_);
    PDFFree(compress_buffer_);
    PDFFree(xref_);
    // The void pointers in objects_ have two possible types, and stream_flags_ tells which. A
    // flagged slot is a PDFWriteStream, released with PDFDelete; the rest are PDFObject blocks
    // from NewHeapObject. Both arrays must therefore outlive this loop.
    for (int k = 0; objects_ && k < capacity_; ++k) {
        if (!objects_[k]) continue;
        if (stream_flags_ && stream_flags_[k]) {
            PDFDelete(static_cast<PDFWriteStream*>(objects_[k]));
        } else {
            Object(k)->Free();
            PDFFree(objects_[k]);
        }
    }
    PDFFree(stream_flags_);
    PDFFree(objects_);
    PDFDelete(flate_);
    PDFDelete(unused_encoder_);
    // These two are still set only if Close has not run, because Close nulls both. The stream goes
    // first since it writes through file_.
    if (out_) PDFDelete(out_);
    if (file_) KlFileClose(file_);
}

// Gives the object the next number and takes ownership on success; on failure the caller still
// owns it. Numbers start at 1, as slot 0 is the free entry that heads the cross-reference table. A
// caller adding a PDFWriteStream must set stream_flags_ for last_number_ right afterwards, or it
// would be handled as a PDFObject.
int PDFWriter::AddObject(void* object) {
    int number = last_number_ + 1;
    if (number >= capacity_) {
        int grown = capacity_ + 50;
        auto* x = static_cast<PDFWriterEntry*>(PDFReallocN(xref_, grown, sizeof(PDFWriterEntry)));
        // Each successful reallocation is stored at once, because the old pointer is no longer
        // valid. If a later one fails, some arrays are longer than capacity_ says, which does no
        // harm as capacity_ is raised only when all four have grown.
        if (x) xref_ = x;
        auto* o = static_cast<void**>(PDFReallocN(objects_, grown, sizeof(void*)));
        if (o) objects_ = o;
        auto* s = static_cast<uint8_t*>(PDFRealloc(stream_flags_, grown));
        if (s) stream_flags_ = s;
        auto* w = static_cast<uint8_t*>(PDFRealloc(written_, grown));
        if (w) written_ = w;
        if (!x || !o || !s || !w) return OutOfMemory();
        memset(xref_ + capacity_, 0, sizeof(PDFWriterEntry) * 50);
        memset(objects_ + capacity_, 0, sizeof(void*) * 50);
        memset(stream_flags_ + capacity_, 0, 50);
        memset(written_ + capacity_, 0, 50);
        capacity_ = grown;
    }
    last_number_ = number;
    xref_[number] = {0, 0, 1};
    objects_[number] = object;
    return kPDFOk;
}

int PDFWriter::Begin(int pages, const PDFRectF& box, char* path) {
    // The upper limit keeps 10 * pages within an int. The lower one gives at least 10 slots,
    // enough for the catalog, page tree, Kids array, one page and the info dictionary.
    if (pages <= 0 || pages > INT32_MAX / 10) return kPDFBadArgument;
    page_count_ = pages;
    root_number_ = 1;
    root_generation_ = 0;
    capacity_ = 10 * pages;
    xref_ = static_cast<PDFWriterEntry*>(PDFMallocN(capacity_, sizeof(PDFWriterEntry)));
    objects_ = static_cast<void**>(PDFMallocN(capacity_, sizeof(void*)));
    written_ = static_cast<uint8_t*>(PDFMalloc(capacity_));
    stream_flags_ = static_cast<uint8_t*>(PDFMalloc(capacity_));
    if (!xref_ || !objects_ || !written_ || !stream_flags_) {
        // The arrays that were allocated still hold uninitialised memory. A capacity of 0 stops
        // the destructor from walking objects_ and freeing stray pointers.
        capacity_ = 0;
        return OutOfMemory();
    }
    memset(xref_, 0, sizeof(PDFWriterEntry) * static_cast<size_t>(capacity_));
    memset(objects_, 0, sizeof(void*) * static_cast<size_t>(capacity_));
    memset(written_, 0, static_cast<size_t>(capacity_));
    memset(stream_flags_, 0, static_cast<size_t>(capacity_));

    PDFObject* catalog = NewHeapObject();
    if (!catalog || !catalog->InitNewDict(nullptr)->IsDict()) {
        PDFFree(catalog);
        return OutOfMemory();
    }
    PutName(catalog, "Type", "Catalog");
    PutName(catalog, "PageLayout", "OneColumn");
    // The order of the AddObject calls in this method fixes the numbers: catalog 1, page tree root
    // 2, Kids array 3. root_number_, pages_number_ and the literal references below depend on it,
    // so inserting another object in between would break them.
    if (int r = AddObject(catalog)) return r;

    PDFObject* root = NewHeapObject();
    if (!root || !root->InitNewDict(nullptr)->IsDict()) {
        PDFFree(root);
        return OutOfMemory();
    }
    PutName(root, "Type", "Pages");
    PutInt(root, "Count", pages);
    PDFObject media;
    if (media.InitNewArray(nullptr)->IsArray()) {
        PDFObject v;
        for (float f : {box.left, box.top, box.right, box.bottom}) media.ArrayAdd(v.InitReal(f));
        Put(root, "MediaBox", &media);
    }
    if (int r = AddObject(root)) return r;

    page_numbers_ = static_cast<int32_t*>(PDFMallocN(pages, sizeof(int32_t)));
    if (!page_numbers_) return OutOfMemory();
    memset(page_numbers_, 0, sizeof(int32_t) * static_cast<size_t>(pages));
    PutRef(catalog, "Pages", 2);
    pages_number_ = 2;

    PDFObject* kids = NewHeapObject();
    if (!kids || !kids->InitNewArray(nullptr)->IsArray()) {
        PDFFree(kids);
        return OutOfMemory();
    }
    if (int r = AddObject(kids)) return r;
    // Reserves a number for each page before its dictionary exists, so that Kids can be complete
    // now and pages can be created in any order. With 3 pages they get 4, 5 and 6, and the info
    // dictionary gets 7. Until CreatePage runs, objects_ is null at these numbers, which the other
    // methods report as kPDFNoPage.
    for (int i = 0; i < pages; ++i) {
        int number = ++last_number_;
        PDFObject ref;
        kids->ArrayAdd(ref.InitRef(number, 0));
        page_numbers_[i] = number;
    }
    PutRef(root, "Kids", 3);

    size_t n = strlen(path);
    // A path ending in "XXXXXX" is a template for a temporary file, such as "outXXXXXX"; any other
    // path is opened for binary writing. Binary mode matters because the cross-reference table
    // stores byte offsets.
    file_ = n >= 6 && strcmp(path + n - 6, "XXXXXX") == 0 ? KlFileCreateTemp(path) : KlFileOpen(path, "wb");
    if (!file_) return kPDFNoFile;
    out_ = PDFNew<PDFOutputStream>(file_, 0);
    if (!out_) {
        KlFileClose(file_);
        file_ = nullptr;
        return OutOfMemory();
    }
    out_->printf("%%PDF-%.1f\r\n", static_cast<double>(version_));

    PDFObject* info = NewHeapObject();
    if (!info || !info->InitNewDict(nullptr)->IsDict()) {
        PDFFree(info);
        return OutOfMemory();
    }
    PDFString* producer = PDFNew<PDFString>("Ventora PDFViewer");
    if (producer) {
        PDFObject s;
        Put(info, "Producer", s.InitString(producer));
    }
    if (int r = AddObject(info)) return r;
    // Kept for the trailer, which names the info dictionary by number.
    info_number_ = last_number_;
    return kPDFOk;
}

int PDFWriter::CreatePage(int index) {
    if (index < 0 || index >= page_count_) return kPDFBadPage;
    int number = page_numbers_[index];
    if (objects_[number]) return kPDFBadArgument;   // each page once
    PDFObject* page = NewHeapObject();
    if (!page || !page->InitNewDict(nullptr)->IsDict()) {
        PDFFree(page);
        return OutOfMemory();
    }
    PutName(page, "Type", "Page");
    PutRef(page, "Parent", pages_number_);
    // The slot was reserved in Begin, so the page is stored directly instead of through AddObject,
    // which would assign a new number. Setting in_use here means that a page that was not created
    // stays marked free in the table.
    objects_[number] = page;
    xref_[number] = {0, 0, 1};
    return kPDFOk;
}

// Gives the page its own MediaBox, which takes precedence over the one inherited from the page
// tree root. CropBox takes the same corners cut to whole numbers, so 612.9 becomes 612.
int PDFWriter::SetPageBoxes(int index, const PDFRectF& r) {
    if (index < 0 || index >= page_count_) return kPDFBadPage;
    PDFObject* page = Object(page_numbers_[index]);
    if (!page) return kPDFNoPage;
    PDFObject media, crop, v;
    if (media.InitNewArray(nullptr)->IsArray()) {
        for (float f : {r.left, r.top, r.right, r.bottom}) media.ArrayAdd(v.InitReal(f));
        Put(page, "MediaBox", &media);
    }
    if (crop.InitNewArray(nullptr)->IsArray()) {
        for (float f : {r.left, r.top, r.right, r.bottom}) crop.ArrayAdd(v.InitInt(static_cast<int32_t>(f)));
        Put(page, "CropBox", &crop);
    }
    return kPDFOk;
}

// Wraps JPEG bytes unchanged in a DCTDecode stream. The data is borrowed, and PlaceImage writes it
// to the file before this returns successfully, so the caller may release it then. Once AddObject
// has succeeded the writer owns the image, and later errors must not delete it here.
int PDFWriter::AddJpegImage(int index, const PDFJpegInfo* info, const PDFRectF& image_box) {
    if (index < 0 || index >= page_count_) return kPDFBadPage;
    if (!info || info->width <= 0 || info->height <= 0 || !info->data) return kPDFBadArgument;
    auto* image = PDFNew<PDFWriteStream>(kPDFFilterDCT);
    if (!image || !image->dict_.IsDict()) {
        PDFDelete(image);
        return OutOfMemory();
    }
    if (AddObject(image) != kPDFOk) {
        PDFDelete(image);
        return kPDFNoMemory;
    }
    stream_flags_[last_number_] = 1;
    PDFObject* d = &image->dict_;
    PutName(d, "Type", "XObject");
    PutName(d, "Subtype", "Image");
    // Stored as a real, but the number format in WriteValue drops a needless fraction, so 1024 is
    // written as "1024".
    PutReal(d, "Width", info->width);
    PutReal(d, "Height", info->height);
    PutName(d, "ColorSpace", info->colour == 1 ? "DeviceGray" : info->colour == 2 ? "DeviceCMYK" : "DeviceRGB");
    PutInt(d, "BitsPerComponent", 8);
    image->SetData(info->data, info->length);
    return PlaceImage(index, last_number_, image_box);
}

// Registers the image in the page's resources, writes the image object at once and appends the
// operators that draw it. The page content itself stays in memory until FinishPage. The index must
// already have been checked by the caller, and image_number must be a PDFWriteStream.
int PDFWriter::PlaceImage(int index, int image_number, const PDFRectF& q) {
    PDFObject* page = Object(page_numbers_[index]);
    if (!page) return kPDFNoPage;
    PDFObject resources, xobjects, o;
    page->DictLookupNF("Resources", &resources);
    if (!resources.IsDict()) {
        resources.Free();
        if (!resources.InitNewDict(nullptr)->IsDict()) return OutOfMemory();
        // The page receives o while this method goes on filling resources, so the code relies on
        // Copy sharing the dictionary rather than duplicating its entries. The XObject dictionary
        // below works the same way.
        resources.Copy(&o);
        Put(page, "Resources", &o);
    }
    resources.DictLookupNF("XObject", &xobjects);
    if (!xobjects.IsDict()) {
        xobjects.Free();
        if (!xobjects.InitNewDict(nullptr)->IsDict()) {
            resources.Free();
            return OutOfMemory();
        }
        xobjects.Copy(&o);
        Put(&resources, "XObject", &o);
    }
    KlFrameObject<PDFString> name;
    name.Make();
    // The counter belongs to the writer, not the page, so names do not repeat across pages. If
    // image_names_ is 4, this image becomes FXX5.
    name->Format("FXX{0:d}", ++image_names_);
    PutRef(&xobjects, name->Text(), image_number);
    xobjects.Free();
    resources.Free();

    // Writing now, not in Close, is what lets image data be borrowed: the JPEG may be freed
    // afterwards and compress_buffer_ reused. The written_ mark keeps Close from emitting the
    // object again.
    xref_[image_number].offset = static_cast<int32_t>(
        WriteStream(image_number, *static_cast<PDFWriteStream*>(objects_[image_number])));
    written_[image_number] = 1;

    PDFWriteStream* content;
    PDFObject contents;
    // The lookup does not follow references, so an existing content stream shows up as a reference
    // whose number leads to the stream in objects_. A second image on the page thus appends to the
    // same stream.
    page->DictLookupNF("Contents", &contents);
    if (contents.IsRef()) {
        int number = contents.GetRefNum();
        if (number <= 0 || number > last_number_ || !stream_flags_[number]) {
            name.Destroy();
            return kPDFBadArgument;
        }
        content = static_cast<PDFWriteStream*>(objects_[number]);
    } else {
        contents.Free();
        content = PDFNew<PDFWriteStream>(kPDFFilterFlate);
        // AddObject may move the objects_ array, but page stays valid because it points to the
        // heap object and not into the array.
        if (!content || AddObject(content) != kPDFOk) {
            PDFDelete(content);
            name.Destroy();
            return OutOfMemory();
        }
        stream_flags_[last_number_] = 1;
        PutRef(page, "Contents", last_number_);
    }
    KlFrameObject<PDFString> ops;
    ops.Make();
    ops->Append("q ");
    // An image is painted into the unit square, so the matrix scales it to the box and moves it
    // into place. For left 10, top 20, right 210, bottom 120 and name FXX5 the text is "q 200 0 0
    // 100 10 20 cm /FXX5 Do Q ". The q and Q pair restores the matrix, so the next image does not
    // inherit this one.
    ops->Format("{0:d} {1:d} {2:d} {3:d} {4:d} {5:d} cm ", static_cast<int32_t>(q.right - q.left), 0, 0,
                static_cast<int32_t>(q.bottom - q.top), static_cast<int32_t>(q.left), static_cast<int32_t>(q.top));
    ops->Append("/");
    ops->Append(*name);
    ops->Append(" Do Q ");
    bool kept = content->AppendOwn(ops->Text(), ops->Length());
    ops.Destroy();
    name.Destroy();
    return kept ? kPDFOk : kPDFNoMemory;
}

// Compresses the page's collected operators and writes them. Call it after the last image of the
// page, since text appended later would not reach the file. WriteStream emits data_, so this is
// the step that carries own_ into the output. The page dictionary is left for Close.
int PDFWriter::FinishPage(int index) {
    if (index < 0 || index >= page_count_) return kPDFBadPage;
    PDFObject* page = Object(page_numbers_[index]);
    if (!page) return kPDFNoPage;
    PDFObject contents;
    page->DictLookupNF("Contents", &contents);
    // A page with no content stream is valid and blank, so there is nothing to write.
    if (contents.IsNull()) return kPDFOk;
    int number = contents.IsRef() ? contents.GetRefNum() : 0;
    contents.Free();
    if (number <= 0 || number > last_number_ || !objects_[number] || !stream_flags_[number]) return kPDFBadArgument;
    auto* content = static_cast<PDFWriteStream*>(objects_[number]);
    if (!flate_) flate_ = PDFNew<PDFFlateEncoder>();
    if (!flate_) return OutOfMemory();
    if (!compress_buffer_) {
        compress_buffer_ = static_cast<uint8_t*>(PDFMalloc(kCompressSize));
        if (!compress_buffer_) return OutOfMemory();
        compress_size_ = kCompressSize;
    }
    memset(compress_buffer_, 0, static_cast<size_t>(compress_size_));
    int size = compress_size_;
    if (flate_->encode(compress_buffer_, &size, content->own_, content->own_used_) != 0) return kPDFCompressFailed;
    // The stream now points into the shared buffer, so it has to be written before the next encode
    // overwrites those bytes.
    content->SetData(compress_buffer_, size);
    xref_[number].offset = static_cast<int32_t>(WriteStream(number, *content));
    written_[number] = 1;
    return kPDFOk;
}

int PDFWriter::AddRawImage(int index, const PDFRawImage* raw, const PDFRectF& image_box) {
    if (index < 0 || index >= page_count_) return kPDFBadPage;
    if (!raw || !raw->pixels || raw->width <= 0 || raw->height <= 0 || raw->components <= 0) return kPDFBadArgument;
    // The product is formed in 64 bits so that a large image is recognised instead of wrapping:
    // 30000 x 30000 with 3 components is 2,700,000,000 bytes, above INT32_MAX, and is refused.
    int64_t bytes = static_cast<int64_t>(raw->width) * raw->components * raw->height;
    if (bytes > INT32_MAX) return kPDFBadArgument;
    if (!flate_) flate_ = PDFNew<PDFFlateEncoder>();
    if (!compress_buffer_) {
        compress_buffer_ = static_cast<uint8_t*>(PDFMalloc(kCompressSize));
        compress_size_ = compress_buffer_ ? kCompressSize : 0;
    }
    if (!flate_ || !compress_buffer_) return OutOfMemory();
    memset(compress_buffer_, 0, static_cast<size_t>(compress_size_));
    int size = compress_size_;
    // Compression comes before the image object is created, so a failure here uses up no object
    // number.
    if (flate_->encode(compress_buffer_, &size, raw->pixels, static_cast<int>(bytes)) != 0) return kPDFNoMemory;
    auto* image = PDFNew<PDFWriteStream>(kPDFFilterFlate);
    if (!image || !image->dict_.IsDict() || AddObject(image) != kPDFOk) {
        PDFDelete(image);
        return OutOfMemory();
    }
    stream_flags_[last_number_] = 1;
    PDFObject* d = &image->dict_;
    PutName(d, "Type", "XObject");
    PutName(d, "Subtype", "Image");
    PutReal(d, "Width", raw->width);
    PutReal(d, "Height", raw->height);
    PutName(d, "ColorSpace", "DeviceRGB");
    PutInt(d, "BitsPerComponent", 8);
    image->SetData(compress_buffer_, size);
    return PlaceImage(index, last_number_, image_box);
}

namespace {

// base must remain the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
// that pointer to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default ends the process. Jumping back to
// ReadJpegHeader turns a damaged file into an ordinary error code.
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// The header fields the writer needs, or an error code.
int ReadJpegHeader(const uint8_t* data, int length, PDFJpegInfo* info) {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = JpegErrorExit;
    error.base.emit_message = JpegQuiet;
    // The jump target is set before the first libjpeg call that can fail. As cinfo starts zeroed,
    // jpeg_destroy_decompress can also cope with a failure inside jpeg_create_decompress, when no
    // memory manager exists yet.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return kPDFBadArgument;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    int space = cinfo.jpeg_color_space;
    *info = {static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height), cinfo.num_components,
             0, data, length};
    jpeg_destroy_decompress(&cinfo);
    if (space == JCS_UNKNOWN) return kPDFBadArgument;
    if (space > 5) return kPDFNotJpeg;
    info->colour = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 2 : 0;
    return kPDFOk;
}

}  // namespace

// Recognises data by its leading bytes: 1 for JPEG, 0 for a bitmap starting with "BM", and
// INT32_MAX for anything else, including null or fewer than 6 bytes. Zero is a real type here, so
// the result must not be tested as a boolean.
int PDFDataType(const uint8_t* data, int length) {
    if (!data || length <= 5) return INT32_MAX;
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return 1;
    if (data[0] == 'B' && data[1] == 'M') return 0;
    return INT32_MAX;
}

// Takes the size and colour from the JPEG header, then follows the AddJpegImage path. The page
// must already have been made with CreatePage, and the bytes are stored without being decoded.
int PDFWriter::AddJpegData(int index, const uint8_t* data, int length, const PDFRectF& image_box) {
    if (index < 0 || index >= page_count_) return kPDFBadPage;
    if (!data || length <= 0) return kPDFBadArgument;
    if (PDFDataType(data, length) != 1) return kPDFNotJpeg;
    PDFJpegInfo info;
    if (int r = ReadJpegHeader(data, length, &info)) return r;
    return AddJpegImage(index, &info, image_box);
}

// Returns the object number of the new font, or 0 on failure, which cannot clash because numbering
// starts at 1. The font is not attached to any page here.
int PDFWriter::NewFont() {
    PDFObject* font = NewHeapObject();
    if (!font || !font->InitNewDict(nullptr)->IsDict()) {
        PDFFree(font);
        OutOfMemory();
        return 0;
    }
    PutName(font, "Type", "Font");
    PutName(font, "Subtype", "Type1");
    PutName(font, "BaseFont", "Helvetica");
    PutName(font, "Encoding", "WinAnsiEncoding");
    if (AddObject(font) != kPDFOk) {
        font->Free();
        PDFFree(font);
        return 0;
    }
    ++fonts_;
    return last_number_;
}

// Writes a value recursively. References are written as "n g R" and not followed, so the loop
// between a page's Parent and the tree's Kids does not cause endless recursion. The space after
// numbers and names separates neighbours, as in "[0 0 612 792 ]".
void PDFWriter::WriteValue(const PDFObject& v) {
    switch (v.kind) {
    case kPDFBool: out_->printf(v.boolean ? "true " : "false "); break;
    case kPDFInt: out_->printf("%i ", v.integer); break;
    case kPDFReal: {
        KlFrameObject<PDFString> s;
        s.Make();
        // Ten significant digits without an exponent for ordinary page sizes. A box edge of 595.28
        // held as a float is written as 595.2800293, the nearest value a float can hold.
        s->Format("{0:.10g}", v.real);
        out_->write(s->Text(), s->Length());
        s.Destroy();
        out_->put(' ');
        break;
    }
    case kPDFString: {
        out_->put('(');
        for (int i = 0; i < v.string->Length(); ++i) {
            char c = v.string->At(i);
            // Parentheses delimit the string and the backslash starts an escape, so these three
            // get a backslash in front: a(b becomes a\(b.
            if (c == '(' || c == ')' || c == '\\') out_->put('\\');
            if (c) out_->put(c);
        }
        out_->printf(") ");
        break;
    }
    case kPDFName:
        out_->put('/');
        WriteName(out_, v.name);
        out_->put(' ');
        break;
    case kPDFNull: out_->printf("null"); break;
    case kPDFArray:
        out_->put('[');
        for (int i = 0; i < v.array->count_; ++i) WriteValue(v.array->elements_[i]);
        out_->put(']');
        break;
    case kPDFDict:
        out_->printf("<<");
        for (int i = 0; i < v.dict->count_; ++i) {
            out_->put('/');
            WriteName(out_, v.dict->entries_[i].key);
            out_->put(' ');
            WriteValue(v.dict->entries_[i].value);
        }
        out_->printf(">>");
        break;
    case kPDFRef: out_->printf("%i %i R ", v.ref.num, v.ref.gen); break;
    case kPDFCmd: out_->printf("cmd\r\n"); break;
    case kPDFError: out_->printf("error\r\n"); break;
    case kPDFEOF: out_->printf("eof\r\n"); break;
    default: out_->printf("none\r\n"); break;
    }
}

long PDFWriter::WritePlain(int number, const PDFObject& value) {
    // The offset is taken before the header is written, since the cross-reference entry must point
    // at the object number. The caller stores the returned value in xref_.
    long start = out_->getPos();
    out_->printf("%i %i obj\n", number, 0);
    WriteValue(value);
    out_->printf("\nendobj\r\n");
    return start;
}

// SetData must have run first, so that Length in the dictionary equals length_. The line break
// before "endstream" is not counted in Length.
long PDFWriter::WriteStream(int number, const PDFWriteStream& stream) {
    long start = out_->getPos();
    out_->printf("%i %i obj\r\n", number, 0);
    WriteValue(stream.dict_);
    out_->printf("stream\r\n");
    out_->write(stream.data_, stream.length_);
    out_->printf("\r\nendstream\r\n");
    out_->printf("endobj\r\n");
    return start;
}

void PDFWriter::WriteXRefAndTrailer(long startxref) {
    out_->printf("xref\r\n");
    // Close has already cut capacity_ to the last number plus one. For one page with one image,
    // objects 1 to 7 exist, so this prints "0 8" and the trailer's Size is 8 as well.
    out_->printf("%i %i\r\n", 0, capacity_);
    out_->printf("%010i %05i %c\r\n", 0, 65535, 'f');
    for (int k = 1; k < capacity_; ++k) {
        int generation = xref_[k].generation > 65535 ? 65535 : xref_[k].generation;
        // Each entry must be exactly 20 bytes, because readers find entry k by multiplication: 10
        // digits, a space, 5 digits, a space, one letter and CR LF. The clamp above keeps the
        // generation within its 5 digits.
        out_->printf("%010i %05i %c\r\n", xref_[k].offset, generation, xref_[k].in_use ? 'n' : 'f');
    }
    PDFObject trailer;
    if (trailer.InitNewDict(nullptr)->IsDict()) {
        PutInt(&trailer, "Size", capacity_);
        PDFObject r;
        Put(&trailer, "Root", r.InitRef(root_number_, root_generation_));
        PutRef(&trailer, "Info", info_number_);
    }
    out_->printf("trailer\r\n");
    WriteValue(trailer);
    trailer.Free();
    out_->printf("\r\nstartxref\r\n");
    out_->printf("%i\r\n", static_cast<int>(startxref));
    out_->printf("%%%%EOF\r\n");
}

// Writes whatever is still pending, then the table and trailer, and closes the file. With complete
// set to 0 the file is closed without them and is not a usable PDF. A second call returns false
// because out_ is gone.
bool PDFWriter::Close(int complete) {
    finished_ = 1;
    if (!out_) return false;
    // Shrinks the count from allocated slots to used ones, so the table has no unused tail. The
    // destructor still reaches every object, as none has a higher number.
    capacity_ = last_number_ + 1;
    if (complete) {
        for (int k = root_number_; k < capacity_; ++k) {
            // Images and finished page contents are already in the file with their offsets
            // recorded. What remains is mainly dictionaries, held back so that entries could be
            // added until now.
            if (!objects_[k] || written_[k]) continue;
            long start = stream_flags_[k] ? WriteStream(k, *static_cast<PDFWriteStream*>(objects_[k]))
                                          : WritePlain(k, *Object(k));
            xref_[k].offset = static_cast<int32_t>(start);
            xref_[k].generation = 0;
            written_[k] = 1;
        }
        // The position is read before the call writes anything, so it is the offset of the "xref"
        // keyword that startxref must give.
        WriteXRefAndTrailer(out_->getPos());
    }
    // The failure flag lives in out_, so it is read before the stream is deleted. An error from
    // closing the file also counts, since buffered data may fail to reach the disk at that point.
    bool ok = !out_->failed();
    PDFDelete(out_);
    out_ = nullptr;
    if (KlFileClose(file_) != 0) ok = false;
    file_ = nullptr;
    return ok;
}

// ---- PDFExport ----

PDFExport::~PDFExport() { PDFDelete(writer_); }

int PDFExport::Open(char* path, const int32_t* rect, int pages) {
    if (!rect) return 0;
    // Opening again drops an earlier export that was not closed. writer_ is cleared before the
    // allocation so that an early return does not leave it pointing at freed memory.
    PDFDelete(writer_);
    writer_ = nullptr;
    auto* writer = PDFNew<PDFWriter>();
    if (!writer) return 0;
    PDFRectF box{static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
                 static_cast<float>(rect[3])};
    // The writer is kept only if Begin succeeded. Otherwise writer_ stays null, and AddImagePage
    // and Close then return false.
    if (writer->Begin(pages, box, path) != kPDFOk) PDFDelete(writer);
    else writer_ = writer;
    return 1;
}

// Builds one complete page: encode to JPEG, create the page, set its boxes, place the image and
// finish the content. Pages are numbered from 1 here and from 0 in PDFWriter; numbers out of range
// are refused by CreatePage. Without image_rect the image fills the page.
bool PDFExport::AddImagePage(int page, const int32_t* page_rect, KlImage* image, const int32_t* image_rect) {
    if (!writer_ || !image || !image->bitmap || page == 0 || !page_rect) return false;
    int length = 0;
    uint8_t* jpeg = image->EncodeToMemory(kKlTypeJpeg, &length);
    if (!jpeg) return false;
    PDFJpegInfo info{image->bitmap->width, image->bitmap->height, 3, 0, jpeg, length};
    auto rect = [](const int32_t* r) {
        return PDFRectF{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                        static_cast<float>(r[3])};
    };
    PDFRectF page_box = rect(page_rect);
    PDFRectF image_box = image_rect ? rect(image_rect) : page_box;
    int index = page - 1;
    int r = writer_->CreatePage(index);
    if (r == kPDFOk) {
        writer_->SetPageBoxes(index, page_box);
        r = writer_->AddJpegImage(index, &info, image_box);
    }
    if (r == kPDFOk) r = writer_->FinishPage(index);
    // The encoded bytes were allocated for this call and are freed on success and failure alike.
    // On success the image is already in the file, so the writer does not need them again.
    KlHeapFree(jpeg);
    return r == kPDFOk;
}

bool PDFExport::Close(int complete) {
    if (!writer_) return false;
    bool ok = writer_->Close(complete);
    PDFDelete(writer_);
    writer_ = nullptr;
    return ok;
}
