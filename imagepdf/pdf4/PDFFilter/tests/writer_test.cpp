// The PDF writer used directly: the operations the job does not use (JPEG data read
// from its header, raw pixels, fonts), its error codes, and an abandoned document.
// qpdf and pdfimages read the results.
#include "pdf4/pdf_writer.h"

#include "engine_host.h"
#include "image_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PDFWriterTest : public imgtest::Engine {};

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> b = imgtest::ReadFile(path);
    return std::string(b.begin(), b.end());
}

// Runs a shell command and returns its standard output with runs of spaces squeezed to one, so
// that column-aligned listings can be matched with fixed strings. If popen fails the result is
// empty, and the caller's search then fails the test.
std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null | tr -s ' '").c_str(), "r");
    char buffer[4096];
    size_t n;
    while (p && (n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    if (p) pclose(p);
    return out;
}

}  // namespace

TEST_F(PDFWriterTest, JpegDataRawPixelsAndErrorCodes) {
    std::vector<uint8_t> grey = imgtest::Cjpeg(*this, imgtest::Pattern(40, 30, 1), "-quality 90", "grey");
    ASSERT_FALSE(grey.empty());
    std::string path = Path("w.pdf");
    // Begin is given a writable, terminated character buffer, so the path is copied into a vector
    // with a zero added.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    auto* writer = PDFNew<PDFWriter>();
    PDFRectF box{0, 0, 40, 30};
    ASSERT_EQ(writer->Begin(2, box, name.data()), kPDFOk);
    // Page 0 is within the announced two pages but has not been created yet, which is a different
    // error from index 2, which lies outside them.
    EXPECT_EQ(writer->SetPageBoxes(0, box), kPDFNoPage);
    EXPECT_EQ(writer->CreatePage(2), kPDFBadPage);
    ASSERT_EQ(writer->CreatePage(0), kPDFOk);
    writer->SetPageBoxes(0, box);
    const uint8_t bmp[] = {'B', 'M', 0, 0, 0, 0, 0};
    EXPECT_EQ(writer->AddJpegData(0, bmp, sizeof(bmp), box), kPDFNotJpeg);
    EXPECT_EQ(PDFDataType(bmp, sizeof(bmp)), 0);
    // A width of zero is refused before any image is added. The page stays usable after these
    // failures, as the next call shows.
    PDFJpegInfo empty{0, 10, 3, 0, grey.data(), 1};
    EXPECT_EQ(writer->AddJpegImage(0, &empty, box), kPDFBadArgument);
    ASSERT_EQ(writer->AddJpegData(0, grey.data(), static_cast<int>(grey.size()), box), kPDFOk);
    ASSERT_EQ(writer->FinishPage(0), kPDFOk);

    std::vector<uint8_t> pixels(4 * 4 * 3, 200);
    PDFRawImage raw{4, 4, 3, pixels.data()};
    ASSERT_EQ(writer->CreatePage(1), kPDFOk);
    writer->SetPageBoxes(1, box);
    ASSERT_EQ(writer->AddRawImage(1, &raw, box), kPDFOk);
    ASSERT_EQ(writer->FinishPage(1), kPDFOk);
    // The font is requested while the document is still open; its dictionary is looked for in the
    // finished file below.
    EXPECT_GT(writer->NewFont(), 0);
    EXPECT_TRUE(writer->Close(1));
    PDFDelete(writer);

    EXPECT_EQ(imgtest::Run("qpdf --check '" + path + "'"), 0);
    std::string list = Capture("pdfimages -list '" + path + "'");
    // The fields are page, image number, type, width, height, colour, components, bits and
    // encoding. The jpeg encoding shows that the data is stored as JPEG, while the raw pixels are
    // listed as a plain image.
    EXPECT_NE(list.find(" 1 0 image 40 30 gray 1 8 jpeg"), std::string::npos) << list;
    EXPECT_NE(list.find(" 2 1 image 4 4 rgb 3 8 image"), std::string::npos) << list;
    EXPECT_NE(ReadText(path).find("/BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"), std::string::npos);
}

TEST_F(PDFWriterTest, AbandonedDocumentKeepsOnlyWrittenStreams) {
    std::vector<uint8_t> jpeg = imgtest::Cjpeg(*this, imgtest::Pattern(16, 16, 3), "", "p");
    std::string path = Path("a.pdf");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    PDFExport holder;
    int32_t rect[4] = {0, 0, 16, 16};
    ASSERT_EQ(holder.Open(name.data(), rect, 1), 1);
    holder.writer_->CreatePage(0);
    PDFJpegInfo info{16, 16, 3, 0, jpeg.data(), static_cast<int32_t>(jpeg.size())};
    PDFRectF box{0, 0, 16, 16};
    ASSERT_EQ(holder.writer_->AddJpegImage(0, &info, box), kPDFOk);
    holder.writer_->FinishPage(0);
    // Closing with 0 abandons the document: the header and the finished streams stay in the file,
    // but no cross-reference table is written.
    EXPECT_TRUE(holder.Close(0));
    std::string bytes = ReadText(path);
    EXPECT_EQ(bytes.substr(0, 10), "%PDF-1.6\r\n");
    EXPECT_NE(bytes.find("endstream\r\nendobj\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("xref"), std::string::npos);
    // This search would also match 11 0 obj, so it rules out every object number that ends in 1.
    EXPECT_EQ(bytes.find("1 0 obj"), std::string::npos);
    // A file that cannot be created leaves the holder empty; the first page then fails.
    char missing[] = "/no/such/dir/x.pdf";
    // Open returns 1 even here, so the null writer_ is what shows the failure, and Close then
    // returns false.
    EXPECT_EQ(holder.Open(missing, rect, 1), 1);
    EXPECT_EQ(holder.writer_, nullptr);
    EXPECT_FALSE(holder.Close(1));
}
