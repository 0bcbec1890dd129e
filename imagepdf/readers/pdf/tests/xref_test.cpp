// The cross-reference table and object fetch: files from the writer and from qpdf (object
// streams, linearized, damaged copies, an incremental update and a hybrid section) read
// object for object as qpdf reads them, the structural cases of the table, and the
// bounds on what a file may ask for.
#include "jpx_writer.h"
#include "pdf_fixture.h"
#include "reader_support.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>
#include <pdf4/pdf_writer.h>
#include <platform/clock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using pdftest::Document;

class XRef : public imgtest::Engine {
protected:
    // A document of the writer: pages JPEG pages.
    std::string WriterPdf(int pages) {
        std::vector<uint8_t> jpeg = imgtest::Cjpeg(*this, imgtest::Pattern(32, 24, 3), "-quality 80", "page");
        std::string path = Path("writer.pdf");
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        auto* writer = PDFNew<PDFWriter>();
        PDFRectF box{0, 0, 32, 24};
        EXPECT_EQ(writer->Begin(pages, box, name.data()), kPDFOk);
        for (int i = 0; i < pages; ++i) {
            writer->CreatePage(i);
            writer->SetPageBoxes(i, box);
            writer->AddJpegData(i, jpeg.data(), static_cast<int>(jpeg.size()), box);
            writer->FinishPage(i);
        }
        EXPECT_TRUE(writer->Close(1));
        PDFDelete(writer);
        return path;
    }
    std::string Qpdf(const std::string& args, const std::string& in, const std::string& name) {
        std::string out = Path(name);
        int rc = imgtest::Run("qpdf " + args + " " + in + " " + out);
        EXPECT_TRUE(rc == 0 || rc == 3) << args;
        return out;
    }
};

TEST_F(XRef, FilesReadAsQpdfReadsThem) {
    std::string writer = WriterPdf(3);
    std::string empty = Path("empty.pdf");
    ASSERT_EQ(imgtest::Run("qpdf --empty " + empty), 0);
    std::string classic = Qpdf("--object-streams=disable", writer, "classic.pdf");
    std::string bytes = pdftest::ReadText(classic);

    // Damaged copies: startxref cut off, and every object moved by a few bytes.
    std::string cut = Path("cut.pdf");
    pdftest::WriteText(cut, bytes.substr(0, bytes.rfind("startxref")));
    std::string shifted = Path("shifted.pdf");
    std::string moved = bytes;
    moved.insert(moved.find("1 0 obj"), "% moved\n");
    pdftest::WriteText(shifted, moved);
    // An update that replaces the catalog's page tree count and adds an object, and a
    // hybrid update whose new objects lie in an object stream.
    std::string updated = Path("updated.pdf");
    pdftest::WriteText(updated, pdffix::AppendClassic(bytes, {{90, "(added in an update)"}, {3, "<< /Producer (updated) >>"}}));
    std::string hybrid = Path("hybrid.pdf");
    pdftest::WriteText(hybrid, pdffix::AppendHybrid(bytes, {{91, "[1 2 3]"}}, {{92, "<< /In /ObjStm >>"}, {93, "42"}}));

    const std::string files[] = {
        writer, empty, classic, Qpdf("--object-streams=generate", writer, "objstm.pdf"),
        Qpdf("--linearize", writer, "linear.pdf"), Qpdf("--object-streams=generate --linearize", writer, "linear_os.pdf"),
        cut, shifted, updated, hybrid,
    };
    for (const std::string& f : files) {
        EXPECT_EQ(pdftest::CompareWithQpdf(dir_, f), "") << f;
        // Every stream decodes as qpdf decodes it (the JPEG pages pass undecoded by both).
        std::string listing = pdftest::ReadText(dir_ + "/ours.json");
        for (size_t p = 0; (p = listing.find("\"obj:", p)) != std::string::npos; ++p) {
            int num = atoi(listing.c_str() + p + 5);
            size_t line_end = listing.find('\n', p);
            if (listing.compare(listing.find(':', p + 5) + 3, 9, "\"stream\":") != 0 &&
                listing.substr(p, line_end - p).find("\"stream\"") == std::string::npos)
                continue;
            if (listing.substr(p, line_end - p).find("/DCTDecode") != std::string::npos) continue;
            EXPECT_EQ(pdftest::DumpedStream(dir_, num), pdftest::QpdfStream(f, num)) << f << " object " << num;
        }
    }
}

