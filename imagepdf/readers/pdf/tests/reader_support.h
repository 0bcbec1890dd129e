// Shared by the reader's tests: a document opened in memory, whole decoded streams, and
// the runs of pdf_dump and qpdf that the comparisons rest on.
#pragma once

#include "image_support.h"

#include <pdfreader/pdf_xref.h>

#include <string>
#include <vector>

namespace pdftest {

// A table over a copy of the bytes; both go with the holder.
class Document {
public:
    explicit Document(const std::string& bytes);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    PDFXRef* operator->() { return xref_; }
    PDFXRef* xref() { return xref_; }

private:
    std::string bytes_;
    PDFMemoryStream* base_ = nullptr;
    PDFXRef* xref_ = nullptr;
};

// Every byte of a stream from its reset to its end.
std::string ReadAll(PDFStream* s);
// The decoded bytes of stream object num; "<none>" when it is not a stream.
std::string StreamData(PDFXRef* xref, int num);
// A stream over bytes with a filter chain from dictionary entries ("/Filter /AHx ...").
std::string Decode(const std::string& dict_entries, const std::string& data);

std::string Shell(const std::string& command);
// The one strip of a TIFF file, found through tiffdump; "" when it cannot be found.
std::string TiffStrip(const std::string& tiff);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
// pdf_dump's JSON against qpdf's for a file: "" when they agree, else the differences.
std::string CompareWithQpdf(const std::string& dir, const std::string& pdf, const std::string& password = "");
// Decoded stream bytes as pdf_dump writes them (in dir/dump) and as qpdf gives them.
std::string DumpedStream(const std::string& dir, int num);
std::string QpdfStream(const std::string& pdf, int num, const std::string& password = "");

}  // namespace pdftest
