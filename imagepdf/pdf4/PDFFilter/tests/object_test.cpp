// The PDF object model: the formatter's placeholders, PDFString's inline and heap
// buffers, name encoding, array and dictionary sharing and lookups.
#include "pdf4/pdf_object.h"

#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test gets its own started engine. A fatal failure in SetUp skips the test body, but
// googletest still calls TearDown.
class PDFModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(host::Start(), kKlAccepted); }
    void TearDown() override { host::Shutdown(); }
};

template <typename... Args>
std::string Fmt(const char* format, Args... args) {
    PDFString s;
    s.Format(format, args...);
    // Taking the length from Length() rather than from a terminator lets the comparisons check the
    // stored length as well as the bytes.
    return std::string(s.Text(), static_cast<size_t>(s.Length()));
}

}  // namespace

TEST_F(PDFModelTest, FormatterPlaceholders) {
    EXPECT_EQ(Fmt("{0:d}{1:d}", 1, 2), "12");
    EXPECT_EQ(Fmt("a{1:d}b", 1, 2), "a");               // index 1 before 0 ends it
    // A positive width pads a string on the right but an integer on the left, and a minus sign
    // swaps the side in both cases.
    EXPECT_EQ(Fmt("[{0:5s}]", "ab"), "[ab   ]");
    EXPECT_EQ(Fmt("[{0:-5s}]", "ab"), "[   ab]");
    EXPECT_EQ(Fmt("[{0:5d}]", 42), "[   42]");
    EXPECT_EQ(Fmt("[{0:-5d}]", 42), "[42   ]");
    // The sign counts towards the width and comes before the zeros: five places hold the minus,
    // two zeros and 42.
    EXPECT_EQ(Fmt("[{0:05d}]", -42), "[-0042]");
    EXPECT_EQ(Fmt("FXX{0:d}", 1), "FXX1");
    // An index already used may come back later, as 0 does here at the end; only skipping ahead to
    // an unseen index stops the output.
    EXPECT_EQ(Fmt("{0:d} {1:x} {2:o} {3:b} {0:d}", -7, 255, 8, 5), "-7 ff 10 101 -7");
    EXPECT_EQ(Fmt("{0:ud} {0:ux}", -1), "4294967295 ffffffff");
    // A doubled brace gives one brace, while a lone closing brace outside a placeholder is copied
    // as it stands.
    EXPECT_EQ(Fmt("{{{0:c}}} }", 'x'), "{x} }");
    EXPECT_EQ(Fmt("{0:.10g} {1:.10g} {2:.10g} {3:.10g}", 595.0, 0.5, 1.25, 1.0 / 3), "595 0.5 1.25 0.3333333333");
    // Rounding -0.004 to two places leaves zero, yet the sign is kept.
    EXPECT_EQ(Fmt("{0:.2f} {1:.2f} {2:.3g}", 2.0, -0.004, -1.5), "2.00 -0.00 -1.5");
    // Mixed widths: a double between integers is read as a double.
    EXPECT_EQ(Fmt("{0:d} {1:.1f} {2:d}", 3, 2.5, 4), "3 2.5 4");
    EXPECT_EQ(Fmt("x{0:q}y", 1), "x");                 // unknown conversion ends it
    PDFString t("tail");
    EXPECT_EQ(Fmt("<{0:t}>", &t), "<tail>");
    // More than eight arguments grow the table.
    EXPECT_EQ(Fmt("{0:d}{1:d}{2:d}{3:d}{4:d}{5:d}{6:d}{7:d}{8:d}{9:d}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9), "0123456789");
}

TEST_F(PDFModelTest, StringBuffersAndNames) {
    PDFString s("0123456789012345678901234567890");   // 31 bytes: heap
    // Thirty bytes and a terminator still need the heap; ten fit inline again, and the text must
    // survive that move.
    s.Resize(30);
    EXPECT_NE(s.Text(), s.inline_);
    s.Resize(10);
    EXPECT_EQ(s.Text(), s.inline_);
    EXPECT_EQ(std::string(s.Text()), "0123456789");
    s.Resize(300);
    EXPECT_EQ(PDFString::CapacityFor(300), 512);
    EXPECT_EQ(PDFString::CapacityFor(30), 32);
    EXPECT_EQ(s.Text()[300], '\0');
    EXPECT_EQ(std::string(s.Text(), 10), "0123456789");
    s.Resize(3);
    s.Insert(1, "XY");
    // The string is 0XY12 by now, so its first two bytes, 0X, are added at the end even if the
    // append moves the buffer.
    s.Append(s.Text(), 2);   // from its own buffer
    EXPECT_EQ(std::string(s.Text()), "0XY120X");
    s.Delete(1, 2);
    EXPECT_EQ(std::string(s.Text()), "0120X");

    PDFString name("A B#(\x80");
    // Space, hash, parenthesis and the byte 0x80 each become a hash and two hex digits. The result
    // is a new string that the caller deletes.
    PDFString* encoded = name.EncodeName(false);
    EXPECT_EQ(std::string(encoded->Text()), "A#20B#23#28#80");
    PDFDelete(encoded);
    PDFString digit("1x");
    // With true, a name that starts with a digit gets an f in front.
    encoded = digit.EncodeName(true);
    EXPECT_EQ(std::string(encoded->Text()), "f1x");
    PDFDelete(encoded);
}

TEST_F(PDFModelTest, DictionaryAndArraySemantics) {
    PDFObject d, v, got;
    d.InitNewDict(nullptr);
    d.DictAdd(PDFCopyString("K"), v.InitInt(1));
    d.DictAdd(PDFCopyString("K"), v.InitInt(2));
    d.DictLookup("K", &got);
    EXPECT_EQ(got.GetInt(), 2);   // the later entry wins
    // With K stored twice, DictSet replaces the entry that lookup finds, the later one: entry 0
    // keeps 1 and the length stays 2.
    d.DictSet("K", v.InitName("N"));
    EXPECT_EQ(d.DictGetLength(), 2);
    d.DictGetValNF(0, &got);
    EXPECT_EQ(got.GetInt(), 1);
    d.DictGetValNF(1, &got);
    EXPECT_TRUE(got.IsName("N"));
    got.Free();
    d.DictLookup("missing", &got);
    EXPECT_EQ(got.kind, kPDFNull);
    d.DictAdd(PDFCopyString("Type"), v.InitName("Page"));
    EXPECT_TRUE(d.IsDict("Page"));
    // K now holds a name directly, not a reference, so LookupRef answers with number -1.
    EXPECT_EQ(d.GetDict()->LookupRef("K").num, -1);

    PDFObject a, shared;
    a.InitNewArray(nullptr);
    for (int i = 0; i < 20; ++i) a.ArrayAdd(v.InitRef(i, 0));   // grows past 8 and 16
    a.ArrayGet(-1, &got);
    EXPECT_EQ(got.kind, kPDFNull);
    a.ArrayGet(20, &got);
    EXPECT_EQ(got.kind, kPDFNull);
    a.ArrayGet(19, &got);
    EXPECT_EQ(got.GetRefNum(), 19);
    // Copying an array object shares the array and raises its count; Free lowers the count and
    // resets the object's kind.
    a.Copy(&shared);
    EXPECT_EQ(a.GetArray()->refs_, 2);
    shared.Free();
    EXPECT_EQ(a.GetArray()->refs_, 1);
    EXPECT_EQ(shared.kind, kPDFNone);

    // The copied dictionary keeps both K entries besides Type, hence three, and is deleted apart
    // from the original.
    PDFDict* copy = d.GetDict()->Copy();
    EXPECT_EQ(copy->GetLength(), 3);
    PDFDelete(copy);
    a.Free();
    d.Free();
    EXPECT_STREQ(PDFKindName(kPDFRef), "ref");
}
