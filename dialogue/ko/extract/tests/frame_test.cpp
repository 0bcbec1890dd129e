// The extraction frame: span relations, the ending adjustment, the honorific bodies, the
// reply text, and the conventions every extractor leans on (whole-character searches and
// the bounded cut of long contents).
#include "extract_fixture.h"

#include "../extract_frame.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares expected UTF-8 strings and byte offsets with what the frame functions make of CP949
// text, where a Hangul syllable takes two bytes and a space or ASCII letter one. Cp carries test
// strings into that encoding and Utf8 carries results back. Most tests loop over a table of rows,
// and Utter refills the one shared record for a row, so candidates have to be added after it and
// belong to that row alone. The span relation needs no record and stands outside the fixture.
TEST(KoSpanRelation, CodesOfOverlapsAndTouchingSpans) {
    struct Case {
        int a, b, c, d, code;
    } cases[] = {
        {0, 10, 10, 20, -1},  // touching spans do not overlap
        {10, 20, 0, 10, -1}, {5, 10, 5, 10, 11}, {5, 10, 0, 7, 22}, {5, 10, 6, 8, 2},
        {5, 10, 7, 10, 1},    {5, 10, 7, 12, 0},  {5, 10, 5, 12, 10}, {5, 10, 5, 7, 12},
        {5, 10, 0, 12, 20},   {5, 10, 0, 10, 21},
    };
    // The code reads as two digits. The tens compare the starts (0 when the second span starts
    // later, 1 at the same byte, 2 earlier) and the units compare the ends (0 when the second ends
    // later, 1 at the same byte, 2 earlier). For 5-10 against 0-7 the second starts earlier and
    // ends earlier, hence 22; against 7-12 it does neither, hence 0, which is an overlap and not
    // the -1 of separate spans.
    for (const Case& c : cases)
        EXPECT_EQ(get_span_relation(c.a, c.b, c.c, c.d), c.code) << c.a << "," << c.b << " / " << c.c << "," << c.d;
}

class KoFrame : public KoExtract {};

TEST_F(KoFrame, EndingAdjustmentKeepsTheSyllableOfTheContent) {
    struct Case {
        const char* utterance;
        Tokens tokens;
        const char* before_end;  // the content end lies right after this prefix
        const char* content;     // what [0, adjusted end) holds
    } cases[] = {
        {"사랑한다고 전해", {{"사랑", "NC"}, {"한", "XSV"}, {"다고", "EC"}, {"전해", "PV"}}, "사랑한", "사랑한다"},
        {"빨리 오라고 해", {{"빨리", "MA"}, {"오", "PV"}, {"라고", "EC"}, {"해", "PV"}}, "빨리 오", "빨리 오라"},
        // "라" after the copula is the quotative's, not the content's
        {"학생이라고 해", {{"학생", "NC"}, {"이", "COP"}, {"라고", "EC"}, {"해", "PV"}}, "학생이", "학생이"},
        {"우리 아이야", {{"우리", "NP"}, {"아이", "NC"}, {"야", "COP"}}, "우리 아", "우리 아이"},
        {"안녕이야", {{"안녕이", "NC"}, {"야", "COP"}}, "안녕", "안녕"},
        {"밥 먹자고 해", {{"밥", "NC"}, {"먹", "PV"}, {"자고", "EC"}, {"해", "PV"}}, "밥 먹자", "밥 먹자"},
    };
    for (const Case& c : cases) {
        const NluSentence& s = Utter(c.utterance, c.tokens);
        // The prefix length in CP949 is the byte where the content ends: "사랑한" gives 6, and the
        // adjustment has to move it to 8 to take in "다".
        int end = static_cast<int>(Cp(c.before_end).size());
        // The result is 1 even when the end stays put, as in the "학생이" and "안녕" rows, so only the
        // end tells whether something moved.
        EXPECT_EQ(adjust_ecs(&s, &end), 1);
        EXPECT_EQ(Utf8(std::string(s.norm_text, static_cast<size_t>(end))), c.content) << c.utterance;
    }
}

