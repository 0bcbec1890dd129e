// The entity normalisation and change tables, and the rule store.
#include <dialogue/ne_norm_table.h>
#include <dialogue/ne_rule.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ne_fixture.h"

namespace {

// Checks how resource lines become lookup records and what the queries on them answer. The fixture
// builds two fresh tables for each of its tests; parse calls fill them line by line and the
// normalisation and holiday queries read them back, so load order decides which of two equal keys
// is found. The rule store tests use no fixture: they fill a store, walk its groups and their
// linked rules, and release the store themselves.
class NeNormTable : public ::testing::Test {
protected:
    void SetUp() override {
        norm_ = ne_normHT_init();
        chan_ = ne_chanHT_init();
    }
    void TearDown() override {
        ne_normHT_cleanup(norm_);
        ne_chanHT_cleanup(chan_);
    }
    void Lines(const std::vector<const char*>& lines) {
        for (const char* line : lines) parseNeNorm(norm_, line);
    }
    // The result becomes a std::string before t is destroyed, so a return value pointing into
    // t.buf is copied out while the buffer still exists. Last relies on the same order.
    std::string First(const char* text, const char* action, const char* name) {
        Text t(text);
        return ne_norm_eliminate_first_word(norm_, t.buf, action, name);
    }
    std::string Last(const char* text, const char* action, const char* name) {
        Text t(text);
        return ne_norm_eliminate_last_word(norm_, t.buf, action, name);
    }
    neNormHT* norm_ = nullptr;
    neChanHT* chan_ = nullptr;
};

TEST_F(NeNormTable, RecordsAndQueries) {
    // Ten of these lines look like records, x:y is dropped for its short value and the last two
    // carry no text, so total is 10 - 1 = 9. The second tel line is therefore counted, although
    // the lookup returns the first value.
    Lines({" NORM_WORD_FOR_PATTERN : NONE : tel : telefono ", "NORM_WORD_FOR_PATTERN:NONE:tel:other",
           "NORM_WORD_FOR_PATTERN:NONE:x:y", "STOP_WORD_BY_DICT:NONE:hola", "STOP_WORD_BY_DICT:lc_city:centro",
           "STOP_WORD_BY_RULE:call:vc_contact:mama", "REJECT_FIRST_WORD_BY_RULE:NONE:el", "STOP_POS_BY_RULE:VB:de",
           "NORM_NE_FOR_PATTERN:NONE:vc_contact:vc_person", "NORM_ABB_FOR_PATTERN:NONE:dela:de la",
           ":::", ""});
    EXPECT_EQ(norm_->total, 9);
    // The first record of a key wins; a one-character value is no record.
    EXPECT_STREQ(ne_norm_norm_word_for_pattern(norm_, "tel", "call"), "telefono");
    EXPECT_EQ(ne_norm_norm_word_for_pattern(norm_, "x", "call"), nullptr);
    EXPECT_STREQ(ne_norm_ne_word_for_pattern(norm_, "vc_contact", "call"), "vc_person");
    EXPECT_STREQ(ne_norm_abb_word_for_pattern(norm_, "dela", "call"), "de la");
    // "NONE" stands for every entity name.
    struct Case {
        const char* word;
        const char* action;
        const char* name;
        int dict, rule;
    };
    // A dictionary record matches on word and entity name, while a rule record must match the
    // action too. The mama record names call, so asking with send or with * gives 0: an asterisk
    // in the query is no wildcard here.
    for (const Case& c : {Case{"hola", "call", "vc_contact", 1, 0}, Case{"hola", "call", "lc_city", 1, 0},
                          Case{"centro", "call", "lc_city", 1, 0}, Case{"centro", "call", "vc_contact", 0, 0},
                          Case{"mama", "call", "vc_contact", 0, 1}, Case{"mama", "*", "vc_contact", 0, 0},
                          Case{"mama", "send", "vc_contact", 0, 0}}) {
        EXPECT_EQ(ne_norm_stop_word_by_dict(norm_, c.word, c.name), c.dict) << c.word << c.name;
        EXPECT_EQ(ne_norm_stop_word_by_rule(norm_, c.word, c.action, c.name), c.rule) << c.word << c.action;
    }
    // An empty word gives -1, which a caller testing for nonzero would take for a match.
    EXPECT_EQ(ne_norm_stop_word_by_dict(norm_, "", "lc_city"), -1);
    // The arguments run word, then tag, the reverse of the record STOP_POS_BY_RULE:VB:de.
    EXPECT_EQ(ne_norm_stop_pos_by_rule(norm_, "de", "VB"), 1);
    EXPECT_EQ(ne_norm_reject_first_word(norm_, "el centro", "lc_city"), 1);
    EXPECT_EQ(ne_norm_reject_first_word(norm_, "el", "lc_city"), 0);  // one word
}

TEST_F(NeNormTable, StrippingNeverRemovesTheLastWord) {
    // Three kinds of record meet here. ELIMINATE records name a word to strip, a
    // NORM_WORD_FOR_PATTERN value of NONE makes its word (por) strippable as well, and
    // NOT_ELIMINATE records win for san and don, which are also listed as strippable.
    Lines({"ELIMINATE_FIRST_WORD_BY_RULE:NONE:a", "ELIMINATE_FIRST_WORD_BY_RULE:vc_contact:la",
           "NORM_WORD_FOR_PATTERN:NONE:por:NONE", "NOT_ELIMINATE_FIRST_WORD_BY_RULE:NONE:san",
           "NOT_ELIMINATE_FIRST_WORD_BY_RULE:call:vc_contact:don", "ELIMINATE_FIRST_WORD_BY_RULE:NONE:san",
           "ELIMINATE_FIRST_WORD_BY_RULE:NONE:don", "ELIMINATE_LAST_WORD_BY_RULE:NONE:ya",
           "ELIMINATE_LAST_WORD_BY_RULE:NONE:hoy"});
    struct Case {
        const char* text;
        const char* first;
        const char* last;
    };
    // Stripping repeats until it meets a word that is protected, unlisted or the last one left.
    // From the front, "a la  maria" loses a, then la with both blanks, and "a san jose" loses a
    // and stops at san. From the back, "ana ya hoy" loses hoy and then ya, but "hoy ya" keeps hoy
    // although it is listed.
    for (const Case& c : {Case{"a la  maria", "maria", "a la  maria"}, Case{"a la", "la", "a la"},
                          Case{"por a", "a", "por a"}, Case{"a san jose", "san jose", "a san jose"},
                          Case{"don pepe", "don pepe", "don pepe"}, Case{"maria lopez ya", "maria lopez ya", "maria lopez"},
                          Case{"hoy ya", "hoy ya", "hoy"}, Case{"ana ya hoy", "ana ya hoy", "ana"},
                          Case{"ana luz ya", "ana luz ya", "ana luz"}, Case{"ya", "ya", "ya"}}) {
        EXPECT_EQ(First(c.text, "call", "vc_contact"), c.first) << c.text;
        EXPECT_EQ(Last(c.text, "call", "vc_contact"), c.last) << c.text;
    }
    EXPECT_EQ(First("la maria", "call", "lc_city"), "la maria");  // "la" only for contacts
}

TEST_F(NeNormTable, HolidayRecords) {
    for (const char* line : {"ADD_HOLIDAY:navidad:12:25", "ADD_HOLIDAY:navidad:1:1", "OTHER_MARK:pascua:4:1",
                             "ADD_HOLIDAY:" "a:b:c:d:e:f:g:h:i:j"}) {
        parseNeChan(chan_, line);
    }
    EXPECT_EQ(chan_->total, 3);
    NeChanEntity out;
    // Success is 0 and failure -1, so the result cannot serve as a truth value. ASSERT ends the
    // test before an unfilled out is read.
    ASSERT_EQ(ne_chan_get_holiday_date(chan_, "navidad", &out), 0);
    // Fields count from the marker: ADD_HOLIDAY is field 0 and navidad field 1, so 12 and 25 land
    // in fields 2 and 3. The later navidad line with 1:1 does not replace them.
    EXPECT_STREQ(out.field[2], "12");
    EXPECT_STREQ(out.field[3], "25");
    EXPECT_EQ(ne_chan_get_holiday_date(chan_, "pascua", &out), -1);  // another marker
    EXPECT_EQ(ne_chan_get_holiday_date(chan_, "", &out), -1);
    ASSERT_EQ(ne_chan_get_holiday_date(chan_, "a", &out), 0);
    EXPECT_STREQ(out.field[7], "g");  // fields after the eighth ignored
    // Fields are cut to 127 characters.
    const std::string line = "ADD_HOLIDAY:long:" + std::string(200, '9');
    parseNeChan(chan_, line.c_str());
    ASSERT_EQ(ne_chan_get_holiday_date(chan_, "long", &out), 0);
    EXPECT_EQ(strlen(out.field[2]), 127u);
}

// The rules of one group in load order: (pattern, compiled, slot names).
std::vector<std::string> Patterns(const NeRuleArray* store, const char* key) {
    for (int i = 0; i < store->count; ++i) {
        if (strcmp(store->groups[i].key, key) != 0) continue;
        std::vector<std::string> out;
        for (const NeRule* r = store->groups[i].first; r; r = r->next) out.push_back(r->pattern);
        return out;
    }
    // A marker entry keeps a missing group apart from a group without rules, which gives an empty
    // vector.
    return {"(no group)"};
}

TEST(NeRuleStore, GroupsByKeyInLoadOrder) {
    NeRuleArray* store = neRule_array_init();
    ASSERT_NE(store, nullptr);
    // Parts are split at a colon followed by a tab, which leaves bare colons free for use inside
    // the outputs. An output reads name=slot:output:attr, so tm_hour=1:+:1 fills slots[1] with
    // output + and attr 1. The leading (?i) is not kept in the stored pattern, and the final 2
    // becomes the mode.
    EXPECT_EQ(parseNERuleFromLine(store, "*:\t(?i)(\\d+) pm:\ttm_hour=1:+:1,tm_ampm=0:pm:\t2"), 0);
    EXPECT_EQ(parseNERuleFromLine(store, "call:\t(\\w+):\tvc_contact=1"), 0);
    // Blanks around the key are trimmed, so this rule joins the * group of the first line and the
    // five lines make four groups.
    EXPECT_EQ(parseNERuleFromLine(store, " * :\tmanana:\tdt_day=0:+1"), 0);
    EXPECT_EQ(parseNERuleFromLine(store, "vc_number:\t[0-9]{3}:\tNONE"), 0);
    // A pattern that does not compile still returns 0 and still leaves its group behind, so code
    // walking the groups must accept one whose first rule is null.
    EXPECT_EQ(parseNERuleFromLine(store, "broken:\t(unclosed:\tdt_day=1"), 0);
    EXPECT_EQ(store->count, 4);
    EXPECT_EQ(Patterns(store, "*"), (std::vector<std::string>{"(\\d+) pm", "manana"}));
    EXPECT_EQ(Patterns(store, "broken"), std::vector<std::string>{});  // the group, with no rule
    const NeRule* first = store->groups[0].first;
    EXPECT_STREQ(first->slots[1].ne_name, "tm_hour");
    EXPECT_STREQ(first->slots[1].output, "+");
    EXPECT_STREQ(first->slots[1].attr, "1");
    EXPECT_STREQ(first->slots[0].output, "pm");
    EXPECT_EQ(first->mode, 2u);
    // Plain NONE, with neither = nor a slot number, is stored as the name in slot 0.
    EXPECT_STREQ(store->groups[2].first->slots[0].ne_name, "NONE");

    // Refused lines leave the store as it was.
    const std::string long_key(50, 'k'), long_pattern(500, 'p'), long_outputs(700, 's');
    struct Case {
        std::string line;
        int result;
    };
    // A line with too few parts is passed over with 0, whereas a line that has its three parts but
    // a bad one among them gives -1. Slot numbers 10, -1 and x are refused, and so are an empty
    // pattern and an over-long key, pattern, outputs part or name.
    for (const Case& c : {Case{"x:\ty", 0}, Case{"x", 0}, Case{"", 0}, Case{"x:\t:\tdt_day=1", -1},
                          Case{"new:\ta:\tdt_day=10", -1}, Case{"new:\ta:\tdt_day=-1", -1}, Case{"new:\ta:\tdt_day=x", -1},
                          Case{long_key + ":\ta:\tdt_day=1", -1}, Case{"new:\t" + long_pattern + ":\tdt_day=1", -1},
                          Case{"new:\ta:\tdt_day=1," + long_outputs, -1},
                          Case{"new:\ta:\t" + std::string(50, 'n') + "=1", -1}}) {
        EXPECT_EQ(parseNERuleFromLine(store, c.line.c_str()), c.result) << c.line.substr(0, 40);
    }
    EXPECT_EQ(store->count, 4);
    EXPECT_EQ(parseNERuleFromLine(nullptr, "a:\tb:\tc=1"), -1);

    // Past the first hundred groups the store doubles and keeps what it had.
    for (int i = 0; i < 150; ++i) parseNERuleFromLine(store, ("k" + std::to_string(i) + ":\ta:\tdt_day=1").c_str());
    EXPECT_EQ(store->count, 154);
    EXPECT_EQ(store->capacity, 200);
    EXPECT_EQ(Patterns(store, "*"), (std::vector<std::string>{"(\\d+) pm", "manana"}));
    neRA_cleanup(store);
}

TEST(NeRuleStore, RuleFiles) {
    ResourceRoot root;
    // The indented line would be a valid rule without its leading blanks, yet it is skipped, as
    // the count of 1 shows. The \r\n ending does not keep the last line from loading.
    root.PutListText("# comment\n  indented:\tx:\tdt_day=1\n\n*:\ta\\d:\tdt_day=0\r\n", "rules.txt");
    NeRuleArray* store = neRule_array_init();
    EXPECT_EQ(ner_load_file2rule(store, root.ListPath("rules.txt").c_str()), 0);
    EXPECT_EQ(store->count, 1);
    EXPECT_EQ(Patterns(store, "*"), std::vector<std::string>{"a\\d"});
    EXPECT_EQ(ner_load_file2rule(store, root.ListPath("missing.txt").c_str()), -1);
    EXPECT_EQ(ner_load_file2rule(store, ""), -1);
    neRA_cleanup(store);
}

}  // namespace
