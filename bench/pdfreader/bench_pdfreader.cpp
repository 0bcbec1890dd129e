// Speed of the PDF reader: opens a file through its cross-reference data, fetches every
// object and decodes every stream; prints objects, streams, decoded bytes and seconds.
// With --write it first makes the test document: pages JPEG pages through the writer.
// run.sh sets it beside qpdf --check on the same file.
#include <bmvinterface2/bmv_port.h>
#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <pdf4/pdf_writer.h>
#include <pdfreader/pdf_xref.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The engine calls take a callback, but nothing here waits for an event, so all of them are
// ignored.
void Callback(KlCallbackEvent*) {}

// Puts the same JPEG on every page, so the document grows with the page count alone. Each page is
// created, given its boxes, filled and finished before the next one starts.
int Write(const char* path, int pages, const char* jpeg_path) {
    FILE* f = fopen(jpeg_path, "rb");
    if (!f) return 1;
    std::vector<uint8_t> jpeg;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) jpeg.insert(jpeg.end(), buffer, buffer + n);
    fclose(f);
    // A writable copy of the path with its ending zero, as Begin is handed a plain char pointer.
    std::vector<char> name(path, path + strlen(path) + 1);
    auto* writer = PDFNew<PDFWriter>();
    PDFRectF box{0, 0, 200, 150};
    if (writer->Begin(pages, box, name.data()) != kPDFOk) return 1;
    for (int i = 0; i < pages; ++i) {
        writer->CreatePage(i);
        writer->SetPageBoxes(i, box);
        if (writer->AddJpegData(i, jpeg.data(), static_cast<int>(jpeg.size()), box) != kPDFOk) return 1;
        writer->FinishPage(i);
    }
    bool ok = writer->Close(1);
    PDFDelete(writer);
    return ok ? 0 : 1;
}

// The time covers opening, fetching, decoding and teardown. The counts are printed even if the
// cross-reference data is not usable, and the return value then reports failure.
int Read(const char* path) {
    auto t0 = std::chrono::steady_clock::now();
    KlFile* file = KlFileOpen(path, "rb");
    if (!file) return 1;
    auto* base = PDFNew<PDFFileStream>(file, 0, false, 0, nullptr);
    auto* xref = PDFNew<PDFXRef>(base);
    long objects = 0, streams = 0, bytes = 0;
    if (xref->IsOk()) {
        // Object 0 heads the free list in a PDF and is never a real object, so the scan starts at
        // 1.
        for (int32_t i = 1; i < xref->Size(); ++i) {
            const PDFXRefEntry* e = xref->Entry(i);
            if (e->type == kPDFEntryFree) continue;
            PDFObject o;
            // Objects held inside an object stream have generation 0 by the PDF format, so the
            // entry's own field is not used for them.
            xref->Fetch(i, e->type == kPDFEntryCompressed ? 0 : e->generation, &o);
            if (!o.IsNull()) ++objects;
            if (o.IsStream()) {
                ++streams;
                // The stream is reached through o, so it is read and closed before o is freed.
                PDFStream* s = o.GetStream();
                s->Reset();
                while (s->NextByte() >= 0) ++bytes;
                s->Close();
            }
            o.Free();
        }
    }
    // Saved now because xref is deleted next. Teardown then runs in reverse order of construction:
    // xref, the base stream it reads, then the file.
    bool ok = xref->IsOk();
    PDFDelete(xref);
    PDFStreamRelease(base);
    KlFileClose(file);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%ld %ld %ld %.3f\n", objects, streams, bytes, seconds);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool write = argc == 5 && strcmp(argv[1], "--write") == 0;
    if (!write && argc != 2) {
        std::fprintf(stderr, "usage: %s file.pdf | --write out.pdf pages page.jpg\n", argv[0]);
        return 2;
    }
    impNativeSetHeapSize(256);
    KlStartEvent start{};
    start.code = kKlEventStart;
    start.screen_width = 720;
    start.screen_height = 1280;
    if (KlSetGUIEvent(&start, Callback) != kKlAccepted) return 1;
    // The result is held in rc so that the shutdown event is sent whether the work succeeded or
    // not.
    int rc = write ? Write(argv[2], atoi(argv[3]), argv[4]) : Read(argv[1]);
    KlSimpleEvent stop{kKlEventShutdown, 0};
    KlSetGUIEvent(&stop, Callback);
    return rc;
}