TEST_F(KoFrame, HonorificAddresseesGetPoliteBodies) {
    struct Case {
        const char* utterance;  // begins with the contact
        const char* contact;    // as the utterance has it
        const char* stored;     // the candidate's word
        const char* body;
        const char* rewritten;  // "" when left alone
    } cases[] = {
        {"엄마 언제 오시냐", "엄마", "엄마", "언제 오시냐", "언제 오세요"},
        // "세" is a number word: the hour, so the pair table answers
        {"김선생님 세시냐", "김선생님", "김선생님", "세시냐", "세시에요"},
        {"홍길동 5시냐", "홍길동", "홍길동님", "5시냐", "5시에요"},
        {"홍길동 씨한테 밥 먹었냐", "홍길동", "홍길동", "밥 먹었냐", "밥 먹었어요"},
        {"할머니 어디 가셨냐  ", "할머니", "할머니", "어디 가셨냐  ", "어디 가셨어요"},
        {"우리 아빠 많이 바쁘냐", "우리 아빠", "우리 아빠", "많이 바쁘냐", "많이 바쁘세요"},
        {"홍길동 밥 먹었냐", "홍길동", "홍길동", "밥 먹었냐", ""},
        {"엄마 냐", "엄마", "엄마", "냐", ""},
        {"엄마 밥 먹어", "엄마", "엄마", "밥 먹어", ""},
    };
    for (const Case& c : cases) {
        // No tokens are given, so each word stands as a single "NC" in these rows.
        Utter(c.utterance);
        ENTITY_CAND& contact = Cand(info().cand, "vc_contact", c.contact);
        // The stored word replaces the one Cand copied from the utterance, while the span still
        // points at the spoken word. The "홍길동님" row depends on this: the utterance has no title,
        // yet the body turns polite.
        xstrncpy(contact.txt, Cp(c.stored).c_str(), sizeof(contact.txt));
        char body[DM_NE_TEXT_SIZE];
        xstrncpy(body, Cp(c.body).c_str(), sizeof(body));
        const int rewrote = adjust_honorific(body, 0, 0, &contact, &info().sentence);
        EXPECT_EQ(rewrote, c.rewritten[0] ? 1 : 0) << c.utterance;
        // A body left alone must come back unchanged. A rewritten one also loses its trailing
        // spaces, as the "가셨냐  " row shows.
        EXPECT_EQ(Utf8(body), c.rewritten[0] ? c.rewritten : c.body) << c.utterance;
    }
    char body[DM_NE_TEXT_SIZE];
    xstrncpy(body, Cp("언제 오시냐").c_str(), sizeof(body));
    EXPECT_EQ(adjust_honorific(body, 0, 0, nullptr, &info().sentence), 0) << "no addressee, no rewrite";
}

TEST_F(KoFrame, HonorificRewriteNeverOutgrowsTheCandidateText) {
    Utter("엄마");
    ENTITY_CAND& contact = Cand(info().cand, "vc_contact", "엄마");
    // 37 syllables and "먹냐": 78 bytes, which "먹으세요" would take to 82
    std::string body_utf8;
    // Each "가" is two bytes, so 37 make 74 and "먹냐" brings the body to 78. The polite ending is
    // four bytes longer than the plain one.
    for (int i = 0; i < 37; ++i) body_utf8 += "가";
    body_utf8 += "먹냐";
    char body[DM_NE_TEXT_SIZE];
    xstrncpy(body, Cp(body_utf8).c_str(), sizeof(body));
    ASSERT_EQ(strlen(body), 78u);
    EXPECT_EQ(adjust_honorific(body, 0, 78, &contact, &info().sentence), 0);
    // A refused rewrite must leave the body as it was, not half replaced.
    EXPECT_EQ(Utf8(body), body_utf8);
}

TEST_F(KoFrame, ReplyTextEndsAtTheFirstReplyWordOfTheTable) {
    struct Case {
        const char* utterance;
        const char* reply;
    } cases[] = {
        {"사랑한다고 전해 줘", "사랑한다"},
        {"지금 가는 중", "지금 가는 중"},  // no reply ending: the whole utterance
        // the table's order decides, not the position in the utterance
        {"늦는다고 해 학생이라고 해", "늦는다고 해 학생"},
    };
    // In the last row the cut falls at byte 16, before "이라고 해", although "늦는다고 해" comes first in
    // the utterance.
    for (const Case& c : cases) {
        NluSentence& s = Utter(c.utterance);
        // A stale count of 3 shows that the reply replaces earlier entities: afterwards there must
        // be exactly one, in slot 0.
        s.ne_count = 3;
        EXPECT_EQ(Get_Reply_Ment(&s), 1);
        ASSERT_EQ(s.ne_count, 1) << c.utterance;
        EXPECT_STREQ(s.ne[0].name, "vc_contents");
        EXPECT_EQ(Utf8(s.ne[0].text), c.reply) << c.utterance;
        EXPECT_EQ(Utf8(s.ne[0].annotation), c.reply);
        EXPECT_EQ(info().cand.count, 0) << "the candidate list is not the reply's";
    }
}

TEST_F(KoFrame, LongRepliesAreCutAtAWholeCharacter) {
    std::string long_text = "a";
    for (int i = 0; i < 45; ++i) long_text += "가";
    NluSentence& s = Utter(long_text);
    Get_Reply_Ment(&s);
    EXPECT_EQ(strlen(s.ne[0].text), 79u) << "an 80th byte would be a lone lead byte";
    // The same cut counted in UTF-8: one byte for "a" and three for each of the 39 syllables kept,
    // 118 in all, against 1 + 39 * 2 = 79 in CP949.
    EXPECT_EQ(Utf8(s.ne[0].text), long_text.substr(0, 1 + 39 * 3));
}

