// The image-to-PDF job end to end through the event engine and the C-level test host:
// the bytes the writer lays down, Debian's PDF readers (qpdf, pdfinfo, pdfimages,
// pdftoppm, mutool) on the result, page sizing, failures that keep the old
// destination, and progress and cancel.
#include "pdf4/pdf_filter.h"

#include "engine_host.h"
#include "image_support.h"

#include <klimage/kl_image.h>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using imgtest::Raster;


// Time moves on every reading, so time slices end after a few yields.
class SteppingClock : public platform::Clock {
public:
    int64_t NowMillis() override { return now_ += 40; }
    void SleepMillis(int64_t ms) override { now_ += ms; }
    int64_t now_ = 1000;
};

std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

double Psnr(const Raster& a, const Raster& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
        sum += d * d;
    }
    double mse = sum / static_cast<double>(a.pixels.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A photo-like picture: smooth gradients and soft rings, no hard edges (a hard-edged
// checkerboard measures a renderer's row rounding rather than the page).
Raster Smooth(int w, int h) {
    Raster r;
    r.width = w;
    r.height = h;
    r.pixels.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - w / 2.0, dy = y - h / 3.0;
            double ring = 0.5 + 0.5 * std::cos(std::sqrt(dx * dx + dy * dy) / (w / 12.0));
            uint8_t* p = &r.pixels[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(40 + 180.0 * x / w);
            p[1] = static_cast<uint8_t>(30 + 190.0 * y / h);
            p[2] = static_cast<uint8_t>(40 + 170 * ring);
        }
    return r;
}

// Time moves only with the job's progress, so a slice ends at the yield after a page
// (not at the JPEG encoder's row yields).
class ProgressClock : public platform::Clock {
public:
    int64_t NowMillis() override { return 1000 + 1000 * static_cast<int64_t>(g_klState.progress_current); }
    void SleepMillis(int64_t) override {}
};

// The colour of the large test photos at (x, y): smooth, so a small rendering of the
// page can be compared with the formula.
void PhotoPixel(int x, int y, int w, int h, uint8_t* p) {
    p[0] = static_cast<uint8_t>(30 + 190 * x / w);
    p[1] = static_cast<uint8_t>(40 + 170 * y / h);
    p[2] = static_cast<uint8_t>(200 - 150 * (x + y) / (w + h));
}

// A large baseline JPEG written row by row straight through libjpeg (a PNM of 50
// megapixels would take 150 MB). Kept in the build tree and made once: the file appears
// under its name only when complete.
std::string LargePhoto(int w, int h) {
    std::string dir = "photos";
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/photo-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
    std::string partial = path + ".part" + std::to_string(getpid());
    FILE* out = fopen(partial.c_str(), "wb");
    if (!out) return path;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) PhotoPixel(x, y, w, h, &row[static_cast<size_t>(x) * 3]);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(out);
    rename(partial.c_str(), path.c_str());
    return path;
}

// Time moves a long way on every reading, so each time slice ends as soon as the job
// gives the processor back: one tick runs the job from one yield point to the next.
class YieldStepClock : public platform::Clock {
public:
    int64_t NowMillis() override { return now_ += 1000; }
    void SleepMillis(int64_t ms) override { now_ += ms; }
    int64_t now_ = 1000;
};

class ImageToPdf : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pdfjob-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("DEVICE_ROOT", root_.c_str(), 1);
        ASSERT_EQ(imgtest::Run("mkdir -p '" + root_ + "/mnt/sdcard' '" + root_ + "/d'"), 0);
        ASSERT_EQ(host::Start(32), kKlAccepted);
        host::Clear();
    }
    void TearDown() override {
        host::Shutdown();
        platform::SetClockForTesting(nullptr);
        if (!getenv("PDFJOB_KEEP")) imgtest::Run("rm -rf '" + root_ + "'");
    }
    std::string Real(const std::string& device) const { return root_ + device; }

    // A JPEG (cjpeg) or PNG (ImageMagick) of the pattern; returns its device path.
    std::string Picture(const std::string& name, const Raster& r) {
        std::string pnm = Real("/d/" + name + ".pnm");
        imgtest::WritePnm(pnm, r);
        std::string device = "/d/" + name;
        bool png = name.size() > 4 && name.substr(name.size() - 4) == ".png";
        std::string cmd = png ? "convert '" + pnm + "' '" + Real(device) + "'"
                              : "cjpeg -quality 95 -outfile '" + Real(device) + "' '" + pnm + "'";
        EXPECT_EQ(imgtest::Run(cmd), 0) << cmd;
        return device;
    }

    // Runs one request to its end; the result reported to the host (-1: none).
    int Convert(const std::vector<std::string>& paths, const std::string& destination, int w = 0, int h = 0) {
        if (host::Convert(paths, destination, w, h) != kKlAccepted) return -2;
        host::TickUntilSaved(2000);
        for (const host::Callback& c : host::Calls())
            if (c.type == kKlCbSaveDone) return c.value;
        return -1;
    }

    // qpdf's check of the document and pdfinfo's page lines (runs of spaces squeezed); the
    // document has that many pages.
    std::string CheckedInfo(const std::string& pdf, int pages) {
        EXPECT_EQ(imgtest::Run("qpdf --check '" + pdf + "'"), 0);
        std::string info = Capture("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + pdf + "' | tr -s ' '");
        EXPECT_NE(info.find("Pages: " + std::to_string(pages)), std::string::npos) << info;
        return info;
    }

    std::string Rendered(const std::string& pdf, int page) {
        std::string base = Real("/d/page" + std::to_string(page));
        imgtest::Run("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" + pdf +
            "' '" + base + "'");
        return base + ".ppm";
    }

    std::string root_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(ImageToPdf, OnePageBytesMatchTheLayout) {
    // On a 480 x 800 screen the first image larger than it becomes the default page.
    host::Shutdown();
    ASSERT_EQ(host::Start(32, 480, 800), kKlAccepted);
    std::string src = Picture("a.jpg", imgtest::Pattern(595, 842, 3));
    ASSERT_EQ(Convert({src}, "/d/out.pdf"), 1);
    EXPECT_EQ(g_klState.job_state, kKlJobEnded);
    std::string pdf = ReadAll(Real("/d/out.pdf"));
    ASSERT_GT(pdf.size(), 100u);
    EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.6\r\n");
    const char* plain[] = {
        "1 0 obj\n<</Type /Catalog /PageLayout /OneColumn /Pages 2 0 R >>\nendobj\r\n",
        "2 0 obj\n<</Type /Pages /Count 1 /MediaBox [0 0 595 842 ]/Kids 3 0 R >>\nendobj\r\n",
        "3 0 obj\n[4 0 R ]\nendobj\r\n",
        "4 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 595 842 ]/CropBox [0 0 595 842 ]"
        "/Resources <</XObject <</FXX1 6 0 R >>>>/Contents 7 0 R >>\nendobj\r\n",
        "5 0 obj\n<</Producer (Ventora PDFViewer) >>\nendobj\r\n",
    };
    for (const char* object : plain) EXPECT_NE(pdf.find(object), std::string::npos) << object;
    size_t image = pdf.find("6 0 obj\r\n<</Filter /DCTDecode /Type /XObject /Subtype /Image /Width 595 /Height 842 "
                            "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length ");
    EXPECT_EQ(image, 10u);   // the image comes first, straight after the header
    size_t content = pdf.find("7 0 obj\r\n<</Filter /FlateDecode /Length ");
    EXPECT_NE(content, std::string::npos);
    EXPECT_LT(content, pdf.find("1 0 obj\n"));

    size_t xref = pdf.find("xref\r\n0 8\r\n");
    ASSERT_NE(xref, std::string::npos);
    std::string lines = pdf.substr(xref + 11, 8 * 20);
    EXPECT_EQ(lines.substr(0, 20), "0000000000 65535 f\r\n");
    for (int k = 1; k < 8; ++k) {
        std::string line = lines.substr(static_cast<size_t>(k) * 20, 20);
        EXPECT_EQ(line.substr(10), " 00000 n\r\n") << k;
        size_t offset = std::stoul(line.substr(0, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(k).size() + 6, std::to_string(k) + " 0 obj"), 0) << k;
    }
    std::string tail = "trailer\r\n<</Size 8 /Root 1 0 R /Info 5 0 R >>\r\nstartxref\r\n" + std::to_string(xref) +
                       "\r\n%%EOF\r\n";
    EXPECT_EQ(pdf.substr(pdf.size() - tail.size()), tail);
    EXPECT_EQ(imgtest::Run("qpdf --check '" + Real("/d/out.pdf") + "'"), 0);
}

TEST_F(ImageToPdf, PagesAgreeWithDebianReaders) {
    Raster small = Smooth(300, 200), tall = Smooth(500, 700);
    std::vector<std::string> paths = {Picture("small.jpg", small), Picture("tall.png", tall), "/d/notes.txt"};
    imgtest::WriteFile(Real("/d/notes.txt"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    KlImageInfo png{};
    const bool png_decodes = KlImage::GetInfo(paths[1].c_str(), &png);
    ASSERT_TRUE(png_decodes);
    ASSERT_EQ(Convert(paths, "/d/Book.PDF"), 1);
    std::string pdf = Real("/d/Book.PDF");
    EXPECT_EQ(imgtest::Run("qpdf --check '" + pdf + "'"), 0);
    std::string bytes = ReadAll(pdf);
    for (const char* piece : {"3 0 obj\n[4 0 R 5 0 R 6 0 R ]\nendobj\r\n", "7 0 obj\n<</Producer ",
                              "8 0 obj\r\n<</Filter /DCTDecode ", "9 0 obj\r\n<</Filter /FlateDecode ",
                              "12 0 obj\r\n<</Filter /DCTDecode ", "13 0 obj\r\n<</Filter /FlateDecode ",
                              "xref\r\n0 14\r\n"})
        EXPECT_NE(bytes.find(piece), std::string::npos) << piece;
    std::string info = Capture("pdfinfo -f 1 -l 3 '" + pdf + "' | tr -s ' '");
    EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("PDF version: 1.6"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer: Ventora PDFViewer"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 1 size: 300 x 200 pts"), std::string::npos) << info;
    EXPECT_NE(info.find(png_decodes ? "Page 2 size: 500 x 700 pts" : "Page 2 size: 720 x 1280 pts"), std::string::npos)
        << info;
    EXPECT_NE(info.find("Page 3 size: 720 x 1280 pts"), std::string::npos) << info;   // screen, portrait

    std::string list = Capture("pdfimages -list '" + pdf + "'");
    std::istringstream rows(list);
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    int sizes[3][2] = {{300, 200}, {500, 700}, {720, 1280}};
    if (!png_decodes) sizes[1][0] = 720, sizes[1][1] = 1280;
    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(std::getline(rows, line)) << list;
        std::istringstream f(line);
        int p, num, w, h, comp, bpc;
        std::string type, colour, enc;
        f >> p >> num >> type >> w >> h >> colour >> comp >> bpc >> enc;
        EXPECT_EQ(p, page);
        EXPECT_EQ(w, sizes[page - 1][0]);
        EXPECT_EQ(h, sizes[page - 1][1]);
        EXPECT_EQ(colour, "rgb");
        EXPECT_EQ(comp, 3);
        EXPECT_EQ(bpc, 8);
        EXPECT_EQ(enc, "jpeg");
    }
    EXPECT_GT(Psnr(imgtest::ReadPnm(Rendered(pdf, 1)), small), 30);
    Raster white;
    white.width = 720;
    white.height = 1280;
    white.pixels.assign(720u * 1280u * 3u, 255);
    EXPECT_GT(Psnr(imgtest::ReadPnm(Rendered(pdf, 2)), png_decodes ? tall : white), 30);
    EXPECT_GT(Psnr(imgtest::ReadPnm(Rendered(pdf, 3)), white), 30);
    EXPECT_EQ(imgtest::Run("mutool draw -q -r 36 -o '" + Real("/d/mu%d.png") + "' '" + pdf + "'"), 0);
    struct stat st;
    EXPECT_EQ(stat(Real("/d/mu3.png").c_str(), &st), 0);
}

TEST_F(ImageToPdf, FixedPageScalesAndCentres) {
    Raster big = Smooth(4000, 3000);
    std::vector<std::string> paths = {Picture("big.jpg", big), Picture("wide.jpg", Smooth(3000, 2000)),
                                      Picture("narrow.jpg", Smooth(800, 2000))};
    ASSERT_EQ(Convert(paths, "/d/fixed.pdf", 1000, 1400), 1);
    std::string pdf = Real("/d/fixed.pdf");
    EXPECT_EQ(imgtest::Run("qpdf --check '" + pdf + "'"), 0);
    std::string info = Capture("pdfinfo '" + pdf + "' | tr -s ' '"), list = Capture("pdfimages -list '" + pdf + "' | tr -s ' '");
    EXPECT_NE(info.find("Page size: 1000 x 1400 pts"), std::string::npos) << info;
    // The decoder stops at its nearest DCT scale at or above the page image (1500 x 1125
    // here); the page places it at 1000 x 750.
    EXPECT_NE(list.find(" 1 0 image "), std::string::npos) << list;
    EXPECT_NE(list.find(" 3 2 image 800 2000 rgb 3 8 jpeg"), std::string::npos) << list;
    EXPECT_NE(list.find(" rgb 3 8 jpeg"), std::string::npos) << list;
    std::string qdf = Real("/d/fixed-qdf.pdf");
    ASSERT_EQ(imgtest::Run("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'"), 0);
    std::string expanded = ReadAll(qdf);
    EXPECT_NE(expanded.find("q 1000 0 0 750 0 325 cm /FXX1 Do Q "), std::string::npos);
    // The factor is cut to hundredths (0.33, not 0.3333); a narrower image keeps its size.
    EXPECT_NE(expanded.find("q 990 0 0 660 5 370 cm /FXX2 Do Q "), std::string::npos);
    EXPECT_NE(expanded.find("q 800 0 0 2000 100 -300 cm /FXX3 Do Q "), std::string::npos);
    // The rendered middle band is the picture at 1000 x 750.
    Raster page = imgtest::ReadPnm(Rendered(pdf, 1));
    ASSERT_EQ(page.width, 1000);
    std::string scaled = Real("/d/scaled.ppm");
    ASSERT_EQ(imgtest::Run("convert '" + Real("/d/big.jpg.pnm") + "' -resize '1000x750!' '" + scaled + "'"), 0);
    Raster expect = imgtest::ReadPnm(scaled), band = expect;
    for (int y = 0; y < 750; ++y)
        std::copy_n(&page.pixels[(static_cast<size_t>(y) + 325) * 3000], 3000, &band.pixels[static_cast<size_t>(y) * 3000]);
    EXPECT_GT(Psnr(band, expect), 30);
}

TEST_F(ImageToPdf, RefusalsKeepTheOldDestination) {
    std::string src = Picture("a.jpg", imgtest::Pattern(64, 48, 3));
    imgtest::WriteFile(Real("/d/old.pdf"), {'o', 'l', 'd'});
    struct Case {
        std::string destination;
        int w, h;
        int32_t last_error;
    } cases[] = {
        {"/d/old.pdf", 600, 0, 1},                               // below half the screen height
        {"/d/out.txt", 0, 0, 1},                                 // not a PDF name
        {"/d/" + std::string(1015, 'n') + ".pdf", 0, 0, -1},     // temporary name would not fit
        {"/nowhere/old.pdf", 0, 0, -1},                          // folder missing: no temporary file
    };
    for (const Case& c : cases) {
        host::Clear();
        EXPECT_EQ(Convert({src}, c.destination, c.w, c.h), 0) << c.destination.size();
        EXPECT_EQ(KlLastError, c.last_error) << c.destination.size();
    }
    EXPECT_EQ(ReadAll(Real("/d/old.pdf")), "old");
    EXPECT_EQ(Capture("ls '" + Real("/d") + "' | grep -c qpk"), "0\n");

    // A good run replaces it; the temporary folder probe leaves nothing behind.
    host::Clear();
    EXPECT_EQ(Convert({src}, "/d/old.pdf"), 1);
    EXPECT_EQ(ReadAll(Real("/d/old.pdf")).substr(0, 8), "%PDF-1.6");
    EXPECT_EQ(Capture("ls -A '" + Real("/mnt/sdcard") + "'"), "");

    imgtest::Run("rm -rf '" + Real("/mnt/sdcard") + "'");
    host::Clear();
    EXPECT_EQ(Convert({src}, "/d/old.pdf"), 0);
    EXPECT_EQ(KlLastError, -17);
}

TEST_F(ImageToPdf, ProgressAndCancelThroughTheEngine) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(Picture("p" + std::to_string(i) + ".jpg", imgtest::Pattern(64, 64, 3)));
    SteppingClock clock;
    platform::SetClockForTesting(&clock);
    ASSERT_EQ(Convert(paths, "/d/three.pdf"), 1);
    std::vector<int32_t> percents;
    for (const host::Callback& c : host::Calls())
        if (c.type == kKlCbProgress && !c.words.empty()) percents.push_back(c.words[2]);
    // Reported only when the percent changes; the JPEG encoder adds work units of its own.
    ASSERT_GE(percents.size(), 3u);
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
    EXPECT_GT(percents.front(), 0);
    EXPECT_LE(percents.back(), 100);

    // Cancelled after its first page: no result, no temporary file, old file kept.
    imgtest::WriteFile(Real("/d/keep.pdf"), {'k'});
    host::Clear();
    ASSERT_EQ(host::Convert(paths, "/d/keep.pdf"), kKlAccepted);
    for (int tick = 0; tick < 200 && g_klState.progress_current < 37; ++tick) host::Simple(kKlEventTimer);
    ASSERT_GE(g_klState.progress_current, 37);
    ASSERT_LT(g_klState.progress_current, 100);
    host::Simple(kKlEventCancel);
    for (int tick = 0; tick < 20; ++tick) host::Simple(kKlEventTimer);
    bool saved = false, cancelled = false;
    for (const host::Callback& c : host::Calls()) {
        saved |= c.type == kKlCbSaveDone;
        cancelled |= c.type == kKlCbCancelled;
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(g_klState.job_state, kKlJobEnded);
    EXPECT_EQ(ReadAll(Real("/d/keep.pdf")), "k");
    EXPECT_EQ(Capture("ls '" + Real("/d") + "' | grep -c qpk"), "0\n");
    // The engine takes the next request.
    host::Clear();
    EXPECT_EQ(Convert(paths, "/d/keep.pdf"), 1);
}

TEST_F(ImageToPdf, ShutdownDuringAJobLeavesNothingStale) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(Picture("s" + std::to_string(i) + ".jpg", Smooth(64, 64)));
    ProgressClock clock;
    platform::SetClockForTesting(&clock);
    ASSERT_EQ(host::Convert(paths, "/d/first.pdf"), kKlAccepted);
    for (int tick = 0; tick < 200 && g_klState.progress_current < 37; ++tick) host::Simple(kKlEventTimer);
    ASSERT_EQ(g_klState.job_state, kKlJobConverting);   // the writer is open
    // Shutdown ends the job through its outer frame, past the driver's clean-up; the
    // heap goes back whole and the next engine must not find the old writer holder.
    host::Shutdown();
    EXPECT_EQ(Capture("ls '" + Real("/d") + "' | grep -c qpk"), "0\n");   // temporary file removed
    ASSERT_EQ(host::Start(32), kKlAccepted);
    host::Clear();
    EXPECT_EQ(Convert(paths, "/d/second.pdf"), 1);
    EXPECT_EQ(imgtest::Run("qpdf --check '" + Real("/d/second.pdf") + "'"), 0);
}