TEST_F(XRef, StructuralCases) {
    using pdffix::Entry;
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>", pages = "<< /Type /Pages /Kids [] /Count 0 >>";
    std::string plain = pdffix::Classic({catalog, pages, "(three)"});
    long o1 = pdffix::OffsetOf(plain, 1), o2 = pdffix::OffsetOf(plain, 2), o3 = pdffix::OffsetOf(plain, 3);

    // A first subsection at 1 that opens with the free head is a table from 0.
    std::string from_one = plain;
    from_one.replace(from_one.find("0 4\n"), 4, "1 4\n");
    // A cross-reference stream with W [0 2 1]: every entry is type 1.
    std::vector<std::string> objs = {catalog, pages, "(three)"};
    std::string probe = pdffix::WithXRefStream(objs, "[0 2 1]", {});
    std::string w021 = pdffix::WithXRefStream(
        objs, "[0 2 1]",
        {{1, 0, 0}, {1, pdffix::OffsetOf(probe, 1), 0}, {1, pdffix::OffsetOf(probe, 2), 0}, {1, pdffix::OffsetOf(probe, 3), 0}});
    std::string w125 = pdffix::WithXRefStream(objs, "[1 2 5]", {{0, 0, 0}, {1, o1, 0}});
    // Object 4 lies in object stream 3, which claims N 1 or N 100,001.
    auto in_stream = [&](const char* n) {
        std::vector<std::string> o = {catalog, pages, pdffix::Stream(std::string("/Type /ObjStm /N ") + n + " /First 4", "4 0 (x)")};
        std::string p = pdffix::WithXRefStream(o, "[1 2 1]", {});
        return pdffix::WithXRefStream(o, "[1 2 1]",
                                      {{0, 0, 255}, {1, pdffix::OffsetOf(p, 1), 0}, {1, pdffix::OffsetOf(p, 2), 0},
                                       {1, pdffix::OffsetOf(p, 3), 0}, {2, 3, 0}});
    };
    // A stream whose Length is too short: read to its endstream, Length corrected.
    std::string short_length = pdffix::Classic({catalog, pages, "<< /Length 3 >>\nstream\nabcdefgh\nendstream"});

    struct Case {
        const char* name;
        std::string pdf;
        bool ok;
        int num;
        std::string want;   // the object as PDFObject::print gives it; "" to skip
    };
    const Case cases[] = {
        {"from one", from_one, true, 3, "(three)"},
        {"W 0 2 1", w021, true, 3, "(three)"},
        // A failed stream section is rebuilt: the stream's own dictionary names the root.
        {"W 1 2 5", w125, true, 3, "(three)"},
        {"N 1", in_stream("1"), true, 4, "(x)"},
        {"N 100001", in_stream("100001"), true, 4, "null"},
        {"short Length", short_length, true, 3, "<< /Length 8>>"},
    };
    (void)o2;
    (void)o3;
    for (const Case& c : cases) {
        Document d(c.pdf);
        EXPECT_EQ(d->IsOk(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(d->ErrorCode(), 3) << c.name;
            continue;
        }
        PDFObject o;
        d->Fetch(c.num, 0, &o);
        char* text = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&text, &size);
        if (o.IsStream()) {
            PDFObject dict;
            dict.InitDict(o.GetStream()->Dict());
            dict.print(f);
            dict.Free();
        } else {
            o.print(f);
        }
        fclose(f);
        EXPECT_EQ(std::string(text, size), c.want) << c.name;
        free(text);
        if (std::string(c.name) == "short Length") EXPECT_EQ(pdftest::StreamData(d.xref(), 3), "abcdefgh");
        o.Free();
    }
    // Generation mismatch and numbers outside the table give null.
    Document d(plain);
    PDFObject o;
    EXPECT_TRUE(d->Fetch(3, 1, &o)->IsNull());
    EXPECT_TRUE(d->Fetch(99, 0, &o)->IsNull());
    EXPECT_TRUE(d->Fetch(-1, 0, &o)->IsNull());
    EXPECT_TRUE(d->Catalog(&o)->IsDict("Catalog"));
    o.Free();
}

