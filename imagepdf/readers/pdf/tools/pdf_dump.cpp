// A test tool: opens a PDF through PDFXRef on an engine task, prints every object in
// qpdf's JSON v2 form and writes each stream's decoded bytes to <dir>/<num>_<gen>.bin.
//   pdf_dump [--password=PW] [--owner-password=PW] file.pdf [dir]
// The passwords open an encrypted file through the standard security handler; they are
// used for the file key only and never printed.
#include "engine_host.h"

#include <klcommon/kl_file.h>
#include "pdf_security_dict.h"

#include <pdfreader/pdf_xref.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Carries the command line into the job and the exit code back out. The result starts at 1, so an
// early return in Dump counts as failure.
struct Request {
    const char* path = nullptr;
    const char* dir = nullptr;
    const char* user_password = nullptr;
    const char* owner_password = nullptr;
    int result = 1;
};

// Prints the string as hex after a b: mark, so binary data stays valid JSON: the bytes of Hi come
// out as "b:4869". The length bounds the loop, so zero bytes inside a string are kept.
void PrintString(FILE* out, const PDFString* s) {
    fputs("\"b:", out);
    for (int i = 0; i < s->Length(); ++i) fprintf(out, "%02x", static_cast<uint8_t>(s->At(i)));
    fputc('"', out);
}

// As qpdf writes names: the bytes themselves, with JSON's escapes where JSON needs them.
void PrintName(FILE* out, const char* name) {
    fputs("\"/", out);
    for (const char* p = name; *p; ++p) {
        auto c = static_cast<uint8_t>(*p);
        switch (c) {
        case '"': fputs("\\\"", out); break;
        case '\\': fputs("\\\\", out); break;
        case '\b': fputs("\\b", out); break;
        case '\f': fputs("\\f", out); break;
        case '\n': fputs("\\n", out); break;
        case '\r': fputs("\\r", out); break;
        case '\t': fputs("\\t", out); break;
        default:
            if (c < 0x20) fprintf(out, "\\u%04x", c);
            else fputc(c, out);
        }
    }
    fputc('"', out);
}

// Arrays and dictionaries recurse, but a reference is printed as text such as "12 0 R" and not
// followed, so objects that refer to each other cannot cause endless recursion. A kind without a
// case, a stream included, prints as null.
void PrintValue(FILE* out, const PDFObject& o) {
    switch (o.GetKind()) {
    case kPDFBool: fputs(o.GetBool() ? "true" : "false", out); break;
    case kPDFInt: fprintf(out, "%d", o.GetInt()); break;
    // Seventeen significant digits are enough to read the same double back; 0.1 held as a double
    // prints as 0.10000000000000001.
    case kPDFReal: fprintf(out, "%.17g", o.GetReal()); break;
    case kPDFString: PrintString(out, o.GetString()); break;
    case kPDFName: PrintName(out, o.GetName()); break;
    case kPDFArray:
        fputc('[', out);
        for (int i = 0; i < o.ArrayGetLength(); ++i) {
            if (i) fputs(", ", out);
            PrintValue(out, o.GetArray()->elements_[i]);
        }
        fputc(']', out);
        break;
    case kPDFDict: {
        fputc('{', out);
        const PDFDict* d = o.GetDict();
        // The last entry of a key is the one that counts: entries ordered by key (each
        // key's in file order) show which are followed by one of the same key.
        std::vector<int> order(static_cast<size_t>(d->count_));
        std::iota(order.begin(), order.end(), 0);
        // The sort must be stable, or equal keys could lose their file order. With keys A, B, A
        // the order is 0, 2, 1: entry 0 is followed by another A and marked, so B and the second A
        // are printed.
        std::stable_sort(order.begin(), order.end(),
                         [d](int a, int b) { return strcmp(d->entries_[a].key, d->entries_[b].key) < 0; });
        std::vector<bool> later(order.size(), false);
        // Written as k + 1 < size because size - 1 would wrap around for an empty dictionary.
        for (size_t k = 0; k + 1 < order.size(); ++k)
            later[static_cast<size_t>(order[k])] = strcmp(d->entries_[order[k]].key, d->entries_[order[k + 1]].key) == 0;
        bool any = false;
        // Output follows file order, not the sorted order. The first entry may be skipped, so the
        // comma depends on whether something was printed and not on i.
        for (int i = 0; i < d->count_; ++i) {
            if (later[static_cast<size_t>(i)]) continue;
            if (any) fputs(", ", out);
            any = true;
            PrintName(out, d->entries_[i].key);
            fputs(": ", out);
            PrintValue(out, d->entries_[i].value);
        }
        fputc('}', out);
        break;
    }
    case kPDFRef: fprintf(out, "\"%d %d R\"", o.GetRefNum(), o.GetRefGen()); break;
    default: fputs("null", out); break;
    }
}

