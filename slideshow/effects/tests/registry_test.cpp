// The effect registry: list order, the EUC-KR names (checked by converting them with
// iconv), lookups by display name and id, and the progress rule of Start.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One row of a reference list. A row's position in its array is the registry index it is checked
// against, so inserting or moving a row shifts the expectation for those after it.
struct Expected {
    const char* id;
    const char* text;  // the display name as UTF-8
};

// Index 0 stands apart, indices 1 to 33 (T000000250 to T000000540) follow the byte order of their
// names, and the rows from T000000010 on are in no such order. A new row has to go where the
// registry puts the effect.
const Expected kTransitions[] = {
    {"T000000000", "무효과"}, {"T000000250", "굴러오는원"}, {"T000000210", "그리기-검은색"},
    {"T000000211", "그리기-흰색"}, {"TKPJ000030", "기억상실"}, {"T000000471", "꽈배기-세로"},
    {"TKPJ000020", "도트전환"}, {"T000000330", "띠로자르기"}, {"TJJ0000010", "랜덤 조각분해"},
    {"T000000060", "밀어넘기기"}, {"T000000520", "박스회전"}, {"TS00000001", "발자국"}, {"T000000100", "블라인드"},
    {"T000000030", "사각교차회전"}, {"T000000420", "사각회전"}, {"T000000430", "삼각멀티"},
    {"T000000460", "선그리기"}, {"T000000050", "수평나타나기"}, {"T000000140", "수평붓선"},
    {"T000000480", "스프레이"}, {"T000000170", "실선겹침"}, {"TKPJ001010", "왼쪽아래 모로종이말기"},
    {"T000000440", "원멀티"}, {"T000000240", "원회전-줌아웃"}, {"T000000560", "윈드"},
    {"T000000490", "조각블라인드"}, {"TKPJ000790", "좌우중앙종이펴기"}, {"T000000360", "지그재그"},
    {"T000000150", "체크"}, {"T000000380", "테두리그리기"}, {"T000000230", "투명멀티줌인"},
    {"T000000390", "투명블럭"}, {"T000000220", "투명하게 없어지기"}, {"T000000540", "하트줌인"},
    {"T000000010", "떨어져흔들리기"}, {"T000000040", "돌아내려오기"}, {"T000000080", "튕기기"},
    {"T000000090", "카드섞기"}, {"T000000180", "띠겹침"}, {"T000000190", "수직겹침"}, {"T000000200", "조명끄기"},
    {"T000000201", "조명켜기"}, {"T000000260", "책장넘기기"}, {"T000000270", "사각생성"}, {"T000000310", "사각줌인"},
    {"T000000320", "급정지"}, {"T000000350", "수평뒤집기"}, {"T000000370", "계단"}, {"T000000400", "투명열기"},
    {"T000000410", "지우기-검은색"}, {"T000000411", "지우기-흰색"}, {"T000000470", "꽈배기-가로"},
    {"TJJ0000020", "조각도미노"}, {"TJJ0000040", "사선 슬라이드"}, {"TJJ0000060", "도미노-아래"},
    {"TKPJ000040", "수직내려오기"}, {"TKPJ000100", "좁은종이말기1-좌"}, {"TKPJ000130", "좁은종이말기1-우"},
    {"TKPJ000420", "좁은종이말고펴기1-좌"}, {"TKPJ000542", "다중동시종이말기4-좌"}, {"TKPJ000702", "다중동시종이말고펴기4-좌"},
    {"TKPJ000800", "중앙에서종이말기2-좌우"}, {"TKPJ000860", "중앙으로종이말고펴기2-좌우"},
};
const Expected kScreens[] = {
    {"E000000000", "무효과"}, {"EJJ0000030", "간판조명"}, {"EKPJ000170", "구름"}, {"EKPJ000190", "그때를 아십니까"},
    {"EKPJ000050", "꽈배기-수직"}, {"EKPJ000051", "꽈배기-수평"}, {"E000000010", "동그라미"},
    {"EJJ0000060", "마름모액자"}, {"E000000030", "멀티스크린"}, {"EKPJ000230", "메트릭스"},
    {"E000000080", "모자이크"}, {"E000000230", "반짝멀티스크린"}, {"ES00000003", "별"}, {"E000000090", "볼록렌즈"},
    {"ES00000004", "불꽃놀이"}, {"EKPJ000210", "빗방울"}, {"EKPJ000010", "사각줌인"}, {"E000000120", "셀로판겹침"},
    {"EKPJ000090", "수직뒤집기"}, {"E000000050", "수직이동"}, {"EKPJ000091", "수평뒤집기"},
    {"E000000051", "수평이동"}, {"EKPJ000060", "수평회전띠"}, {"E000000020", "스캐너"}, {"ES00000008", "스크림"},
    {"EKPJ000200", "스타워즈"}, {"EJJ0000020", "얼룩나타나기"}, {"EKPJ000220", "와이퍼"}, {"ES00000005", "유령"},
    {"E000000170", "유리창"}, {"E000000251", "이동-우"}, {"E000000250", "이동-좌"}, {"E000000150", "일러스트"},
    {"EKPJ000080", "줌아웃 돌기"}, {"E000000070", "줌인돌기"}, {"E000000040", "진동"},
    {"EJJ0000010", "초점 맞추기"}, {"E000000180", "출렁이기"}, {"EKPJ000070", "카메라 줌아웃"},
    {"E000000060", "카메라줌인"}, {"E000000210", "카메라포커스"}, {"EKPJ000100", "콩콩줌인"}, {"ES00000006", "키스"},
    {"E000000220", "타임머신"}, {"ES00000007", "터지는풍선"}, {"EKPJ000020", "투명멀티줌인"},
    {"E000000100", "투명반전"}, {"EKPJ000040", "투명셀로판겹침"}, {"EKPJ000031", "투명수직열기"},
    {"EKPJ000030", "투명수평열기"}, {"EKPJ000160", "퍼즐"}, {"ES00000002", "풍선"}, {"EKPJ000110", "플라즈마"},
    {"E000000130", "필름"}, {"E000000200", "함박눈"}, {"E000000260", "호수"}, {"EKPJ000150", "화재"},
    {"EJJ0000100", "확대부분 보여주기"}, {"E000000110", "흑백사진"}, {"E000000160", "번개"},
    {"EJJ0000070", "엠보싱"}, {"EKPJ000120", "낙뢰"}, {"EKPJ000121", "천둥번개"},
};