TEST_F(XRef, BoundsOnWhatAFileAsks) {
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>", pages = "<< /Type /Pages /Kids [] /Count 0 >>";
    std::string plain = pdffix::Classic({catalog, pages, "(x)"});
    // A Prev chain that returns to itself ends.
    std::string loop = plain;
    size_t t = loop.find("trailer");
    long xref = static_cast<long>(loop.find("xref\n"));
    loop.insert(loop.find(">>", t), "/Prev " + std::to_string(xref) + " ");
    // A subsection that claims more entries than the file holds fails the table (and the
    // rebuild takes over) instead of growing a table of gigabytes.
    std::string huge = plain;
    huge.replace(huge.find("0 4\n"), 4, "0 67000000\n");
    // Arrays nested past the bound end as an error object, not a stack overflow.
    std::string deep = pdffix::Classic({catalog, pages, std::string(5000, '[') + std::string(5000, ']')});
    // Object streams 3 and 4 each said to lie inside the other: a fetch of an object in
    // either ends with null instead of reading one object stream inside another forever.
    std::vector<std::string> two = {catalog, pages, pdffix::Stream("/Type /ObjStm /N 1 /First 4", "5 0 (five)"),
                                    pdffix::Stream("/Type /ObjStm /N 1 /First 4", "6 0 (six)")};
    std::string probe = pdffix::WithXRefStream(two, "[1 2 1]", {});
    std::string nested = pdffix::WithXRefStream(
        two, "[1 2 1]",
        {{0, 0, 255}, {1, pdffix::OffsetOf(probe, 1), 0}, {1, pdffix::OffsetOf(probe, 2), 0}, {2, 4, 0}, {2, 3, 0},
         {2, 3, 0}, {2, 4, 0}});
    {
        Document d(loop);
        EXPECT_TRUE(d->IsOk());
        EXPECT_EQ(pdftest::StreamData(d.xref(), 3), "<none>");
    }
    {
        Document d(huge);
        EXPECT_TRUE(d->IsOk());
        EXPECT_LT(d->Size(), 1000);
        PDFObject o;
        EXPECT_TRUE(d->Fetch(3, 0, &o)->IsString());
        o.Free();
    }
    {
        Document d(deep);
        PDFObject o;
        d->Fetch(3, 0, &o);
        EXPECT_TRUE(o.IsArray());
        o.Free();
    }
    {
        Document d(nested);
        PDFObject o;
        EXPECT_TRUE(d->Fetch(5, 0, &o)->IsNull());
        EXPECT_TRUE(d->Fetch(6, 0, &o)->IsNull());
        EXPECT_TRUE(d->Fetch(3, 0, &o)->IsNull());
    }
}

// Two object streams whose objects alternate by number: fetching every object in turn
// parses each stream once (not once per object), and a stream whose N claims more
// objects than its header lists still gives the ones it holds.
TEST_F(XRef, InterleavedObjectStreamsParsedOnce) {
    const int per_stream = 400;
    std::string head[2], body[2];
    std::vector<pdffix::Entry> entries = {{0, 0, 255}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    for (int i = 0; i < 2 * per_stream; ++i) {
        const int num = 5 + i, s = i % 2;
        head[s] += std::to_string(num) + " " + std::to_string(body[s].size()) + " ";
        body[s] += "(object " + std::to_string(num) + ") ";
        entries.push_back({2, 3 + s, i / 2});
    }
    auto objstm = [](const std::string& h, const std::string& b, int n) {
        return pdffix::Stream("/Type /ObjStm /N " + std::to_string(n) + " /First " + std::to_string(h.size()), h + b);
    };
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                        objstm(head[0], body[0], per_stream), objstm(head[1], body[1], per_stream + 7)};
    std::string probe = pdffix::WithXRefStream(objects, "[1 4 2]", {});
    for (int k = 1; k <= 4; ++k) entries[k].f2 = pdffix::OffsetOf(probe, k);
    Document d(pdffix::WithXRefStream(objects, "[1 4 2]", entries));
    ASSERT_TRUE(d->IsOk());
    for (int num = 5; num < 5 + 2 * per_stream; ++num) {
        PDFObject o;
        d->Fetch(num, 0, &o);
        ASSERT_TRUE(o.IsString()) << num;
        EXPECT_EQ(std::string(o.GetString()->Text(), o.GetString()->Length()), "object " + std::to_string(num));
        o.Free();
    }
    EXPECT_EQ(d->ObjectStreamParses(), 2);
}