TEST_F(KoFrame, LongContentsAreCutAtASpaceOrAWholeCharacter) {
    auto syllables = [](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += "나";
        return t;
    };
    struct Case {
        std::string content;  // from byte 0 to its end
        int kept;             // 1 kept, 0 given up
        int end;
    } cases[] = {
        {syllables(40), 1, 80},
        {syllables(20) + " " + syllables(20), 1, 40},  // 81 bytes do not fit a candidate either
        {syllables(41), 1, 80},
        {"x" + syllables(41), 1, 79},
        {"가나 " + syllables(45), 0, -1},  // the only space within 4 bytes of the start
    };
    for (const Case& c : cases) {
        const NluSentence& s = Utter(c.content);
        int end = static_cast<int>(strlen(s.norm_text));
        // The row "x" plus 41 syllables is 83 bytes. A cut at 80 would split a syllable, because
        // the "x" puts each lead byte at an odd offset, so the end falls back to 79.
        ASSERT_EQ(ko_cut_80(s.norm_text, 0, &end), c.kept) << c.content;
        // When the content is given up the end is not checked; the -1 in that row is only a
        // filler.
        if (c.kept) {
            EXPECT_EQ(end, c.end) << c.content;
        }
    }
}

TEST_F(KoFrame, KeywordsMatchOnlyWholeCharacters) {
    // The bytes of 객 and 징 hold those of 는 across their boundary.
    const NluSentence& s = Utter("객징 가는 길");
    // The CP949 layout behind the numbers below: 객 0-2, 징 2-4, a space, 가 5-7, 는 7-9, a space, 길
    // 10-12.
    EXPECT_EQ(At("는"), 1) << "a byte search finds it there";
    EXPECT_EQ(ko_find(s.norm_text, Cp("는").c_str(), 0), 7);
    // The strings own the converted bytes and the table holds pointers into them, so they must
    // live as long as the table. The empty string ends a table.
    const std::string table_rows[] = {Cp("길로"), Cp("는"), Cp("가")};
    const char* const table[] = {table_rows[0].c_str(), table_rows[1].c_str(), table_rows[2].c_str(), ""};
    // "가" stands earlier, at 5, but its row comes after that of "는"; "길로" does not occur at all.
    EXPECT_EQ(ko_find_row(s.norm_text, table, 0), 7) << "the table's order decides";
    EXPECT_EQ(ko_keyword_end(s.norm_text, table, 0), 7);
    EXPECT_EQ(ko_keyword_start(s.norm_text, table, 0), 10) << "past the row and the space after it";
    const char* const go[] = {table_rows[2].c_str(), ""};
    EXPECT_EQ(ko_keyword_end(s.norm_text, go, 0), 4) << "one less for the space before";
    // A search from 6 has already passed the start of "가" at 5, so there is no match.
    EXPECT_EQ(ko_keyword_end(s.norm_text, go, 6), -1);
    // The 0 is the index of the matching row, not a failure.
    EXPECT_EQ(ko_row_at(s.norm_text, 5, go), 0);
    EXPECT_EQ(ko_skip_spaces("a   b", 1), 4);
    EXPECT_EQ(ko_skip_space("a   b", 1), 2);
}

TEST_F(KoFrame, ContentsJoinTheListWithinTheirWidthAndOnlyInThePersonalLog) {
    std::string text = "x";
    for (int i = 0; i < 45; ++i) text += "다";
    const NluSentence& s = Utter(text);
    struct Seen {
        int lines = 0, other_priority = 0;
    } seen;
    const int min_priority = android_log_min_priority();
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    // The lambda captures nothing, so it can serve as a plain callback; its counters reach it
    // through the user pointer.
    android_log_set_capture(
        [](int priority, const char*, const char* line, void* user) {
            auto* v = static_cast<Seen*>(user);
            if (!strstr(line, "vc_contents")) return;
            ++v->lines;
            if (priority != ANDROID_LOG_DEBUG) ++v->other_priority;
        },
        &seen);
    ASSERT_EQ(ko_add_content(&info().cand, &s, "vc_contents", 0, 91), 1);
    const ENTITY_CAND& c = info().cand.cand[0];
    EXPECT_EQ(strlen(c.txt), 79u);
    EXPECT_EQ(c.end, 79) << "the span is what the candidate holds";
    EXPECT_STREQ(c.txt_out, c.txt);
    android_log_set_capture(nullptr, nullptr);
    android_log_set_min_priority(min_priority);
    EXPECT_EQ(seen.other_priority, 0) << "contents are user text: debug priority only";
#ifndef NDEBUG
    EXPECT_GE(seen.lines, 1);
#endif
    EXPECT_EQ(ko_add_content(&info().cand, &s, "vc_contents", 5, 5), 0) << "an empty content is not a candidate";
    // Only the count is raised, which is enough for the list to be taken as full.
    info().cand.count = ENTITY_CAND_MAX;
    EXPECT_EQ(ko_add_content(&info().cand, &s, "vc_contents", 0, 9), 0) << "a full list takes nothing";
}

}  // namespace