TEST_F(ImageToPdf, OutputGetsThePlainCreateModeOrTheReplacedFilesMode) {
    std::string src = Picture("a.jpg", imgtest::Pattern(64, 48, 3));
    imgtest::WriteFile(Real("/d/kept.pdf"), {'o'});
    ASSERT_EQ(chmod(Real("/d/kept.pdf").c_str(), 0604), 0);
    struct {
        const char* destination;
        mode_t umask_value, expected;
    } cases[] = {
        {"/d/new022.pdf", 022, 0644},
        {"/d/new027.pdf", 027, 0640},
        {"/d/kept.pdf", 077, 0604},   // a replaced file keeps its mode
    };
    mode_t saved = umask(022);
    for (const auto& c : cases) {
        umask(c.umask_value);
        host::Clear();
        EXPECT_EQ(Convert({src}, c.destination), 1) << c.destination;
        struct stat st{};
        ASSERT_EQ(stat(Real(c.destination).c_str(), &st), 0) << c.destination;
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.destination;
    }
    umask(saved);
}

TEST_F(ImageToPdf, SourcesThatAreNoFilesAndPathsTooLongForTheirSlot) {
    std::string src = Picture("a.jpg", imgtest::Pattern(64, 48, 3));
    // A directory and a FIFO are refused before detection: white pages, no hang.
    ASSERT_EQ(imgtest::Run("mkdir '" + Real("/d/folder.jpg") + "' && mkfifo '" + Real("/d/pipe.jpg") + "'"), 0);
    ASSERT_EQ(Convert({src, "/d/folder.jpg", "/d/pipe.jpg"}, "/d/odd.pdf"), 1);
    std::string info = Capture("pdfinfo -f 1 -l 3 '" + Real("/d/odd.pdf") + "' | tr -s ' '");
    EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 2 size: 720 x 1280 pts"), std::string::npos) << info;

    // A path that does not fit its 1,023-byte slot fails the job instead of converting
    // the cut name (which is another file; here it exists).
    std::string folder = "/d";
    for (int i = 0; i < 4; ++i) folder += "/" + std::string(200, char('p' + i));
    std::string base = folder + "/" + std::string(1023 - folder.size() - 1, 'x');   // 1,023 bytes
    ASSERT_EQ(imgtest::Run("mkdir -p '" + Real(folder) + "'"), 0);
    imgtest::WriteFile(Real(base), imgtest::ReadFile(Real(src)));
    for (const std::string& path : {base + ".jpg", base}) {
        host::Clear();
        bool fits = path.size() <= 1023;
        EXPECT_EQ(Convert({src, path}, "/d/long.pdf"), fits ? 1 : 0) << path.size();
        EXPECT_EQ(KlLastError, fits ? 1 : kKlErrorPathTooLong) << path.size();
        struct stat st;
        EXPECT_EQ(stat(Real("/d/long.pdf").c_str(), &st) == 0, fits) << path.size();
    }
}

