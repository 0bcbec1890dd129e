// The unit voice loader against voices from the index writer: the size of what follows
// the count for each voice-actor layout, the tables it points at, the per-language phone
// maps, reloading, and index files that are short or whose counts point outside the file.
#include <cstring>

#include "phone_tables.h"
#include "sstream.h"
#include "unit_voice_fixture.h"

namespace nven::unitsel {
namespace {

using testvoice::Record;
using testvoice::Unit;
using testvoice::VoiceFixture;

// Builds a spec whose units differ enough to be told apart after loading: unit u has left_len 100
// + u, and its phones cycle with periods 3 and 5, so a phone pair first repeats at unit 15. With
// the 11 units or fewer used here, each unit is alone in its class.
UnitVoiceSpec Voice(int language, int actor, int units) {
    UnitVoiceSpec v;
    v.language = language, v.actor = actor;
    const char* sym = TablesOf(language)->sym;
    for (int u = 0; u < units; ++u) {
        UnitRecord r = Record();
        r.left_len = static_cast<int16_t>(100 + u);
        r.start_class = static_cast<uint8_t>(u % kSpectralClasses);
        v.units.push_back(Unit(sym[1 + u % 3], sym[2 + u % 5], r));
    }
    // A length no ordinary unit here has, so that the pause record can be recognised behind the
    // units.
    v.pause.left_len = 4410;
    return v;
}

using UnitVoiceLoad = VoiceFixture;

// Each case is written, loaded and measured by the distances between the table pointers, then
// loaded again one byte short. The actors 4 and 5 stand on either side of the change in pitch
// table size.
TEST_F(UnitVoiceLoad, TheBodyAfterTheCountHasTheActorsLayout) {
    struct Case {
        int language, actor, units, n;
        // Bytes of the pitch pair table: 8128 is 128 x 127 / 2, 32640 is 256 x 255 / 2.
        int64_t pit;
    } cases[] = {{TTS_LANG_US_ENGLISH, 0, 7, 40, 8128},  {TTS_LANG_US_ENGLISH, 4, 3, 40, 8128},
                 {TTS_LANG_KOREAN, 5, 2, 49, 32640},     {TTS_LANG_RUSSIAN, 1, 0, 49, 8128},
                 {TTS_LANG_SPANISH, 6, 11, 30, 32640},   {TTS_LANG_MEXICAN_SPANISH, 0, 1, 30, 8128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "language " << c.language << " actor " << c.actor);
        const UnitVoiceSpec v = Voice(c.language, c.actor, c.units);
        const testsupport::Bytes bytes = Bytes(v);
        // Per unit 4 bytes of unit number and 24 of record; per class a 4-byte start and a 4-byte
        // count; then both pair tables and two extra records of 24 bytes. 16304 is 8128 + 8128 +
        // 48 and 40816 is 8128 + 32640 + 48. Seven English units give 196 + 12800 + 16304 = 29300.
        const int64_t body = 28 * c.units + 8 * c.n * c.n + (c.actor < 5 ? 16304 : 40816);
        ASSERT_EQ(static_cast<int64_t>(bytes.size()), 4 + body);
        ASSERT_EQ(Load(v), 1);
        EXPECT_EQ(TOT_DIP_NUM, c.units);
        // The tables are pointers into one block, which begins right after the count.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(dip_tbl), g_fr_memory);
        EXPECT_EQ(cls_tbl - dip_tbl, c.units);
        EXPECT_EQ(ch_tbl - cls_tbl, c.n * c.n);
        EXPECT_EQ(pit_tbl - cep_tbl, 8128);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(pUData) - pit_tbl, c.pit);
        EXPECT_EQ(pUData[c.units + 1].left_len, 4410);  // the pause record ends the block
        for (int u = 0; u < c.units; ++u) EXPECT_EQ(pUData[u].left_len, 100 + u);
        // The units of the first phone pair stand together at its class start.
        const int cls = c.n * 1 + 2;
        // Unit 0 has phones 1 and 2, the lowest pair in use, so its class starts at position 0. A
        // voice without units has no start to check there.
        if (c.units > 0) {
            EXPECT_EQ(cls_tbl[cls], 0);
            EXPECT_EQ(dip_tbl[cls_tbl[cls]], 0);
        }
        EXPECT_NE(g_HTStargetVar.pitch, nullptr);
        // One byte less than the layout asks for is refused, and nothing stays loaded.
        testsupport::Bytes shorter(bytes.begin(), bytes.end() - 1);
        // The complete voice is still loaded at this point, so the null pointers below also show
        // that a refused load drops the earlier one.
        Open(shorter);
        EXPECT_EQ(Load_tts_table(), 0);
        EXPECT_EQ(g_fr_memory, nullptr);
        EXPECT_EQ(pUData, nullptr);
        EXPECT_EQ(g_HTStargetVar.pitch, nullptr);
        // Unloading after a refused load must do no harm.
        Unload_tts_table();
    }
}

TEST(UnitPhoneTables, MapsAreTheInverseOfTheSymbolTexts) {
    // Phones per language, indexed by language number.
    const int counts[] = {40, 39, 41, 30, 46, 43, 49, 30, 39, 39, 49};
    for (int lang = 0; lang <= 10; ++lang) {
        SCOPED_TRACE(lang);
        const PhoneTables& t = *TablesOf(lang);
        EXPECT_EQ(t.count, counts[lang]);
        // One phone number indexes all these texts, so a text of another length would give some
        // phone the wrong property or none.
        for (const char* text : {t.sym, t.group, t.voicing, t.category, t.chclass, t.join})
            EXPECT_EQ(static_cast<int>(std::strlen(text)), counts[lang]) << text;
        for (int c = 0; c < 128; ++c) {
            // Code 0 is kept from strchr, which would find the terminating zero and report it as a
            // phone.
            const char* at = c ? std::strchr(t.sym, c) : nullptr;
            EXPECT_EQ((*t.map)[c], at ? at - t.sym : 127) << "code " << c;
        }
    }
    EXPECT_EQ(TablesOf(11), nullptr);
    EXPECT_EQ(ClassCountOf(TTS_LANG_JAPANESE), 0);
}

TEST_F(UnitVoiceLoad, ReloadingLeavesNothingOfTheFirstLoad) {
    ASSERT_EQ(Load(Voice(TTS_LANG_US_ENGLISH, 0, 9)), 1);
    // Marks left in the first load's arrays; the zeros expected after the second load show that it
    // starts from cleared ones.
    g_HTStargetVar.pitch[17] = 99;
    g_HTStargetVar.duration[3] = 12;
    Unload_tts_table();
    EXPECT_EQ(g_fr_memory, nullptr);
    EXPECT_EQ(dip_tbl, nullptr);
    EXPECT_EQ(g_HTStargetVar.duration, nullptr);
    EXPECT_EQ(g_HTStargetVar.prev, nullptr);
    ASSERT_EQ(Load(Voice(TTS_LANG_US_ENGLISH, 5, 2)), 1);
    EXPECT_EQ(TOT_DIP_NUM, 2);
    EXPECT_EQ(g_HTStargetVar.pitch[17], 0);
    EXPECT_EQ(g_HTStargetVar.duration[3], 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pUData) - pit_tbl, 32640);
    // A second load without an unload in between gives the first block back too (the
    // leak check at exit would see it otherwise).
    ASSERT_EQ(Load(Voice(TTS_LANG_US_ENGLISH, 0, 4)), 1);
    EXPECT_EQ(TOT_DIP_NUM, 4);
}