// All names of one list, one a line, converted from EUC-KR by iconv.
std::string IconvNames(const CKrvEffectMgr& mgr, int type) {
    // The names go through a file, so their raw EUC-KR bytes never have to pass through the
    // command line.
    testsupport::ScratchDir dir;
    std::string raw;
    // The count bounds the index because GetEffectName returns null outside the list, and a
    // std::string must not be built from null.
    for (int i = 0; i < mgr.GetEffectCount(type); ++i) raw += std::string(mgr.GetEffectName(type, i)) + "\n";
    EXPECT_TRUE(testsupport::WriteFile(dir.Path("names"), testsupport::Bytes(raw.begin(), raw.end())));
    return testsupport::CommandOutput("iconv -f EUC-KR -t UTF-8 " + dir.Path("names"));
}

struct ListCase {
    int type;
    const Expected* rows;
    // Written out by hand rather than taken from the array. It also bounds the reads of rows, so
    // it must change together with the rows.
    int count;
    int sortedUpTo;  // indices 1 … sortedUpTo ascend by EUC-KR bytes
};

// An effect added to a sorted stretch raises both numbers of its list; one appended at the end
// raises the count alone.
const ListCase kLists[] = {
    {KRV_EFFECT_TRANSITION, kTransitions, 63, 33},
    {KRV_EFFECT_SCREEN, kScreens, 63, 58},
};

TEST(EffectRegistryTest, ListsHoldEveryEffectInRegistryOrderWithItsEucKrName) {
    ASSERT_TRUE(testsupport::ProgramInstalled("iconv"));
    CKrvEffectMgr mgr;
    for (const ListCase& list : kLists) {
        SCOPED_TRACE(list.type);
        // Fatal on a mismatch, since the loop below uses the count to index rows and dereferences
        // what GetEffect returns.
        ASSERT_EQ(mgr.GetEffectCount(list.type), list.count);
        std::string expected;
        for (int i = 0; i < list.count; ++i) {
            EXPECT_STREQ(mgr.GetEffect(list.type, i)->GetID(), list.rows[i].id) << i;
            expected += std::string(list.rows[i].text) + "\n";
        }
        EXPECT_EQ(IconvNames(mgr, list.type), expected);
        // Starts at 2 so that the first pair compared is 1 and 2, leaving index 0 out of the
        // order. strcmp compares bytes as unsigned, so a space sorts before any Hangul byte:
        // EKPJ000070, with a space in its name, comes before E000000060. The strict comparison
        // also rejects equal neighbours.
        for (int i = 2; i <= list.sortedUpTo; ++i)
            EXPECT_LT(std::strcmp(mgr.GetEffectName(list.type, i - 1), mgr.GetEffectName(list.type, i)), 0) << i;
    }
    EXPECT_EQ(mgr.GetEffectCount(4), 0);
}

