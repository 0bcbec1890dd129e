// The Korean entity store: its image, its entry rules, user data and the class index.
#include "ko_fixture.h"

#include <dialogue/ko_ne.h>
#include <dialogue/resource_scramble.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Returns a copy, because the tests wipe or reload the table before they compare against it.
std::vector<DictEntry> Visible() { return {DictList.entries, DictList.entries + DictList.visible}; }

void ExpectSameEntries(const std::vector<DictEntry>& want) {
    ASSERT_EQ(DictList.visible, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const DictEntry& e = DictList.entries[i];
        EXPECT_STREQ(e.key, want[i].key) << i;
        EXPECT_STREQ(e.cls, want[i].cls) << i;
        EXPECT_STREQ(e.text, want[i].text) << i;
        EXPECT_EQ(e.value, want[i].value) << i;
    }
}

// Searches up to stored rather than visible, so it also finds user entries the full match cannot
// see yet. Gives the index of the first match, or -1; callers compare it with the base count to
// tell store entries from user entries.
int FindEntry(const std::string& key_utf8, const char* cls) {
    const std::string key = Cp(key_utf8);
    for (int i = 0; i < DictList.stored; ++i)
        if (key == DictList.entries[i].key && std::strcmp(DictList.entries[i].cls, cls) == 0) return i;
    return -1;
}

}  // namespace

TEST(KoStore, ImageRoundTripKeepsEveryEntryAndVariesTheSlack) {
    KoStoreRoot root;
    ASSERT_EQ(root.BuildStore("QZN.db"), 0);
    ASSERT_EQ(root.BuildStore("QZN2.db"), 0);
    const testsupport::Bytes a = testsupport::ReadFile(root.DbPath("QZN.db"));
    const testsupport::Bytes b = testsupport::ReadFile(root.DbPath("QZN2.db"));
    // The size is fixed whatever the lists hold: a 4-byte length, 16 bytes of counters and
    // 7,800,000 bytes of table, which for the limit of 50,000 entries works out to 156 bytes an
    // entry.
    ASSERT_EQ(a.size(), 7800020u);
    EXPECT_NE(a, b);  // random slack after each terminator

    // The builder ran in its own process, so the table here is still empty and the lists can be
    // loaded as the reference for both images.
    root.LoadListsHere();
    const std::vector<DictEntry> built = Visible();
    ASSERT_GT(built.size(), 50u);
    const int classes = DictClass.count;
    for (const char* name : {"QZN.db", "QZN2.db"}) {
        // Without this, entries left from the lists or the previous image could satisfy the
        // comparison.
        std::memset(&DictList, 0, sizeof(DictList));
        ASSERT_EQ(DictFile_Load_Binary(name), static_cast<int>(built.size())) << name;
        ExpectSameEntries(built);
        EXPECT_EQ(DictList.stored, DictList.visible);
    }
    // The engine's own load sees the same table and its classes.
    EXPECT_EQ(DictList_Load_KOR(), static_cast<int>(built.size()));
    EXPECT_EQ(DictClass.count, classes);
    EXPECT_EQ(DictList.base_end, DictList.visible);
    DictList_Unload_KOR();
}

TEST(KoStore, BuildPathEntryRules) {
    KoStoreRoot root;
    root.LoadListsHere();
    // The duplicate 서울 of the list gives one entry; brackets are dropped.
    int seoul = 0;
    // Compares the key alone, so a second 서울 under another class would be counted too.
    for (int i = 0; i < DictList.stored; ++i) seoul += Cp("서울") == DictList.entries[i].key;
    EXPECT_EQ(seoul, 1);
    EXPECT_GE(FindEntry("제주", "lc_city"), 0);
    // A pair loaded first already rewrites the list words: 폰카 is stored as 카메라.
    EXPECT_LT(FindEntry("폰카", "vc_apps"), 0);
    // 메모 never becomes a keyword entry.
    EXPECT_LT(FindEntry("메모", "vc_apps"), 0);
    // An ett_title line joined by ":" gives the whole line and each of its parts.
    EXPECT_GE(FindEntry("해리포터마법사의돌", "ett_title"), 0);
    EXPECT_GE(FindEntry("해리포터", "ett_title"), 0);
    EXPECT_GE(FindEntry("마법사의돌", "ett_title"), 0);
    // Annotations replace the text; vc_apps annotations are normalised (ASCII lowered).
    EXPECT_EQ(Utf8(DictList.entries[FindEntry("내일", "dt_day")].text), "+1");
    EXPECT_STREQ(DictList.entries[FindEntry("카메라", "vc_apps")].text, "camera");
    EXPECT_EQ(DictList.entries[FindEntry("카메라", "vc_apps")].value, 1);
    // The spaced text stays beside the space-free key.
    EXPECT_EQ(Utf8(DictList.entries[FindEntry("이영희과장", "vc_contact")].text), "이영희 과장");
}

