// Test-side PDF fixtures (see pdf_fixture.h).
#include "pdf_fixture.h"

#include <platform/test_support.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace pdffix {

namespace {

// Builds a classic xref section from (object number, offset) pairs. The pairs must arrive in
// ascending number order, because runs are found by comparing neighbours: numbers 0, 1, 2, 5 give
// the subsections "0 3" and "5 1".
std::string Table(const std::vector<std::pair<int, long>>& entries) {
    // Runs of consecutive numbers become subsections.
    std::string out = "xref\n";
    size_t i = 0;
    while (i < entries.size()) {
        size_t j = i + 1;
        while (j < entries.size() && entries[j].first == entries[j - 1].first + 1) ++j;
        out += std::to_string(entries[i].first) + " " + std::to_string(j - i) + "\n";
        for (size_t k = i; k < j; ++k) {
            char line[32];
            // A negative offset marks a free entry, as Classic does for object 0. Both formats
            // come to exactly 20 bytes including the space before the newline, which readers rely
            // on to index into a subsection.
            if (entries[k].second < 0) snprintf(line, sizeof(line), "%010d 65535 f \n", 0);
            else snprintf(line, sizeof(line), "%010ld 00000 n \n", entries[k].second);
            out += line;
        }
        i = j;
    }
    return out;
}

// Searches from the end so that, after appended updates, the newest section is found. The 9 skips
// the keyword itself, and atol skips the line break before the number. Returns -1 if the keyword
// is absent.
long LastStartXref(const std::string& pdf) {
    size_t p = pdf.rfind("startxref");
    return p == std::string::npos ? -1 : atol(pdf.c_str() + p + 9);
}

// Scans the text rather than parsing it, so the dictionary of a cross-reference stream counts as
// well as a classic trailer. Returns 0 when nothing matches.
int SizeOf(const std::string& pdf) {
    // The largest /Size of the file's trailers.
    int size = 0;
    size_t p = 0;
    while ((p = pdf.find("/Size ", p)) != std::string::npos) {
        int s = atoi(pdf.c_str() + p + 6);
        if (s > size) size = s;
        p += 6;
    }
    return size;
}

}  // namespace