TEST_F(UnitVoiceLoad, CountsThatPointOutsideTheFileAreRefused) {
    const UnitVoiceSpec v = Voice(TTS_LANG_US_ENGLISH, 0, 6);
    const testsupport::Bytes good = Bytes(v);
    // 1600 is 40 x 40 phone pairs. The offsets come to 28 for the class starts, 6428 for the class
    // counts and 29084 for the first unit record, past both pair tables (16256 bytes).
    const int t = 6, classes = 1600;
    auto put32 = [](testsupport::Bytes& b, size_t at, int32_t value) { std::memcpy(&b[at], &value, 4); };
    const size_t cls_at = 4 + 4 * t, ch_at = cls_at + 4 * classes, units_at = 4 + 4 * t + 8 * classes + 16256;
    struct Case {
        const char* name;
        void (*damage)(testsupport::Bytes&, decltype(put32)&, size_t, size_t, size_t);
    } cases[] = {
        {"negative count", [](auto& b, auto& put, size_t, size_t, size_t) { put(b, 0, -1); }},
        {"count beyond the file", [](auto& b, auto& put, size_t, size_t, size_t) { put(b, 0, 7); }},
        {"count whose layout overflows", [](auto& b, auto& put, size_t, size_t, size_t) { put(b, 0, 0x7fffffff); }},
        {"unit number past the units", [](auto& b, auto& put, size_t, size_t, size_t) { put(b, 4, 6); }},
        {"class start past the units", [](auto& b, auto& put, size_t c, size_t, size_t) { put(b, c + 4 * 42, 6); }},
        {"class count past the units", [](auto& b, auto& put, size_t, size_t h, size_t) { put(b, h + 4 * 42, 7); }},
        {"negative class count", [](auto& b, auto& put, size_t, size_t h, size_t) { put(b, h + 4 * 42, -2); }},
        {"spectral class 128", [](auto& b, auto&, size_t, size_t, size_t u) { b[u + 24 * 2 + 20] = 128; }},
    };
    // Every case damages a fresh copy, so one value alone causes the refusal. Class 42 is 1 x 40 +
    // 2, the class of unit 0, and byte 20 of a record is its end class. The loads run with the
    // language and actor at 0, where TearDown puts them, which is the English voice built above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Bytes bad = good;
        c.damage(bad, put32, cls_at, ch_at, units_at);
        Open(bad);
        EXPECT_EQ(Load_tts_table(), 0);
        EXPECT_EQ(g_fr_memory, nullptr);
        EXPECT_EQ(TOT_DIP_NUM, 0);
        EXPECT_EQ(g_HTStargetVar.duration, nullptr);
    }
    // The undamaged bytes load under the same settings, so the refusals came from the damage.
    Open(good);
    EXPECT_EQ(Load_tts_table(), 1);
}

}  // namespace
}  // namespace nven::unitsel