// Decodes the stream from its start until NextByte gives a negative value. The directory must
// already exist; if the file cannot be opened the stream is skipped silently and the dump goes on.
void WriteStream(PDFStream* s, const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    s->Reset();
    uint8_t buffer[4096];
    int n = 0, c;
    while ((c = s->NextByte()) >= 0) {
        buffer[n++] = static_cast<uint8_t>(c);
        if (n == static_cast<int>(sizeof(buffer))) {
            fwrite(buffer, 1, static_cast<size_t>(n), f);
            n = 0;
        }
    }
    // Writes what is left after the last full block, possibly nothing.
    fwrite(buffer, 1, static_cast<size_t>(n), f);
    s->Close();
    fclose(f);
}

// Sets the result to 0 only once the trailer is written; each failure prints a message to stderr
// and leaves it at 1.
void Dump(Request* r) {
    KlFile* file = KlFileOpen(r->path, "rb");
    if (!file) {
        fprintf(stderr, "pdf_dump: cannot open %s\n", r->path);
        return;
    }
    PDFFileStream* base = PDFNew<PDFFileStream>(file, 0, false, 0, nullptr);
    PDFXRef* xref = base ? PDFNew<PDFXRef>(base) : nullptr;
    if (!xref || !xref->IsOk()) {
        fprintf(stderr, "pdf_dump: the file cannot be read (error %d)\n", xref ? xref->ErrorCode() : -1);
    } else if (int security = PDFOpenSecurity(xref, r->owner_password, r->user_password, nullptr);
               security == kPDFSecurityNone || security == kPDFSecurityOpened) {
        FILE* out = stdout;
        fputs("{\"qpdf\": [{\"jsonversion\": 2}, {\n", out);
        // Object number 0 is the head of the free list in a PDF and never a real object.
        for (int32_t i = 1; i < xref->Size(); ++i) {
            const PDFXRefEntry* e = xref->Entry(i);
            if (e->type == kPDFEntryFree) continue;
            // The PDF format fixes the generation of an object inside an object stream at 0, so
            // the entry's own field is not used.
            int32_t gen = e->type == kPDFEntryCompressed ? 0 : e->generation;
            PDFObject o;
            xref->Fetch(i, gen, &o);
            if (o.IsNull()) {
                o.Free();
                continue;
            }
            fprintf(out, "\"obj:%d %d R\": ", i, gen);
            if (o.IsStream()) {
                PDFObject dict;
                // PrintValue would print a stream object as null, so its dictionary is wrapped in
                // an object of its own.
                dict.InitDict(o.GetStream()->Dict());
                fputs("{\"stream\": {\"dict\": ", out);
                PrintValue(out, dict);
                fputs("}},\n", out);
                dict.Free();
                if (r->dir) WriteStream(o.GetStream(), std::string(r->dir) + "/" + std::to_string(i) + "_" + std::to_string(gen) + ".bin");
            } else {
                fputs("{\"value\": ", out);
                PrintValue(out, o);
                // A comma can follow every object because the trailer member is always written
                // after them.
                fputs("},\n", out);
            }
            o.Free();
        }
        fputs("\"trailer\": {\"value\": ", out);
        PrintValue(out, *xref->TrailerDict());
        fputs("}}]}\n", out);
        r->result = 0;
    }
    // Released in the reverse order of creation: the table was built on the stream, and the stream
    // on the file.
    PDFDelete(xref);
    PDFStreamRelease(base);
    KlFileClose(file);
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        // The numbers 11 and 17 are the prefix lengths, so the pointers start at the password
        // itself, inside argv. The first other argument is the file and a later one the directory.
        if (strncmp(argv[i], "--password=", 11) == 0) request.user_password = argv[i] + 11;
        else if (strncmp(argv[i], "--owner-password=", 17) == 0) request.owner_password = argv[i] + 17;
        else if (!request.path) request.path = argv[i];
        else request.dir = argv[i];
    }
    if (!request.path) {
        fprintf(stderr, "usage: pdf_dump [--password=PW] [--owner-password=PW] file.pdf [dir]\n");
        return 2;
    }
    host::Start(256);
    // The lambda holds a reference to request, which lives in main until after Shutdown. The done
    // event is sent whether or not Dump succeeded, so failure shows only in request.result.
    host::SetJob([&request](KlTask*, KlScheduler*, KlJobEvent* event) {
        Dump(&request);
        KlCallbackEvent done{event->source_code, kKlCbSaveDone, 1, nullptr};
        KlCallHost(event->callback, &done);
        return 0;
    });
    // The dump goes to stdout, so the conversion's own output is discarded.
    host::Convert({request.path}, "/dev/null");
    host::TickUntilSaved(1000000);
    host::Shutdown();
    return request.result;
}