// A host that cancels wherever the job happens to be: at each of its yield points in
// turn. Every cancel gives back all the heap the job took (the JPEG encoder's buffer
// too), leaves no temporary file, and the same job still succeeds afterwards.
TEST_F(ImageToPdf, CancelAtEveryYieldPointGivesTheHeapBack) {
    // A small screen keeps the white page small: the test's time grows with the square of
    // the yield points.
    host::Shutdown();
    ASSERT_EQ(host::Start(32, 16, 24), kKlAccepted);
    std::vector<std::string> paths = {Picture("c1.jpg", Smooth(48, 16)), "/d/none.jpg",
                                      Picture("c2.jpg", Smooth(24, 12))};
    YieldStepClock clock;
    platform::SetClockForTesting(&clock);
    ASSERT_EQ(host::Convert(paths, "/d/whole.pdf"), kKlAccepted);
    int ticks = host::TickUntilSaved(5000);
    ASSERT_EQ(host::Calls().back().type, kKlCbSaveDone);
    ASSERT_GT(ticks, 16 + 24 + 12);   // the encoder yields once per row
    const int64_t baseline = KlHeapBytesTaken();
    for (int k = 1; k < ticks; ++k) {
        host::Clear();
        ASSERT_EQ(host::Convert(paths, "/d/cancelled.pdf"), kKlAccepted);
        for (int i = 0; i < k; ++i) host::Simple(kKlEventTimer);
        host::Simple(kKlEventCancel);
        for (const host::Callback& c : host::Calls()) ASSERT_NE(c.type, kKlCbSaveDone) << k;
        ASSERT_EQ(KlHeapBytesTaken(), baseline) << "after a cancel at yield point " << k;
    }
    EXPECT_EQ(Capture("ls '" + Real("/d") + "' | grep -c -e qpk -e cancelled"), "0\n");
    host::Clear();
    EXPECT_EQ(Convert(paths, "/d/after.pdf"), 1);
    EXPECT_EQ(imgtest::Run("qpdf --check '" + Real("/d/after.pdf") + "'"), 0);
}

