// Test-side PDF fixtures: files written object by object with their offsets, incremental
// updates (classic or hybrid with an XRefStm section), and the encoders of the filter
// tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pdffix {

// A file of objects 1..n (bodies without "N 0 obj"/"endobj") and a classic table; the
// trailer gets /Size and /Root 1 0 R plus extra.
std::string Classic(const std::vector<std::string>& objects, const std::string& extra = "");
// A file whose only section is a cross-reference stream with these W and entries
// ({type, field 2, field 3}); objects as for Classic.
struct Entry {
    int type;
    long f2;
    long f3;
};
std::string WithXRefStream(const std::vector<std::string>& objects, const std::string& w,
                           const std::vector<Entry>& entries, const std::string& extra = "");
// The offset of "N 0 obj" in a file.
long OffsetOf(const std::string& pdf, int num);
// An incremental update: the objects replace or add numbers; a classic section whose
// trailer points back to the file's last section.
std::string AppendClassic(const std::string& pdf, const std::map<int, std::string>& objects);
// A hybrid update: plain objects in a classic section, compressed ones in an object
// stream listed by a cross-reference stream that the trailer's XRefStm names.
std::string AppendHybrid(const std::string& pdf, const std::map<int, std::string>& plain,
                         const std::map<int, std::string>& compressed);
// A stream object body.
std::string Stream(const std::string& dict_entries, const std::string& data);

// Encoders.
std::string Hex(const std::string& data);
std::string Zlib(const std::string& data);
// PNG filter type for every row (0..4), rows of columns x colours bytes.
std::string PngPredict(const std::string& data, int columns, int colours, int type);
std::string TiffPredict(const std::string& data, int columns, int colours);
std::string Lzw(const std::string& data, int early_change);
std::string RunLength(const std::string& data);
// Python's base64.a85encode (without adornment) plus "~>".
std::string A85(const std::string& data);

std::string Pattern(int n, int seed);

}  // namespace pdffix
