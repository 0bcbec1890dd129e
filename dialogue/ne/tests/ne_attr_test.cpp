// Entity attributes from neighbouring keywords: am/pm hours, "@" direction, the reach
// of a forward keyword.
#include <dialogue/ne_attr.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Word {
    const char* text;  // an entity name for an entity word
    const char* annotation;  // null for a plain word
    int start, end;
};

// A sentence of words laid out as the tagged word list with entities collapsed.
std::unique_ptr<NluSentence> Sentence(const char* norm_text, const std::vector<Word>& words) {
    auto s = std::make_unique<NluSentence>();
    strcpy(s->norm_text, norm_text);
    for (const Word& w : words) {
        PosWord& p = s->ne_pos_words[s->ne_pos_word_count++];
        strcpy(p.text, w.text);
        strcpy(p.tag, w.annotation ? "NE" : "NN");
        p.start = w.start;
        p.end = w.end;
        if (!w.annotation) continue;
        NeSpan& ne = s->ne[s->ne_count++];
        strcpy(ne.name, w.text);
        strcpy(ne.annotation, w.annotation);
        std::string text(norm_text + w.start, norm_text + w.end + 1);
        strcpy(ne.text, text.c_str());
        ne.start = w.start;
        ne.end = w.end;
    }
    return s;
}

void Load(const std::vector<const char*>& lines) {
    Attr_Initialize();
    for (const char* line : lines) loadAttribute(line, &AttrTable);
}

TEST(NeAttr, HoursFollowedByPm) {
    Load({"<ne>:tm_hour,tm_minute", "pm:-1:1:+12", "am:-1:1:-12"});
    ASSERT_EQ(AttrTable.list_count, 1);
    EXPECT_EQ(AttrTable.lists[0].pattern_count, 2);
    EXPECT_STREQ(AttrTable.lists[0].entries[0].keyword, "pm");
    struct Case {
        const char* hour;
        const char* keyword;
        const char* annotation;
    };
    for (const Case& c : {Case{"5", "pm", "17"}, Case{"12", "pm", "12"}, Case{"12", "am", "0"}, Case{"+3", "pm", "+3"},
                          Case{"!5", "pm", "!5"}}) {
        const std::string text = std::string("alarm at ") + c.hour + " " + c.keyword;
        const int h = 9, he = 9 + static_cast<int>(strlen(c.hour)) - 1;
        auto s = Sentence(text.c_str(), {{"alarm", nullptr, 0, 4}, {"at", nullptr, 6, 7}, {"tm_hour", c.hour, h, he},
                                         {c.keyword, nullptr, he + 2, he + 3}});
        MarkAttribute(s.get(), &AttrTable);
        EXPECT_STREQ(s->ne[0].annotation, c.annotation) << text;
        EXPECT_EQ(s->ne[0].attr, 1) << text;
        EXPECT_EQ(s->ne[0].attr_priority, 1) << text;
    }
}

TEST(NeAttr, DirectionAndReach) {
    Load({"<ne>:dt_,tm_", "at:@2:3", "from:+5:1", "by:-4:2:+"});
    // "@" is settled by the first entity it hits: backward here, so the later one is left.
    auto s = Sentence("5 at 7", {{"dt_day", "5", 0, 0}, {"at", nullptr, 2, 3}, {"tm_hour", "7", 5, 5}});
    MarkAttribute(s.get(), &AttrTable);
    EXPECT_EQ(s->ne[0].attr, 2);
    EXPECT_EQ(s->ne[1].attr, 0);
    EXPECT_EQ(s->ne[1].attr_priority, 10);

    // A forward keyword stops at the first entity that is not a date or a time, changed or
    // not; entities of the skip list do not stop it.
    auto stop = Sentence("from rome 3", {{"from", nullptr, 0, 3}, {"lc_city", "rome", 5, 8}, {"tm_hour", "3", 10, 10}});
    MarkAttribute(stop.get(), &AttrTable);
    EXPECT_EQ(stop->ne[0].attr, 0);
    EXPECT_EQ(stop->ne[1].attr, 0);
    auto pass = Sentence("from memo 3", {{"from", nullptr, 0, 3}, {"vc_contents", "memo", 5, 8}, {"tm_hour", "3", 10, 10}});
    MarkAttribute(pass.get(), &AttrTable);
    EXPECT_EQ(pass->ne[0].attr, 0);
    EXPECT_EQ(pass->ne[1].attr, 5);

    // A backward keyword marks every entity of its names that ends before it; a lone "+"
    // change turns an annotation into a relative one.
    auto back = Sentence("3 5 by", {{"dt_day", "3", 0, 0}, {"dt_week_day", "5", 2, 2}, {"by", nullptr, 4, 5}});
    MarkAttribute(back.get(), &AttrTable);
    EXPECT_EQ(back->ne[0].attr, 4);
    EXPECT_STREQ(back->ne[0].annotation, "+3");
    EXPECT_EQ(back->ne[1].attr, 4);
    EXPECT_STREQ(back->ne[1].annotation, "+5");
}

TEST(NeAttr, LoadLimits) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) lines.push_back("<ne>:dt_" + std::to_string(i));
    Attr_Initialize();
    EXPECT_EQ(loadAttribute("orphan:+1:1", &AttrTable), -1);  // before any header
    for (const std::string& l : lines) loadAttribute(l.c_str(), &AttrTable);
    EXPECT_EQ(AttrTable.list_count, ATTR_LISTS_MAX);
    EXPECT_EQ(loadAttribute("after the tenth:+1:1", &AttrTable), -1);
    Load({"<ne>:tm_hour"});
    EXPECT_EQ(AttrTable.list_count, 1);  // a new load starts empty
    for (int i = 0; i < ATTR_ENTRIES_MAX; ++i) EXPECT_EQ(loadAttribute("k:+1:1:+2:extra", &AttrTable), 3);
    EXPECT_EQ(loadAttribute("k:+1", &AttrTable), -1);
    Load({"<ne>:tm_hour", "Two Words:+1"});
    EXPECT_STREQ(AttrTable.lists[0].entries[0].keyword, "twowords");
    EXPECT_EQ(AttrTable.lists[0].entries[0].priority, 0);
}

}  // namespace