// The page count a damaged file gives through its catalogue; -1 when the table, the
// catalogue or its page tree cannot be had.
int PageCount(const std::string& bytes) {
    Document d(bytes);
    if (!d->IsOk()) return -1;
    PDFObject catalog, pages, count;
    d->Catalog(&catalog);
    if (catalog.IsDict()) catalog.DictLookup("Pages", &pages);
    else pages.InitNull();
    if (pages.IsDict()) pages.DictLookup("Count", &count);
    else count.InitNull();
    int n = count.IsInt() ? count.GetInt() : -1;
    count.Free();
    pages.Free();
    catalog.Free();
    return n;
}

// Files of several makers damaged in the ways files are damaged (cut short, offsets
// wrong, junk lines, bytes lost or changed, an object stream's N too large): the reader
// opens at least as many of them as mutool does, with the same page count, and each
// kind the rebuild must handle is opened.
TEST_F(XRef, DamagedFilesOpenAsOftenAsMutoolOpensThem) {
    std::string writer = WriterPdf(3);
    std::string png = Path("in.png");
    ASSERT_EQ(imgtest::Run("convert -size 40x30 plasma:fractal -depth 8 " + png), 0);
    std::string img2pdf = Path("img2pdf.pdf"), tiff = Path("in.tif"), tiff2pdf = Path("tiff2pdf.pdf");
    ASSERT_EQ(imgtest::Run("img2pdf " + png + " " + png + " -o " + img2pdf), 0);
    ASSERT_EQ(imgtest::Run("convert " + png + " " + png + " " + png + " -depth 8 " + tiff), 0);
    ASSERT_EQ(imgtest::Run("tiff2pdf -o " + tiff2pdf + " " + tiff), 0);
    const std::string sources[] = {
        writer, Qpdf("--object-streams=disable", writer, "classic.pdf"),
        Qpdf("--object-streams=generate", writer, "objstm.pdf"), img2pdf, tiff2pdf,
        Qpdf("--linearize", writer, "linear.pdf"),
    };
    struct Damaged {
        std::string what;
        std::string bytes;
        bool must_open;   // a kind the rebuild is there for
    };
    std::vector<Damaged> corpus;
    for (const std::string& source : sources) {
        const std::string bytes = pdftest::ReadText(source), name = source.substr(source.rfind('/') + 1);
        for (int keep : {99, 95, 90, 75, 50})
            corpus.push_back({name + " cut to " + std::to_string(keep) + "%", bytes.substr(0, bytes.size() * keep / 100),
                              keep >= 95});
        // The page tree's entry in a classic table pointing a few bytes off.
        size_t at = bytes.find("/Pages ");
        size_t table = bytes.rfind("\nxref");
        if (at != std::string::npos && table != std::string::npos && bytes[at + 7] >= '0' && bytes[at + 7] <= '9') {
            int num = atoi(bytes.c_str() + at + 7);
            size_t entry = bytes.find('\n', table + 5);               // after "xref"
            entry = bytes.find('\n', entry + 1) + 1 + 20 * num;       // after "0 N"
            std::string off = bytes;
            if (entry + 10 < off.size()) {
                off.replace(entry, 10, std::string(10 - std::to_string(pdffix::OffsetOf(bytes, num) + 5).size(), '0') +
                                           std::to_string(pdffix::OffsetOf(bytes, num) + 5));
                corpus.push_back({name + " page tree offset", off, true});
            }
        }
        // A junk object line in front of everything: every offset is off, and, with the
        // end cut too, the rebuild meets a number far beyond the file's.
        std::string junk = bytes;
        junk.insert(bytes.find('\n') + 1, "67108000 0 obj\n");
        corpus.push_back({name + " junk line", junk, true});
        corpus.push_back({name + " junk line, cut", junk.substr(0, junk.size() * 98 / 100), true});
        // The table's keyword spoilt, so its section cannot be read.
        std::string keyword = bytes;
        size_t x = keyword.rfind("startxref");
        if (x != std::string::npos) keyword.replace(x, 9, "startxreF");
        corpus.push_back({name + " no startxref", keyword, true});
        // N past what an object stream's header lists.
        size_t n = bytes.find("/N ");
        if (bytes.find("/ObjStm") != std::string::npos && n != std::string::npos) {
            std::string more = bytes;
            more.replace(n, 4, "/N 9");
            corpus.push_back({name + " ObjStm N", more, false});
        }
        // Bytes changed, and a run of bytes lost, at places of a seeded draw.
        std::mt19937 rng(static_cast<unsigned>(bytes.size()));
        for (int k = 0; k < 4; ++k) {
            std::string flipped = bytes, lost = bytes;
            for (int i = 0; i < 12; ++i) flipped[rng() % flipped.size()] ^= static_cast<char>(1 + rng() % 255);
            size_t from = rng() % lost.size();
            lost.erase(from, std::min<size_t>(lost.size() - from, 1 + rng() % 200));
            corpus.push_back({name + " bytes changed " + std::to_string(k), flipped, false});
            corpus.push_back({name + " bytes lost " + std::to_string(k), lost, false});
        }
    }
    int ours = 0, theirs = 0;
    for (const Damaged& d : corpus) {
        std::string path = Path("damaged.pdf");
        pdftest::WriteText(path, d.bytes);
        std::string shown = pdftest::Shell("mutool show " + path + " trailer/Root/Pages/Count 2>/dev/null");
        int peer = !shown.empty() && isdigit(static_cast<unsigned char>(shown[0])) ? atoi(shown.c_str()) : -1;
        int count = PageCount(d.bytes);
        ours += count >= 0;
        theirs += peer >= 0;
        if (peer >= 0 && count >= 0) EXPECT_EQ(count, peer) << d.what;
        if (d.must_open) EXPECT_GE(count, 0) << d.what;
        if (peer >= 0 && count < 0) printf("mutool alone opens: %s\n", d.what.c_str());
    }
    printf("damaged files opened: ours %d, mutool %d, of %zu\n", ours, theirs, corpus.size());
    EXPECT_GE(ours, theirs);
}