// Each case spoils one property of a valid image and expects the load to refuse all of it, leaving
// no entries behind. The header is five little-endian 32-bit values: length at byte 0, visible at
// 4, stored at 8, base_end at 12 and norm_start at 16; the entries begin at byte 20. The largest
// length accepted is 7,800,016, so 7,800,017 is one too many.
TEST(KoStore, DamagedImagesLoadNothing) {
    KoStoreRoot root;
    ASSERT_EQ(root.BuildStore(), 0);
    const testsupport::Bytes good = testsupport::ReadFile(root.DbPath("QZN.db"));
    auto le32 = [](testsupport::Bytes& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    // Three bytes are enough, since the count stays at or below 50,000. The cases add 1 to the
    // real count, so they still test the boundary when the lists change.
    const uint32_t stored = good[8] | good[9] << 8 | good[10] << 16;
    struct Case {
        const char* what;
        std::function<void(testsupport::Bytes&)> damage;
    } cases[] = {
        {"length above the table", [&](auto& b) { le32(b, 0, 7800017); }},
        {"length past the end", [&](auto& b) { b.resize(b.size() - 1); }},
        {"no body", [&](auto& b) { b.resize(3); }},
        {"negative visible", [&](auto& b) { le32(b, 4, 0xFFFFFFFF); }},
        {"stored above 50,000", [&](auto& b) { le32(b, 8, 50001); }},
        {"visible above stored", [&](auto& b) { le32(b, 4, stored + 1); }},
        {"base_end above stored", [&](auto& b) { le32(b, 12, stored + 1); }},
        {"norm_start above stored", [&](auto& b) { le32(b, 16, stored + 1); }},
        {"key without terminator", [&](auto& b) {
             // The entries are stored XORed with a repeating 7-byte key that starts at the first
             // entry. Writing key byte ^ 'a' makes all 50 bytes of the key field decode to 'a',
             // leaving no terminator in it.
             for (int k = 0; k < 50; ++k) b[20 + k] = static_cast<uint8_t>(ES_DWT_PFYGGZATUI_NGM_FVYTBO[k % 7] ^ 'a');
         }},
    };
    // Starts again from the good image each time, so damage does not add up across cases.
    for (const Case& c : cases) {
        testsupport::Bytes bad = good;
        c.damage(bad);
        ASSERT_TRUE(testsupport::WriteFile(root.DbPath("QZN.db"), bad));
        EXPECT_EQ(DictList_Load_KOR(), 0) << c.what;
        EXPECT_EQ(DictList.stored, 0) << c.what;
        DictList_Unload_KOR();
    }
    std::remove(root.DbPath("QZN.db").c_str());
    EXPECT_EQ(DictList_Load_KOR(), 0);
}

TEST(KoStore, UserDataEntriesAndVisibility) {
    KoStoreRoot root;
    ASSERT_EQ(root.BuildStore(), 0);
    const int base = DictList_Load_KOR();
    ASSERT_GT(base, 0);
    // Kept for the memcmp at the end: unloading user data has to restore the class index byte for
    // byte, not just its count.
    const DictClassIndex fresh = DictClass;
    const int apps_last = DictClass.classes[Get_NE_Class_Index("vc_apps", DictClass.count)].last;

    // The number selects the class: in this test 8 is vc_apps, 0 is vc_contact and 7 is
    // vc_groupname.
    EXPECT_EQ(NLU_UserData_Insert_KOR(Cp("메모").c_str(), 8), 0);
    EXPECT_EQ(DictList.stored, base);  // an excluded word adds nothing

    EXPECT_EQ(NLU_UserData_Insert_KOR(Cp("홍길순 과장").c_str(), 0), 0);
    EXPECT_GE(FindEntry("홍길순과장", "vc_contact"), base);
    EXPECT_GE(FindEntry("홍길순", "vc_contact"), base);  // the bare name from the title split
    const int after_one = DictList.stored;
    // One contact with a title takes two entries, the full name and the bare one.
    EXPECT_EQ(after_one, base + 2);
    EXPECT_EQ(NLU_UserData_Insert_KOR(Cp("홍길순 과장").c_str(), 0), 0);
    EXPECT_EQ(DictList.stored, after_one + 2);  // user data is never merged
    EXPECT_EQ(DictList.entries[base].value, 3);

    // A user entry extends its class; a class only user data has is appended.
    EXPECT_EQ(NLU_UserData_String_Load_KOR(Cp("지도앱\n사진첩\nx\n").c_str(), 8), 0);
    // Compared with the stored count, so the check does not depend on how many of the three lines
    // were kept. The contacts added earlier now lie between the first and last entry of vc_apps: a
    // class range can contain entries of other classes, and code walking it must still compare the
    // class.
    EXPECT_EQ(DictClass.classes[Get_NE_Class_Index("vc_apps", DictClass.count)].last, DictList.stored - 1);
    EXPECT_GT(DictClass.classes[Get_NE_Class_Index("vc_apps", DictClass.count)].last, apps_last);
    EXPECT_EQ(NLU_UserData_Insert_KOR(Cp("친구들").c_str(), 7), 0);
    EXPECT_EQ(Get_NE_Class_Index("vc_groupname", DictClass.count), DictClass.count - 1);

    // Nothing is visible to the full match until the next sentence starts.
    EXPECT_EQ(DictList.visible, base);
    // Plays the part of the next sentence's start, which moves visible up to stored.
    NE_DictList_Update_KOR();
    EXPECT_EQ(DictList.visible, DictList.stored);

    EXPECT_EQ(NLU_UserData_Unload_KOR(), 0);
    EXPECT_EQ(DictList.stored, base);
    EXPECT_EQ(DictList.visible, base);
    EXPECT_EQ(std::memcmp(&DictClass, &fresh, sizeof(fresh)), 0);
    DictList_Unload_KOR();
}

TEST(KoStore, UserDataRefusals) {
    KoStoreRoot root;
    ASSERT_EQ(root.BuildStore(), 0);
    const int base = DictList_Load_KOR();
    // The file begins without a header, so its first name takes the class of the number passed in,
    // and 경주 takes the class the header names.
    root.PutListText("김유신\n<ne> vc_location\n경주\n", "contacts.txt");
    for (const char* name : {"../ko_KR/contacts.txt", "/etc/passwd", "", ".."})
        EXPECT_EQ(NLU_UserData_Load_KOR(name, 0), -1) << name;
    EXPECT_EQ(NLU_UserData_Insert_KOR(Cp("김유신").c_str(), 9), -1);
    EXPECT_EQ(NLU_UserData_String_Load_KOR(Cp("김유신").c_str(), -1), -1);
    // Checked before the valid load, so entries left by a refused call could not be mistaken for
    // its result.
    EXPECT_EQ(DictList.stored, base);
    EXPECT_EQ(NLU_UserData_Load_KOR("contacts.txt", 0), 0);
    EXPECT_GE(FindEntry("김유신", "vc_contact"), base);
    EXPECT_GE(FindEntry("경주", "vc_location"), base);  // a header inside the file changes the class
    DictList_Unload_KOR();
}

TEST(KoStore, LongTextsAreCutOnAWholeCharacter) {
    KoStoreRoot root;
    // 25 syllables are 50 bytes in CP949 and are cut to 48, since 49 would split the last one.
    // With the letter a in front, 24 syllables make exactly 49 and are kept whole. The factor 3 is
    // the UTF-8 size of one syllable.
    std::string syllables25, a_and_24;
    for (int i = 0; i < 25; ++i) syllables25 += "가";
    a_and_24 = "a" + syllables25.substr(0, 24 * 3);
    struct Case {
        std::string utf8;
        size_t key_bytes;
    } cases[] = {{syllables25, 48}, {a_and_24, 49}};
    for (const Case& c : cases) {
        const int at = DictList.stored;
        ASSERT_EQ(Push_Dict(Cp(c.utf8).c_str(), "etc", 0), 1);
        EXPECT_EQ(std::strlen(DictList.entries[at].key), c.key_bytes) << c.utf8;
        // Half a character would not survive the trip to UTF-8 and back unchanged.
        EXPECT_EQ(Cp(Utf8(DictList.entries[at].key)), DictList.entries[at].key);  // no half character
    }
}

TEST(KoStore, ClassIndexKeepsItsHundredClasses) {
    KoStoreRoot root;
    for (int k = 0; k < 101; ++k) {
        char cls[20], word[20];
        snprintf(cls, sizeof(cls), "c%03d", k);
        snprintf(word, sizeof(word), "w%03d", k);
        ASSERT_EQ(Push_Dict(word, cls, 0), 1);
    }
    // Goes in at index 101, after w000 to w100 at 0 to 100. The class c000 therefore runs from 0
    // to 101, across the entries of the other classes, while c100, the 101st class, finds no room
    // in the index.
    ASSERT_EQ(Push_Dict("again", "c000", 0), 1);
    EXPECT_EQ(Make_NE_Class_Info(), 100);
    EXPECT_EQ(Get_NE_Class_Index("c100", DictClass.count), -1);
    EXPECT_EQ(DictClass.classes[0].first, 0);
    EXPECT_EQ(DictClass.classes[0].last, 101);
}
