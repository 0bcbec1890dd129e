// KlString: the two growth rules, sharing and copy-on-write, the 8-bit copy, editing,
// comparison, search and argument substitution, on a started engine heap.
#include "klcommon/kl_string.h"

#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The strings live on the engine's heap, so every test runs between a start and a shutdown and
// releases its handles by hand before the shutdown.
class KlStringTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(host::Start(), kKlAccepted); }
    void TearDown() override { host::Shutdown(); }
};

// Builds from the length rather than the terminator, so a zero byte inside the 8-bit copy does not
// cut the text short.
std::string Text(KlString& s) {
    const char* a = s.ToAscii();
    return a ? std::string(a, static_cast<size_t>(s.Length())) : std::string("<null>");
}

// The caller owns the returned handle and must release it.
KlString Make(const char* text) {
    KlString s;
    s.InitFromAscii(text);
    return s;
}

}  // namespace

TEST_F(KlStringTest, GrowthRulesAndSharing) {
    KlString s;
    s.InitEmpty();
    KlString other;
    other.InitEmpty();
    EXPECT_EQ(s.d_, other.d_);   // one shared empty record
    for (int i = 0; i < 51; ++i) {
        s.AppendChar('a');
        // The first append leaves the shared empty record for one of 50 units; the 51st character
        // then raises the capacity to 100.
        if (i == 0) {
            EXPECT_EQ(s.Capacity(), 50);
        }
    }
    EXPECT_EQ(s.Capacity(), 100);
    EXPECT_EQ(s.Length(), 51);

    const uint16_t five[] = {1, 2, 3, 4, 5};
    KlString t;
    t.InitEmpty();
    t.SetUnits(five, 5);
    // Setting units sizes the record more tightly than appending does: 5 units get room for 8, and
    // 3 units in a fresh string get 4.
    EXPECT_EQ(t.Capacity(), 8);
    t.SetUnits(five, 3);
    EXPECT_EQ(t.Capacity(), 8);   // unshared and 4 x 3 >= 8: reused
    KlString u;
    u.InitEmpty();
    u.SetUnits(five, 3);
    EXPECT_EQ(u.Capacity(), 4);

    // Copy on write: a shared record is left alone by an edit.
    KlString shared;
    shared.InitCopy(t);
    EXPECT_EQ(t.RefCount(), 2);
    shared.AppendChar(9);
    EXPECT_EQ(t.Length(), 3);
    EXPECT_EQ(shared.Length(), 4);
    EXPECT_EQ(t.RefCount(), 1);
    for (KlString* h : {&s, &other, &t, &u, &shared}) h->Release();
}

TEST_F(KlStringTest, AsciiCopyAndUnitEdits) {
    const uint16_t units[] = {0x0041, 0x4E00};
    KlString s;
    s.InitFromUnits(units, 2);
    const char* a = s.ToAscii();
    EXPECT_EQ(a[0], 0x41);
    // 0x4E00 does not fit in a byte and reads as 0 in the copy.
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(s.ToAscii(), a);   // kept until the text changes
    // Writing past the end extends the text: length 2 becomes 6, and the gap at 2 to 4 is filled
    // with spaces.
    s.SetAt(5, 'z');
    EXPECT_EQ(s.Length(), 6);
    EXPECT_EQ(s.At(2), ' ');
    EXPECT_EQ(s.At(4), ' ');
    EXPECT_EQ(s.At(5), 'z');
    s.Release();

    KlString t = Make("hello world");
    // The source is " world" inside the buffer being edited, so the insert must not lose those
    // units when it moves or shifts the text.
    t.Insert(5, t.Units() + 5, 6);   // units from its own buffer
    EXPECT_EQ(Text(t), "hello world world");
    t.Remove(0, 6);
    EXPECT_EQ(Text(t), "world world");
    KlString w = Make("W"), x = Make("x");
    t.Replace(0, 5, w);
    EXPECT_EQ(Text(t), "W world");
    // The text is 7 units long, so inserting at 10 first pads positions 7 to 9 with spaces.
    t.Insert(10, x);
    EXPECT_EQ(Text(t), "W world   x");
    for (KlString* h : {&t, &w, &x}) h->Release();
}

TEST_F(KlStringTest, CompareAndSearch) {
    KlString ab = Make("ab"), abc = Make("abc");
    // The result is the difference of the first unequal units, with the end counting as 0: 0 - 'c'
    // = -99.
    EXPECT_EQ(ab.Compare(abc), -99);
    EXPECT_EQ(abc.Compare(ab), 99);
    EXPECT_EQ(ab.Compare("ab"), 0);
    KlString hay = Make("Cat concat cat, CAT");
    KlString cat = Make("cat");
    // The case-sensitive match at 7 is the tail of "concat"; FindWord rejects it because a letter
    // comes before it, and goes on to 11.
    EXPECT_EQ(hay.Find(cat), 7);
    EXPECT_EQ(hay.Find(cat, 0, false), 0);
    EXPECT_EQ(hay.FindWord(cat), 11);
    EXPECT_EQ(hay.FindRev(cat), 11);
    EXPECT_EQ(hay.FindRev(cat, -1, false), 16);
    EXPECT_EQ(hay.Find(cat, 40), -1);
    // Ignoring case, the matches are at 0, 7, 11 and 16.
    EXPECT_EQ(hay.Count(cat, false), 4);
    KlString aaa = Make("aaaa");
    EXPECT_EQ(aaa.Count("aa"), 3);   // overlapping
    for (KlString* h : {&ab, &abc, &hay, &cat, &aaa}) h->Release();
}

TEST_F(KlStringTest, DerivedAndArguments) {
    KlString f = Make("a %2 b %1");
    // The lowest-numbered marker is replaced, not the first in the text, so %2 stays. The format
    // string itself is unchanged and is used again below.
    KlString r = f.Arg("x");
    EXPECT_EQ(Text(r), "a %2 b x");
    KlString plain = Make("ab");
    // With no marker to replace, the argument is appended after a space.
    KlString appended = plain.Arg("x");
    EXPECT_EQ(Text(appended), "ab x");
    // Width 5 pads "-42" on the left with two spaces, which follow the one already in the format.
    KlString padded = f.ArgNumber(-42, 5);
    EXPECT_EQ(Text(padded), "a %2 b   -42");
    KlString spaces = Make("  two \t  words  ");
    KlString simple = spaces.Simplified();
    KlString trimmed = spaces.Trimmed();
    EXPECT_EQ(Text(simple), "two words");
    EXPECT_EQ(Text(trimmed), "two \t  words");
    KlString ext = Make("/x/Doc.PDF");
    // The last dot is at 6, and a length of -1 takes everything from there to the end.
    KlString dot = Make("."), tail = ext.Mid(ext.FindRev(dot), -1);
    KlString lower = tail.Lower();
    EXPECT_EQ(Text(lower), ".pdf");
    KlString n;
    n.InitFromNumber(INT32_MIN, 10);
    EXPECT_EQ(Text(n), "-2147483648");
    n.SetDouble(0.5, 'f', 3);
    EXPECT_EQ(Text(n), "0.500");
    EXPECT_EQ(KlString::Category(0xD7), 27);
    EXPECT_EQ(KlString::Category(0x4E00), 15);
    EXPECT_TRUE(KlString::IsSpace(0xA0));
    for (KlString* h : {&f, &r, &plain, &appended, &padded, &spaces, &simple, &trimmed, &ext, &dot, &tail, &lower, &n})
        h->Release();
}