// pdf_dump, the tool the comparisons with qpdf rest on: names with spaces, quotes,
// backslashes and control bytes as qpdf writes them, and a dictionary of 30,000 keys,
// some repeated (the last one counts), as qpdf reads it.
TEST_F(XRef, DumpWritesNamesAndRepeatedKeysAsQpdf) {
    std::string many = "<< /Type /Big";
    for (int i = 0; i < 30000; ++i) many += " /K" + std::to_string(i % 25000) + " " + std::to_string(i);
    many += " >>";
    std::string path = Path("names.pdf");
    pdftest::WriteText(path, pdffix::Classic({"<< /Type /Catalog /Pages 2 0 R /Odd 3 0 R /Big 4 0 R >>",
                                              "<< /Type /Pages /Kids [] /Count 0 >>",
                                              "<< /A#20B /C#22D /E#5cF /G#09H /I#01J /K#23L /A#20B /Again >>", many}));
    EXPECT_EQ(pdftest::CompareWithQpdf(dir_, path), "");
}

// Each time slice ends at the next yield.
class YieldStepClock : public platform::Clock {
public:
    int64_t NowMillis() override { return now_ += 1000; }
    void SleepMillis(int64_t ms) override { now_ += ms; }
    int64_t now_ = 1000;
};

struct OpenJob {
    const char* path;
    int num;
    int fetched = 0;
    long bytes = -1;     // decoded bytes when the object is a stream
    int32_t error = 0;   // the last error after the fetch and the read
};