TEST(EffectRegistryTest, LookupsFindByNameThenIdWithinOneList) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* rolling = mgr.GetEffect(KRV_EFFECT_TRANSITION, 1);
    ASSERT_NE(rolling, nullptr);
    // Pointer equality shows that index, id and display name all lead to one object, not to equal
    // copies.
    EXPECT_EQ(mgr.GetEffect(KRV_EFFECT_TRANSITION, "T000000250"), rolling);
    EXPECT_EQ(mgr.GetEffect(KRV_EFFECT_TRANSITION, rolling->GetName()), rolling);
    EXPECT_EQ(mgr.GetEffect(KRV_EFFECT_SCREEN, "T000000250"), nullptr);
    // A name in both lists resolves inside the list asked for.
    const char* square = "\xBB\xE7\xB0\xA2\xC1\xDC\xC0\xCE";  // 사각줌인
    EXPECT_STREQ(mgr.GetEffect(KRV_EFFECT_TRANSITION, square)->GetID(), "T000000310");
    EXPECT_STREQ(mgr.GetEffect(KRV_EFFECT_SCREEN, square)->GetID(), "EKPJ000010");

    struct Miss {
        int type;
        int index;
    };
    // With 63 entries the last valid index is 62, so 63 is the first one past the end; type 4 has
    // no list, so even index 0 misses.
    for (Miss miss : {Miss{3, 63}, Miss{3, -1}, Miss{2, 63}, Miss{4, 0}}) {
        EXPECT_EQ(mgr.GetEffect(miss.type, miss.index), nullptr) << miss.type << " " << miss.index;
        EXPECT_EQ(mgr.GetEffectName(miss.type, miss.index), nullptr);
    }
    EXPECT_STREQ(mgr.GetEffect(3, 0)->GetID(), "T000000000");
    EXPECT_EQ(mgr.GetEffect(3, ""), nullptr);
    EXPECT_EQ(mgr.GetEffect(3, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(mgr.GetEffect(5, "T000000250"), nullptr);
    EXPECT_EQ(mgr.GetEffect(3, "T00000025"), nullptr);  // whole keys only

    // Comes last because it empties the lists that the lookups above need.
    EXPECT_EQ(mgr.FreeEffects(), 0);
    EXPECT_EQ(mgr.GetEffectCount(3), 0);
    EXPECT_EQ(mgr.GetEffect(3, "T000000250"), nullptr);
}

// An effect object keeps its own progress, size and last time between calls, so two managers
// sharing one would overwrite each other's state.
TEST(EffectRegistryTest, EveryContentGetsItsOwnEffectObjects) {
    CKrvEffectMgr first, second;
    EXPECT_NE(first.GetEffect(2, 5), second.GetEffect(2, 5));
}

TEST(EffectPrototypeTest, StartTakesSizeAndProgressStopKeepsTheTime) {
    struct Case {
        int t, duration, progress;
    };
    // Progress is a whole percentage held to at most 99: 4950 of 5000 gives 99, and 6000 of 3000
    // would be 200 but gives 99. The row 500 of 600 expects 50, not the 83 of a plain quotient; 50
    // is what a span of 1000 would give.
    const Case cases[] = {{4950, 5000, 99}, {500, 600, 50}, {0, 3000, 0}, {6000, 3000, 99}, {1500, 3000, 50}};
    CKrvGrpBitmap picture;
    // Width and height differ so that swapping them in Start would show.
    ASSERT_EQ(picture.Create(32, 24, 32), 0);
    for (const Case& c : cases) {
        // A new object for each case, because the last time is -1 only until Stop has stored one.
        CKrvEffectProtoType effect("x", "E000000000");
        EXPECT_EQ(effect.GetLastTime(), -1);
        EXPECT_EQ(effect.Start(&picture, c.t, c.duration), 0);
        EXPECT_EQ(effect.GetProgress(), c.progress) << c.t << "/" << c.duration;
        EXPECT_EQ(effect.GetWidth(), 32);
        EXPECT_EQ(effect.GetHeight(), 24);
        EXPECT_EQ(effect.Stop(c.t), 0);
        // The time is kept as passed in, not limited to the span: the case 6000 of 3000 reads back
        // 6000.
        EXPECT_EQ(effect.GetLastTime(), c.t);
        EXPECT_EQ(effect.Render(&picture, &picture, &picture, c.t, c.duration), 0);
    }
}

}  // namespace
