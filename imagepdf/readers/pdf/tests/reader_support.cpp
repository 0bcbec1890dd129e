// Shared by the reader's tests (see reader_support.h).
#include "reader_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pdftest {

// The stream is given a pointer into bytes_, the holder's own copy, so the argument may be a
// temporary.
Document::Document(const std::string& bytes) : bytes_(bytes) {
    base_ = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(bytes_.data()), 0,
                                    static_cast<long>(bytes_.size()), nullptr);
    xref_ = PDFNew<PDFXRef>(base_);
}

// The table goes first, while the stream it was built on is still held; the holder's own reference
// to that stream is given up last.
Document::~Document() {
    PDFDelete(xref_);
    PDFStreamRelease(base_);
}

// The caller keeps its reference to s. c is an int so that byte 0xFF arrives as 255 and stays
// distinct from the negative end mark.
std::string ReadAll(PDFStream* s) {
    std::string out;
    s->Reset();
    int c;
    while ((c = s->NextByte()) >= 0) out += static_cast<char>(c);
    s->Close();
    return out;
}

std::string StreamData(PDFXRef* xref, int num) {
    PDFObject o;
    xref->Fetch(num, 0, &o);
    std::string out = o.IsStream() ? ReadAll(o.GetStream()) : "<none>";
    o.Free();
    return out;
}

std::string Decode(const std::string& dict_entries, const std::string& data) {
    std::string pdf = "<< " + dict_entries + " >>";
    PDFMemoryStream dict_source(reinterpret_cast<const uint8_t*>(pdf.data()), 0, static_cast<long>(pdf.size()), nullptr);
    dict_source.refs_ = 2;   // lives on this frame; the tokenizer only borrows it
    auto* tokenizer = PDFNew<PDFTokenizer>(nullptr, &dict_source);
    PDFObjectParser parser(nullptr, tokenizer, false);
    PDFObject dict;
    parser.NextObject(&dict);
    auto* base = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(data.data()), 0,
                                         static_cast<long>(data.size()), &dict);
    // base is handed over to the chain, so only the chain is released below.
    PDFStream* chain = PDFMakeFilters(base, base->Dict());
    std::string out = ReadAll(chain);
    PDFStreamRelease(chain);
    return out;
}

// The one strip of a TIFF file, found through tiffdump's StripOffsets and StripByteCounts.
std::string TiffStrip(const std::string& tiff) {
    std::string listing = Shell("tiffdump " + tiff);
    // Reads the number after the first '<' that follows the tag: "1<8>" gives 8. A missing tag
    // gives -1, which the range check below turns into "".
    auto value = [&](const char* tag) {
        size_t p = listing.find(tag);
        if (p == std::string::npos) return -1L;
        p = listing.find('<', p);
        return atol(listing.c_str() + p + 1);
    };
    long offset = value("StripOffsets"), count = value("StripByteCounts");
    std::string bytes = ReadText(tiff);
    if (offset < 0 || count < 0 || offset + count > static_cast<long>(bytes.size())) return "";
    return bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
}

// Returns standard output only and drops the exit status, so a failed start looks like a command
// that printed nothing. Appending by length keeps zero bytes in binary output.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// A file that cannot be opened reads as "".
std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string CompareWithQpdf(const std::string& dir, const std::string& pdf, const std::string& password) {
    const char* dump = getenv("PDF_DUMP");
    const char* src = getenv("SOURCE_DIR");
    std::string pw = password.empty() ? "" : " --password=" + password;
    // Emptied for each run, so DumpedStream cannot pick up a stream left by an earlier file.
    Shell("rm -rf " + dir + "/dump && mkdir -p " + dir + "/dump");
    std::string ours = dir + "/ours.json", theirs = dir + "/qpdf.json";
    int a = system((std::string(dump) + pw + " " + pdf + " " + dir + "/dump > " + ours + " 2>/dev/null").c_str());
    int b = system(("qpdf --json=2 --json-key=qpdf" + pw + " " + pdf + " > " + theirs + " 2>/dev/null").c_str());
    // qpdf exits 3 after warnings about a damaged file, which it still reads.
    if (a != 0) return "pdf_dump failed on " + pdf;
    // system() returns a wait status, so the exit code has to be extracted before comparing it
    // with 3.
    if (WEXITSTATUS(b) != 0 && WEXITSTATUS(b) != 3) return "qpdf failed on " + pdf;
    return Shell("/usr/bin/python3 " + std::string(src) + "/imagepdf/readers/pdf/tests/compare_qpdf_json.py " + ours +
                 " " + theirs);
}

// Reads what the last CompareWithQpdf run in the same dir left behind, so that call must come
// first.
std::string DumpedStream(const std::string& dir, int num) {
    return ReadText(dir + "/dump/" + std::to_string(num) + "_0.bin");
}

// The specialized level leaves lossy data such as JPEG undecoded.
std::string QpdfStream(const std::string& pdf, int num, const std::string& password) {
    std::string pw = password.empty() ? "" : " --password=" + password;
    return Shell("qpdf" + pw + " --show-object=" + std::to_string(num) +
                 " --filtered-stream-data --decode-level=specialized " + pdf + " 2>/dev/null");
}

}  // namespace pdftest