// Opens the document on the job task and fetches its last object. Nothing with a
// destructor lives here: a cancel leaves through the handler, which gives back what the
// open took.
int OpenOnTask(OpenJob* job, KlScheduler* owner, KlJobEvent* event) {
    KlFile* volatile file = KlFileOpen(job->path, "rb");
    PDFFileStream* volatile base = nullptr;
    PDFXRef* volatile xref = nullptr;
    void* volatile block = nullptr;
    PDFStream* volatile stream = nullptr;   // the fetched stream's reference, while read
    const int32_t running = KlLastError;   // the engine's own mark while a job runs
    KlTryFrame frame;
    bib_try(frame) {
        base = PDFNew<PDFFileStream>(file, 0, false, 0, nullptr);
        block = PDFMalloc(sizeof(PDFXRef));
        xref = new (block) PDFXRef(base);
        PDFObject o;
        KlLastError = 0;
        xref->Fetch(job->num, 0, &o);
        job->fetched = o.IsInt() ? o.GetInt() : -1;
        if (o.IsStream()) {
            stream = o.GetStream();
            o.InitNone();
            stream->Reset();
            for (job->bytes = 0; stream->NextByte() >= 0; ++job->bytes) {
            }
            stream->Close();
            PDFStreamRelease(stream);
            stream = nullptr;
        }
        job->error = KlLastError;
        KlLastError = running;
        o.Free();
    }
    bib_catch(frame) {
        KlLastError = running;
        PDFStreamRelease(stream);
        // A table whose constructor did not return has freed its contents already.
        if (xref) PDFDelete(xref);
        else PDFFree(block);
        PDFStreamRelease(base);
        KlFileClose(file);
        KlRethrow(owner);
    }
    KlTryEnd(&frame);
    PDFDelete(xref);
    PDFStreamRelease(base);
    KlFileClose(file);
    KlCallbackEvent done{event->source_code, kKlCbSaveDone, 1, nullptr};
    KlCallHost(event->callback, &done);
    return 0;
}

// Runs the job to its end, then again cancelled at each of its yields in turn: every
// cancel gives the heap back, and the job then runs to the same end. The yields seen.
int CancelAtEachYield(OpenJob* job) {
    host::SetJob([job](KlTask*, KlScheduler* owner, KlJobEvent* event) { return OpenOnTask(job, owner, event); });
    YieldStepClock clock;
    platform::SetClockForTesting(&clock);
    const std::vector<std::string> paths = {job->path};
    EXPECT_EQ(host::Convert(paths, "/dev/null"), kKlAccepted);
    const int ticks = host::TickUntilSaved(1000);
    const OpenJob whole = *job;
    const int64_t baseline = KlHeapBytesTaken();
    for (int k = 1; k < ticks; ++k) {
        host::Clear();
        job->fetched = 0;
        job->bytes = -1;
        EXPECT_EQ(host::Convert(paths, "/dev/null"), kKlAccepted);
        for (int i = 0; i < k; ++i) host::Simple(kKlEventTimer);
        host::Simple(kKlEventCancel);
        for (const host::Callback& c : host::Calls()) EXPECT_NE(c.type, kKlCbSaveDone) << k;
        EXPECT_EQ(KlHeapBytesTaken(), baseline) << "after a cancel at yield " << k;
        if (KlHeapBytesTaken() != baseline) break;
    }
    host::Clear();
    EXPECT_EQ(host::Convert(paths, "/dev/null"), kKlAccepted);
    host::TickUntilSaved(1000);
    EXPECT_EQ(job->fetched, whole.fetched);
    EXPECT_EQ(job->bytes, whole.bytes);
    platform::SetClockForTesting(&host::Clock());
    return ticks;
}

// A host that cancels while a long classic table is read, at each of its yields in turn.
TEST_F(XRef, CancelAtEveryYieldWhileReadingTheTable) {
    const int objects = 12000;
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (int i = 3; i <= objects; ++i) bodies.push_back(std::to_string(i));
    std::string path = Path("long.pdf");
    pdftest::WriteText(path, pdffix::Classic(bodies));
    OpenJob job{path.c_str(), objects};
    EXPECT_GE(CancelAtEachYield(&job), objects / 2501);
    EXPECT_EQ(job.fetched, objects);
}