// Numbers the bodies from 1 in vector order, so objects[0] has to be the catalog that /Root 1 0 R
// points to.
std::string Classic(const std::vector<std::string>& objects, const std::string& extra) {
    std::string pdf = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::pair<int, long>> entries{{0, -1}};
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset must be taken before the object is appended, as it has to point at the first
        // digit of "N 0 obj".
        entries.push_back({static_cast<int>(i + 1), static_cast<long>(pdf.size())});
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    long xref = static_cast<long>(pdf.size());
    pdf += Table(entries);
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + extra + " >>\n";
    pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Takes the cross-reference entries from the caller instead of deriving them from the objects, so
// a test controls every field. There is no /Index unless extra supplies one, so entries then
// describe objects 0, 1, 2 and so on, and /Size is their count.
std::string WithXRefStream(const std::vector<std::string>& objects, const std::string& w,
                           const std::vector<Entry>& entries, const std::string& extra) {
    std::string pdf = "%PDF-1.5\n";
    for (size_t i = 0; i < objects.size(); ++i) pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    int widths[3];
    // w must have the exact form "[a b c]", since it is both parsed here and copied verbatim into
    // /W.
    sscanf(w.c_str(), "[%d %d %d]", &widths[0], &widths[1], &widths[2]);
    std::string data;
    // Fields are packed high byte first in the given widths: 300 in a width of 2 becomes the bytes
    // 1 and 44. A width of 0 writes nothing for that field.
    for (const Entry& e : entries) {
        long fields[3] = {e.type, e.f2, e.f3};
        for (int f = 0; f < 3; ++f)
            for (int b = widths[f] - 1; b >= 0; --b) data += static_cast<char>((fields[f] >> (8 * b)) & 255);
    }
    long xref = static_cast<long>(pdf.size());
    int num = static_cast<int>(objects.size()) + 1;
    pdf += std::to_string(num) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(entries.size()) + " /W " + w +
           " /Root 1 0 R " + extra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream\nendobj\n";
    pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Returns the first definition in the file, so for an object redefined by an append this is the
// older one. Returns -1 if there is none.
long OffsetOf(const std::string& pdf, int num) {
    std::string head = std::to_string(num) + " 0 obj";
    size_t p = 0;
    while ((p = pdf.find(head, p)) != std::string::npos) {
        // Requiring a line start keeps a search for "2 0 obj" from matching inside "12 0 obj".
        if (p == 0 || pdf[p - 1] == '\n' || pdf[p - 1] == '\r') return static_cast<long>(p);
        ++p;
    }
    return -1;
}

// Adds an incremental update: the old bytes stay in front untouched, so their offsets remain
// valid, and /Prev links to the former section. The map's ascending order is what Table needs.
std::string AppendClassic(const std::string& pdf, const std::map<int, std::string>& objects) {
    std::string out = pdf;
    std::vector<std::pair<int, long>> entries;
    int size = SizeOf(pdf);
    for (const auto& [num, body] : objects) {
        entries.push_back({num, static_cast<long>(out.size())});
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
        if (num + 1 > size) size = num + 1;
    }
    long xref = static_cast<long>(out.size());
    out += Table(entries);
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + std::to_string(LastStartXref(pdf)) +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Appends an update in hybrid form: plain objects are listed in the classic table, while
// compressed ones sit in an object stream and are reachable through the cross-reference stream
// named by /XRefStm.
std::string AppendHybrid(const std::string& pdf, const std::map<int, std::string>& plain,
                         const std::map<int, std::string>& compressed) {
    std::string out = pdf;
    int size = SizeOf(pdf);
    std::vector<std::pair<int, long>> entries;
    for (const auto& [num, body] : plain) {
        entries.push_back({num, static_cast<long>(out.size())});
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
        if (num + 1 > size) size = num + 1;
    }
    for (const auto& c : compressed)
        if (c.first + 1 > size) size = c.first + 1;
    // The object stream and the cross-reference stream take the next two numbers.
    int stream_num = size, xref_num = size + 1;
    size += 2;
    std::string header, bodies;
    for (const auto& [num, body] : compressed) {
        // Offsets count from the start of the bodies, not of the stream; /First, the header's
        // length, bridges the two. A first body of 4 characters plus its newline puts the second
        // at 5.
        header += std::to_string(num) + " " + std::to_string(bodies.size()) + " ";
        bodies += body + "\n";
    }
    long stream_offset = static_cast<long>(out.size());
    out += std::to_string(stream_num) + " 0 obj\n" +
           Stream("/Type /ObjStm /N " + std::to_string(compressed.size()) + " /First " + std::to_string(header.size()),
                  header + bodies) +
           "\nendobj\n";
    // Both stream numbers lie above all the plain ones, so adding them last keeps entries
    // ascending for Table.
    entries.push_back({stream_num, stream_offset});
    std::string data;
    // Writes one 1+4+1 byte record matching /W [1 4 1]. The last field is a single byte, so it can
    // tell apart at most 256 objects in the stream.
    auto put = [&data](int type, long f2, int f3) {
        data += static_cast<char>(type);
        for (int b = 3; b >= 0; --b) data += static_cast<char>((f2 >> (8 * b)) & 255);
        data += static_cast<char>(f3);
    };
    std::string index;
    int i = 0;
    for (const auto& c : compressed) {
        index += std::to_string(c.first) + " 1 ";
        // Type 2 means the object is held in a stream: the second field is that stream's number,
        // the third the position within it. The position is right because this loop walks the map
        // in the same order as the header loop.
        put(2, stream_num, i++);
    }
    long xref_stream = static_cast<long>(out.size());
    out += std::to_string(xref_num) + " 0 obj\n" +
           Stream("/Type /XRef /Size " + std::to_string(size) + " /W [1 4 1] /Index [" + index + "]", data) +
           "\nendobj\n";
    entries.push_back({xref_num, xref_stream});
    long xref = static_cast<long>(out.size());
    out += Table(entries);
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + std::to_string(LastStartXref(pdf)) +
           " /XRefStm " + std::to_string(xref_stream) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// /Length counts the data alone; the newline before endstream is not part of it.
std::string Stream(const std::string& dict_entries, const std::string& data) {
    return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string Hex(const std::string& data) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
        // Breaks the line after 60 digits. The newline makes a period of 61, so breaks follow at
        // sizes 60, 121, 182.
        if (out.size() % 61 == 60) out += '\n';
    }
    return out + ">";
}

std::string Zlib(const std::string& data) {
    uLongf n = compressBound(data.size());
    std::string out(n, '\0');
    // n goes in as the buffer's capacity and comes back as the compressed length, hence the resize
    // afterwards.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size(),
                  9) != Z_OK)
        throw std::runtime_error("zlib");
    out.resize(n);
    return out;
}

// Applies one PNG filter type to all rows and puts the type byte before each. One byte per colour
// component is assumed, and columns and colours must be positive for the loop to advance. A short
// last row is padded with zeros, so decoding can yield more bytes than went in.
std::string PngPredict(const std::string& data, int columns, int colours, int type) {
    const int row = columns * colours, bpp = colours;
    std::string out, prev(row, '\0');
    for (size_t start = 0; start < data.size(); start += row) {
        std::string cur = data.substr(start, row);
        cur.resize(row, '\0');
        out += static_cast<char>(type);
        for (int i = 0; i < row; ++i) {
            int x = static_cast<unsigned char>(cur[i]);
            int a = i >= bpp ? static_cast<unsigned char>(cur[i - bpp]) : 0;
            int b = static_cast<unsigned char>(prev[i]);
            int c = i >= bpp ? static_cast<unsigned char>(prev[i - bpp]) : 0;
            int pred = 0;
            if (type == 1) pred = a;
            if (type == 2) pred = b;
            if (type == 3) pred = (a + b) / 2;
            if (type == 4) {
                // The Paeth predictor picks the neighbour nearest to a + b - c, with ties going to
                // a, then b. For a=10, b=20, c=15 the estimate is 15, so c wins.
                int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out += static_cast<char>((x - pred) & 255);
        }
        prev = cur;
    }
    return out;
}

// Replaces each sample with its difference from the same colour one pixel to the left; a row's
// first pixel stays as is. With one colour, 10, 12, 15 becomes 10, 2, 3.
std::string TiffPredict(const std::string& data, int columns, int colours) {
    const int row = columns * colours;
    std::string out = data;
    for (size_t start = 0; start < data.size(); start += row)
        for (int i = row - 1; i >= colours; --i)
            if (start + i < data.size()) out[start + i] = static_cast<char>(data[start + i] - data[start + i - colours]);
    return out;
}

// Codes 256 and 257 are clear and end of data, so new entries start at 258. "AAAA" yields 256, 65,
// 258, 65, 257.
std::string Lzw(const std::string& data, int early_change) {
    // A plain LZW encoder with a clear code at the start and whenever the table fills.
    std::map<std::string, int> table;
    // Restores the table alone; the caller must also put next and width back.
    auto reset = [&]() {
        table.clear();
        for (int i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = i;
    };
    std::string out;
    uint32_t buffer = 0;
    int bits = 0, width = 9, next = 258;
    // Packs codes high bit first. At most 7 bits are left over between calls, so 19 with a 12-bit
    // code, and stale bits above them do no harm.
    auto emit = [&](int code) {
        buffer = (buffer << width) | static_cast<uint32_t>(code);
        bits += width;
        while (bits >= 8) {
            out += static_cast<char>((buffer >> (bits - 8)) & 255);
            bits -= 8;
        }
    };
    auto widen = [&]() {
        // The decoder adds its entry one code later than the encoder.
        int n = next - 1 + early_change;
        width = n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
    };
    reset();
    emit(256);
    std::string w;
    for (char ch : data) {
        std::string wc = w + ch;
        if (table.count(wc)) {
            w = wc;
            continue;
        }
        emit(table[w]);
        table[wc] = next++;
        widen();
        if (next >= 4000) {
            // The clear code has to go out at the current width, before width drops to 9. Clearing
            // at 4000 keeps codes within 12 bits.
            emit(256);
            reset();
            next = 258;
            width = 9;
        }
        w = std::string(1, ch);
    }
    if (!w.empty()) emit(table[w]);
    emit(257);
    if (bits > 0) out += static_cast<char>((buffer << (8 - bits)) & 255);
    return out;
}

std::string RunLength(const std::string& data) {
    std::string out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i]) ++run;
        if (run >= 2) {
            // A run of 2 to 128 equal bytes is stored as 257 minus its length, then the byte.
            // "AAAB" becomes 254, 'A', 0, 'B', 128.
            out += static_cast<char>(257 - run);
            out += data[i];
            i += run;
            continue;
        }
        size_t j = i;
        while (j < data.size() && j - i < 128 && !(j + 1 < data.size() && data[j] == data[j + 1])) ++j;
        // Literals carry their length minus one. The scan stops where a pair begins, and j is past
        // i here because a pair at i was handled as a run.
        out += static_cast<char>(j - i - 1);
        out += data.substr(i, j - i);
        i = j;
    }
    return out + static_cast<char>(128);
}

std::string A85(const std::string& data) {
    testsupport::ScratchDir dir;
    testsupport::WriteFile(dir.Path("in"), testsupport::Bytes(data.begin(), data.end()));
    std::string cmd = "/usr/bin/python3 -c \"import base64,sys; sys.stdout.buffer.write(base64.a85encode(open('" +
                      dir.Path("in") + "','rb').read()))\"";
    // a85encode adds no framing by default, so the end marker is appended here.
    return testsupport::CommandOutput(cmd) + "~>";
}

std::string Pattern(int n, int seed) {
    std::string s(n, '\0');
    // The xor binds last, after % and +. Blocks of 64 bytes alternate between mixing in i % 13 and
    // leaving the sequence plain, so the output is repeatable for a given seed without being one
    // simple cycle.
    for (int i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) % 251 ^ (i / 64 % 2 ? 0 : (i % 13)));
    return s;
}

}  // namespace pdffix