// At the office host's 32 MB heap a 20 or 50 megapixel photo does not fit at full size:
// it is decoded at the largest N/8 scale that fits and drawn at the page's size, and the
// document keeps every page.
TEST_F(ImageToPdf, LargePhotosAreDecodedSmallerAndKeepTheirPages) {
    struct {
        int w, h;
    } photos[] = {{5000, 4000}, {8660, 5774}};
    std::vector<std::string> paths;
    for (const auto& p : photos) {
        std::string built = LargePhoto(p.w, p.h);
        std::string device = "/d/photo" + std::to_string(paths.size()) + ".jpg";
        char* absolute = realpath(built.c_str(), nullptr);
        ASSERT_NE(absolute, nullptr) << built;
        int linked = symlink(absolute, Real(device).c_str());
        free(absolute);
        ASSERT_EQ(linked, 0) << built;
        paths.push_back(device);
        paths.push_back(Picture("small" + std::to_string(paths.size()) + ".jpg", Smooth(64, 48)));
    }
    ASSERT_EQ(Convert(paths, "/d/photos.pdf"), 1);
    std::string pdf = Real("/d/photos.pdf");
    std::string info = CheckedInfo(pdf, 4);
    EXPECT_NE(info.find("Page 1 size: 5000 x 4000 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 3 size: 8660 x 5774 pts"), std::string::npos) << info;
    std::string list = Capture("pdfimages -list '" + pdf + "'");
    std::istringstream rows(list);
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    for (int page = 1; page <= 4; ++page) {
        ASSERT_TRUE(std::getline(rows, line)) << list;
        if (page % 2 == 0) continue;
        std::istringstream f(line);
        int p, num, w, h;
        std::string type;
        f >> p >> num >> type >> w >> h;
        const auto& photo = photos[page / 2];
        // Smaller than full size, at one of the eighths 1/8 to 7/8 (libjpeg rounds up).
        int eighths = 0;
        for (int n = 1; n < 8; ++n)
            if (w == (photo.w * n + 7) / 8 && h == (photo.h * n + 7) / 8) eighths = n;
        EXPECT_NE(eighths, 0) << line;
    }
    // The picture fills its page: a small rendering matches the photo's formula.
    for (int page : {1, 3}) {
        Raster shown = imgtest::ReadPnm([&] {
            std::string base = Real("/d/small" + std::to_string(page));
            imgtest::Run("pdftoppm -r 4 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                         " -singlefile '" + pdf + "' '" + base + "'");
            return base + ".ppm";
        }());
        ASSERT_GT(shown.width, 0);
        Raster expect = shown;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                PhotoPixel(x, y, shown.width, shown.height, &expect.pixels[(static_cast<size_t>(y) * shown.width + x) * 3]);
        EXPECT_GT(Psnr(shown, expect), 28) << page;
    }
}

namespace {

// One file of every format the image library decodes becomes its own page at the
// picture's size (automatic page sizes), none of them a white stand-in.
TEST_F(ImageToPdf, EveryDecodedFormatBecomesItsPage) {
    Raster picture = Smooth(240, 160);
    std::string pnm = Real("/d/source.ppm");
    imgtest::WritePnm(pnm, picture);
    const std::string q = "'" + pnm + "'";
    struct Format { const char* name; std::string command; };
    const Format formats[] = {
        {"photo.jpg", "cjpeg -quality 95 -outfile OUT " + q},
        {"picture.png", "convert " + q + " PNG24:OUT"},
        {"picture.gif", "convert " + q + " -colors 200 GIF:OUT"},
        {"picture.bmp", "convert " + q + " bmp3:OUT"},
        {"picture.pcx", "ppmtopcx -24bit " + q + " > OUT"},
        {"picture.wbmp", "ppmtopgm " + q + " | pgmtopbm | pbmtowbmp > OUT"},
        {"picture.tif", "convert " + q + " -compress lzw TIFF:OUT"},
    };
    std::vector<std::string> paths;
    for (const Format& f : formats) {
        std::string device = std::string("/d/") + f.name, command = f.command;
        command.replace(command.find("OUT"), 3, "'" + Real(device) + "'");
        ASSERT_EQ(imgtest::Run("{ " + command + "; }"), 0) << command;
        paths.push_back(device);
    }
    // A DIB and a zlib-wrapped BMP made from the BMP.
    std::vector<uint8_t> bmp = imgtest::ReadFile(Real("/d/picture.bmp"));
    imgtest::WriteFile(Real("/d/picture.dib"), std::vector<uint8_t>(bmp.begin() + 14, bmp.end()));
    paths.push_back("/d/picture.dib");
    uLongf n = compressBound(bmp.size());
    std::vector<uint8_t> z(n);
    ASSERT_EQ(compress(z.data(), &n, bmp.data(), bmp.size()), Z_OK);
    z.resize(n);
    imgtest::WriteFile(Real("/d/wrapped.bmp"), z);
    paths.push_back("/d/wrapped.bmp");

    ASSERT_EQ(Convert(paths, "/d/formats.pdf"), 1);
    std::string pdf = Real("/d/formats.pdf");
    EXPECT_EQ(imgtest::Run("qpdf --check '" + pdf + "'"), 0);
    std::string info = Capture("pdfinfo -f 1 -l 20 '" + pdf + "' | tr -s ' '");
    EXPECT_NE(info.find("Pages: " + std::to_string(paths.size())), std::string::npos) << info;
    std::istringstream rows(Capture("pdfimages -list '" + pdf + "'"));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    for (size_t page = 1; page <= paths.size(); ++page) {
        SCOPED_TRACE(paths[page - 1]);
        EXPECT_NE(info.find("Page " + std::to_string(page) + " size: 240 x 160 pts"), std::string::npos) << info;
        ASSERT_TRUE(std::getline(rows, line));
        std::istringstream f(line);
        int p, num, w, h;
        std::string type;
        f >> p >> num >> type >> w >> h;
        EXPECT_EQ(p, static_cast<int>(page));
        EXPECT_EQ(w, 240);
        EXPECT_EQ(h, 160);
        Raster shown = imgtest::ReadPnm(Rendered(pdf, static_cast<int>(page)));
        ASSERT_EQ(shown.width, 240);
        if (paths[page - 1].find("wbmp") != std::string::npos) {
            // Black and white: about half of the pixels are dark, none is a blank page.
            size_t dark = 0;
            for (uint8_t v : shown.pixels) dark += v < 128;
            EXPECT_GT(dark, shown.pixels.size() / 5);
        } else {
            EXPECT_GT(Psnr(shown, picture), 28);
        }
    }
}

}  // namespace

namespace {

void Put32Be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// Sizes past what any page or heap holds: a PNG declaring 65535 x 65535, a TIFF declaring
// 100000 x 100000, a PCX of 65536 x 65536 and a GIF whose screen declares 65535 x 65535
// around a 320 x 240 frame. Each becomes a page within PDF's 14,400 units (its picture,
// or white when it cannot be read), and the good pages around them are kept.
TEST_F(ImageToPdf, HugeDeclaredSizesKeepEveryPageWithinTheLimit) {
    Raster picture = Smooth(64, 48);
    std::string good = Picture("good.jpg", picture);
    std::string pnm = Real("/d/small.ppm");
    imgtest::WritePnm(pnm, Smooth(320, 240));
    ASSERT_EQ(imgtest::Run("convert '" + pnm + "' PNG24:'" + Real("/d/huge.png") + "'"), 0);
    std::vector<uint8_t> png = imgtest::ReadFile(Real("/d/huge.png"));
    Put32Be(png, 16, 65535);
    Put32Be(png, 20, 65535);
    Put32Be(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    imgtest::WriteFile(Real("/d/huge.png"), png);
    ASSERT_EQ(imgtest::Run("convert '" + pnm + "' -compress none TIFF:'" + Real("/d/huge.tif") + "' && tiffset -s 256 "
                           "100000 '" + Real("/d/huge.tif") + "' && tiffset -s 257 100000 '" + Real("/d/huge.tif") + "'"),
              0);
    ASSERT_EQ(imgtest::Run("{ ppmtopcx -24bit '" + pnm + "' > '" + Real("/d/huge.pcx") + "'; }"), 0);
    std::vector<uint8_t> pcx = imgtest::ReadFile(Real("/d/huge.pcx"));
    pcx[4] = pcx[5] = pcx[6] = pcx[7] = 0;
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;
    imgtest::WriteFile(Real("/d/huge.pcx"), pcx);
    ASSERT_EQ(imgtest::Run("convert '" + pnm + "' -colors 100 GIF:'" + Real("/d/screen.gif") + "'"), 0);
    std::vector<uint8_t> gif = imgtest::ReadFile(Real("/d/screen.gif"));
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
    imgtest::WriteFile(Real("/d/screen.gif"), gif);

    std::vector<std::string> paths = {good, "/d/huge.png", "/d/huge.tif", "/d/huge.pcx", "/d/screen.gif", good};
    ASSERT_EQ(Convert(paths, "/d/huge.pdf"), 1);
    std::string pdf = Real("/d/huge.pdf");
    std::string info = CheckedInfo(pdf, 6);
    EXPECT_NE(info.find("Page 1 size: 64 x 48 pts"), std::string::npos) << info;
    for (int page = 2; page <= 5; ++page)
        EXPECT_NE(info.find("Page " + std::to_string(page) + " size: 14400 x 14400 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 6 size: 64 x 48 pts"), std::string::npos) << info;
    // The GIF's frame is its picture; the good pages are the photo.
    std::istringstream rows(Capture("pdfimages -list '" + pdf + "'"));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    for (int page = 1; page <= 6; ++page) {
        ASSERT_TRUE(std::getline(rows, line));
        std::istringstream f(line);
        int p, num, w, h;
        std::string type;
        f >> p >> num >> type >> w >> h;
        EXPECT_LE(w, 14400) << line;
        EXPECT_LE(h, 14400) << line;
        if (page == 5) {
            EXPECT_EQ(w, 320) << line;
            EXPECT_EQ(h, 240) << line;
        }
    }
    EXPECT_GT(Psnr(imgtest::ReadPnm(Rendered(pdf, 1)), picture), 30);
    EXPECT_GT(Psnr(imgtest::ReadPnm(Rendered(pdf, 6)), picture), 30);
}

// A real PNG and TIFF too large for the office host's 32 MB heap at their page size are
// decoded at half the size (a quarter for the TIFF's strips of RGBA) and fill their pages.
TEST_F(ImageToPdf, LargePngAndTiffAreDecodedSmallerAndFillTheirPages) {
    const std::string png = Real("/d/large.png"), tif = Real("/d/large.tif");
    ASSERT_EQ(imgtest::Run("convert -size 5000x3500 gradient:red-blue -quality 10 PNG24:'" + png + "'"), 0);
    ASSERT_EQ(imgtest::Run("convert -size 5000x3500 gradient:red-blue -compress lzw TIFF:'" + tif + "'"), 0);
    ASSERT_EQ(Convert({"/d/large.png", "/d/large.tif"}, "/d/large.pdf"), 1);
    std::string pdf = Real("/d/large.pdf");
    std::string info = CheckedInfo(pdf, 2);
    EXPECT_NE(info.find("Page 1 size: 5000 x 3500 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 2 size: 5000 x 3500 pts"), std::string::npos) << info;
    std::istringstream rows(Capture("pdfimages -list '" + pdf + "'"));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_TRUE(std::getline(rows, line));
        std::istringstream f(line);
        int p, num, w, h;
        std::string type;
        f >> p >> num >> type >> w >> h;
        EXPECT_LT(w, 5000) << line;
        EXPECT_GE(w, 1250) << line;
        EXPECT_EQ(w * 7, h * 10) << line;
        std::string base = Real("/d/lr" + std::to_string(page));
        imgtest::Run("pdftoppm -r 2 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" +
                     pdf + "' '" + base + "'");
        Raster shown = imgtest::ReadPnm(base + ".ppm");
        ASSERT_GT(shown.width, 0);
        // Red at the top, blue at the bottom: the picture, not a white page.
        EXPECT_GT(shown.pixels[0], 200);
        EXPECT_LT(shown.pixels[2], 60);
        EXPECT_GT(shown.pixels[shown.pixels.size() - 1], 200);
    }
}

// Transparent parts of a splash PNG, a GIF with a transparent index, a 32-bit BMP with
// alpha and an RGBA TIFF show white on their pages, as ImageMagick puts them over white;
// the colour stored under them (black) never shows.
TEST_F(ImageToPdf, TransparentPartsShowWhiteOnThePage) {
    Raster picture = Smooth(120, 80);
    std::string pnm = Real("/d/picture.ppm");
    imgtest::WritePnm(pnm, picture);
    // Opaque in the middle, fading to fully transparent at the corners, where the colour
    // stored under the transparency is black.
    const std::string alpha = " \\( -size 120x80 radial-gradient:white-black -level 0,70% \\) -alpha off -compose "
                              "copy_opacity -composite -background black -alpha background ";
    struct Format { const char* name; std::string command; };
    const Format formats[] = {
        {"splash.png", "convert '" + pnm + "'" + alpha + "PNG32:OUT"},
        {"splash.bmp", "convert '" + pnm + "'" + alpha + "BMP:OUT"},
        {"splash.tif", "convert '" + pnm + "'" + alpha + "-compress lzw TIFF:OUT"},
        {"splash.gif", "convert '" + pnm + "'" + alpha + "-channel A -threshold 50% +channel +dither -colors 64 GIF:OUT"},
    };
    std::vector<std::string> paths;
    for (const Format& f : formats) {
        std::string device = std::string("/d/") + f.name, command = f.command;
        command.replace(command.find("OUT"), 3, "'" + Real(device) + "'");
        ASSERT_EQ(imgtest::Run("{ " + command + "; }"), 0) << command;
        paths.push_back(device);
    }
    ASSERT_EQ(Convert(paths, "/d/splash.pdf"), 1);
    std::string pdf = Real("/d/splash.pdf");
    for (size_t page = 1; page <= paths.size(); ++page) {
        SCOPED_TRACE(paths[page - 1]);
        std::string shown = Real("/d/shown" + std::to_string(page) + ".ppm");
        ASSERT_EQ(imgtest::Run("/usr/bin/convert '" + Real(paths[page - 1]) + "' -background white -alpha remove "
                               "-alpha off -depth 8 '" + shown + "'"), 0);
        Raster want = imgtest::ReadPnm(shown);
        Raster page_shown = imgtest::ReadPnm(Rendered(pdf, static_cast<int>(page)));
        // The page's own JPEG read by djpeg (no renderer's decoding counts): what a JPEG of
        // quality 80 and the 16-bit page bitmap lose, never a black background (< 15 dB).
        std::string n = std::to_string(page), own = Real("/d/own" + n);
        ASSERT_EQ(imgtest::Run("{ pdfimages -j -f " + n + " -l " + n + " '" + pdf + "' '" + own + "' && djpeg '" + own +
                               "-000.jpg' > '" + own + ".ppm'; }"), 0);
        EXPECT_GT(Psnr(imgtest::ReadPnm(own + ".ppm"), want), 30);
        // The corner is transparent: white, not the black under it.
        ASSERT_EQ(page_shown.width, 120);
        EXPECT_GT(page_shown.pixels[0] + page_shown.pixels[1] + page_shown.pixels[2], 3 * 240);
    }
}

}  // namespace