// ... and while a JPX image decodes: it yields per tile and per row of code-blocks.
TEST_F(XRef, CancelAtEveryYieldWhileDecodingAJpxImage) {
    jpxw::Image im;
    im.width = 48, im.height = 40;
    im.comps.resize(3);
    for (int c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < im.width * im.height; ++i) im.comps[c].samples.push_back(static_cast<int32_t>((i * 7 + c * 50) % 256));
    jpxw::Options o;
    o.cb_width = o.cb_height = 3;
    o.tile_w = 32, o.tile_h = 32;
    std::string path = Path("jpx.pdf");
    pdftest::WriteText(path, pdffix::Classic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                              pdffix::Stream("/Filter /JPXDecode", jpxw::Codestream(im, o))}));
    OpenJob job{path.c_str(), 3};
    EXPECT_GE(CancelAtEachYield(&job), 8);
    EXPECT_EQ(job.bytes, 48 * 40 * 3);
}

// Deep nesting fetched on a task's own 64 KB stack ends as error objects, not an overflow.
TEST_F(XRef, DeepNestingOnATaskStack) {
    std::string path = Path("deep.pdf");
    pdftest::WriteText(path, pdffix::Classic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                              std::string(20000, '[') + "7" + std::string(20000, ']'),
                                              std::string(3000, '<') + "/A 1"}));
    for (int num : {3, 4}) {
        OpenJob job{path.c_str(), num};
        host::Clear();
        host::SetJob([&job](KlTask*, KlScheduler* owner, KlJobEvent* event) { return OpenOnTask(&job, owner, event); });
        ASSERT_EQ(host::Convert({path}, "/dev/null"), kKlAccepted);
        host::TickUntilSaved(1000);
        ASSERT_FALSE(host::Calls().empty());
        EXPECT_EQ(host::Calls().back().type, kKlCbSaveDone) << num;
        EXPECT_EQ(job.fetched, -1) << num;
    }
}

// Streams whose decoding would nest without end, read on a task's stack: a Filter array of
// 10,000 entries and a JP2 file of 1,000 superboxes inside each other are refused as
// invalid data, while a chain at the limit still decodes.
TEST_F(XRef, HostileStreamNestingOnATaskStack) {
    std::string filters = "/Filter [";
    for (int i = 0; i < 10000; ++i) filters += "/AHx ";
    std::string boxes;
    for (int i = 0; i < 1000; ++i) boxes = jpxw::Box("jp2h", boxes);
    std::string deflated = "sixteen times", fl = "/Filter [";
    for (int i = 0; i < kPDFMaxFilters; ++i) {
        deflated = pdffix::Zlib(deflated);
        fl += "/Fl ";
    }
    struct Case {
        const char* what;
        std::string stream;
        long bytes;
        int32_t error;
    } cases[] = {
        {"filter chain", pdffix::Stream(filters + "]", "414243>"), 0, kKlErrorInvalid},
        {"nested boxes", pdffix::Stream("/Filter /JPXDecode", jpxw::Jp2(boxes, "")), 0, kKlErrorInvalid},
        {"chain at the limit", pdffix::Stream(fl + "]", deflated), 13, 0},
    };
    for (const Case& c : cases) {
        std::string path = Path("hostile.pdf");
        pdftest::WriteText(path, pdffix::Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                                  "<< /Type /Pages /Kids [] /Count 0 >>", c.stream}));
        OpenJob job{path.c_str(), 3};
        host::Clear();
        host::SetJob([&job](KlTask*, KlScheduler* owner, KlJobEvent* event) { return OpenOnTask(&job, owner, event); });
        ASSERT_EQ(host::Convert({path}, "/dev/null"), kKlAccepted);
        host::TickUntilSaved(1000);
        ASSERT_FALSE(host::Calls().empty()) << c.what;
        EXPECT_EQ(host::Calls().back().type, kKlCbSaveDone) << c.what;
        EXPECT_EQ(job.bytes, c.bytes) << c.what;
        EXPECT_EQ(job.error, c.error) << c.what;
    }
}

}  // namespace
