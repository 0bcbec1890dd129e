// The id and name tables of each build, checked row by row against the rows kept in
// tests/data, and the lookups over them.
#include <dialogue/codepage.h>
#include <dialogue/name_tables.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

#if defined(DIALOG_BUILD_KO)
const char kMainActionRows[] = "main_actions_ko.tsv";
#elif defined(DIALOG_BUILD_EN)
const char kMainActionRows[] = "main_actions_en.tsv";
#else
const char kMainActionRows[] = "main_actions_es.tsv";
#endif

// A description as the rows file holds it: the Korean build's are CP949, the file UTF-8.
std::string Readable(const char* description) {
#if defined(DIALOG_BUILD_KO)
    // A two-byte CP949 character takes at most three bytes in UTF-8, so a description within the
    // 49-byte limit checked below needs no more than 73 bytes plus the terminator, well inside
    // these 256.
    char utf8[4 * 64] = "";
    cp949_to_utf8(description, utf8);
    return utf8;
#else
    return description;
#endif
}

// Splits a tab-separated data file into rows of at least six strings, so a test may read want[5]
// even where the file leaves out trailing columns. A blank line is not skipped: it comes back as a
// row of empty strings, on which std::stoi throws.
std::vector<std::vector<std::string>> ReadRows(const std::string& file) {
    const std::string path = std::string(std::getenv("SOURCE_DIR")) + "/dialogue/core/tests/data/" + file;
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t')) fields.push_back(field);
        // getline reports no field after a final tab, so the empty last column is added by hand: a
        // line holding a, tab, b, tab splits into two fields and gets its third here.
        if (!line.empty() && line.back() == '\t') fields.push_back("");
        while (fields.size() < 6) fields.push_back("");
        rows.push_back(fields);
    }
    return rows;
}

// Rows are compared index by index, so the file and the table must agree in order as well as
// content. The fixed counts come first, so that a file and a table shortened alike cannot pass
// together.
TEST(MainActionTable, EveryRowMatchesTheBuildsList) {
    const auto rows = ReadRows(kMainActionRows);
#if defined(DIALOG_BUILD_KO)
    ASSERT_EQ(rows.size(), 182u);
#else
    ASSERT_EQ(rows.size(), 171u);
#endif
    // The row count leaves out the closing entry: with 182 rows, indexes 0 to 181 are compared in
    // the loop and index 182 is the end entry checked after it.
    ASSERT_EQ(main_action_table_rows, static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const MainActionRow& row = main_action_table[i];
        const auto& want = rows[i];
        SCOPED_TRACE(want[1]);
        EXPECT_EQ(row.id, std::stoi(want[0]));
        EXPECT_STREQ(row.name, want[1].c_str());
        EXPECT_EQ(row.domain, std::stoi(want[2]));
        EXPECT_EQ(row.priority, std::stoi(want[3]));
        EXPECT_EQ(Readable(row.description), want[4]);
        EXPECT_STREQ(row.icon, want[5].c_str());
        EXPECT_LT(std::string(row.name).size(), 50u);
        EXPECT_LT(std::string(row.description).size(), 50u);
        EXPECT_LT(std::string(row.icon).size(), 52u);

        // Each row is reachable through the lookups (ids and names are unique).
        EXPECT_STREQ(DM_Get_MainAction_Name(row.id), row.name);
        EXPECT_EQ(DM_Get_MainAction_Type(row.name), row.id);
        EXPECT_EQ(DM_Get_MainAction_Priority(row.id), row.priority);
        EXPECT_STREQ(DM_Get_MainAction_Description(row.id), row.description);
        EXPECT_STREQ(DM_Get_Icon_Name(row.id), row.icon);
        EXPECT_EQ(Mapping_MainAction_and_Domain(row.id), row.domain);
    }
    // The end entry holds the same values that the lookups give for an unknown id such as 4242:
    // the name none, domain 0 and priority 100000.
    const MainActionRow& end = main_action_table[rows.size()];
    EXPECT_EQ(end.id, 0);
    EXPECT_EQ(end.domain, 0);
    EXPECT_EQ(end.priority, 100000);
    EXPECT_STREQ(end.name, "none");
}

TEST(NameTables, EveryRowMatchesTheList) {
    const std::map<std::string, const IdName*> tables = {
        {"domain_table", domain_table},     {"system_action_table", system_action_table},
        {"dialog_act_table", dialog_act_table}, {"question_table", question_table},
        {"attr_table", attr_table},         {"tm_table", tm_table},
        {"expert_table", expert_table},
    };
    // Next index for each table, starting at 0 on first use. Rows of different tables may
    // therefore be mixed in the file, but those of one table must keep its order.
    std::map<std::string, size_t> seen;
    for (const auto& want : ReadRows("name_tables.tsv")) {
        const IdName* table = tables.at(want[0]);
        const IdName& row = table[seen[want[0]]++];
        SCOPED_TRACE(want[0] + " " + want[2]);
        EXPECT_EQ(row.id, std::stoi(want[1]));
        EXPECT_STREQ(row.name, want[2].c_str());
    }
    // A table that the file does not mention has no entry in seen, so the sizes differ and the
    // test stops before the loop below, where seen[name] would add one.
    ASSERT_EQ(seen.size(), tables.size());
    for (const auto& [name, table] : tables) {
        SCOPED_TRACE(name);
        // seen[name] now holds the number of listed rows, which is the index of the end entry.
        EXPECT_EQ(table[seen[name]].id, 0) << "ends right after the listed rows";
        EXPECT_STREQ(table[seen[name]].name, "none");
    }
    EXPECT_EQ(seen["attr_table"] + 1, 25u);
}

TEST(NameTables, LookupsByIdAndName) {
    struct ByName {
        const char* (*lookup)(int);
        int id;
        const char* name;
    };
    const ByName names[] = {
        {DM_Get_Domain_Name, 13, "direction"},     {DM_Get_Domain_Name, 7, "none"},
        {DM_Get_Domain_Name, 0, "none"},           {DM_Get_Domain_Name, 100004, "navi"},
        {DM_Get_SystemAction_Name, 8, "smsread"},  {DM_Get_DialogAct_Name, 13, "request"},
        {DM_Get_Question_Name, 7, "none"},         {DM_Get_Question_Name, 14, "subject"},
        {DM_Get_Attr_Name, 27, "ns_main"},         {DM_Get_TM_Name, 1, "alarm->schedule"},
        {DM_Get_TM_Name, 22, "invalid_time"},      {DM_Get_Expert_Name, 35, "homecommand"},
        {DM_Get_Expert_Name, 37, "none"},          {DM_Get_MainAction_Name, 4242, "none"},
    };
    for (const ByName& c : names) EXPECT_STREQ(c.lookup(c.id), c.name) << c.id;

    struct ById {
        int (*lookup)(const char*);
        const char* name;
        int id;
    };
    // Names are matched with case, so Weather misses and gives 0 where weather gives 5. A null
    // name also counts as a miss.
    const ById ids[] = {
        {DM_Get_Domain_Type, "none", 0},        {DM_Get_Domain_Type, "weather", 5},
        {DM_Get_Domain_Type, "Weather", 0},     {DM_Get_Domain_Type, nullptr, 0},
        {DM_Get_SystemAction_Type, "cancel", 7}, {DM_Get_DialogAct_Type, "ask_if", 1},
        {DM_Get_Question_Type, "email", 13},    {DM_Get_Attr_Type, "office", 13},
        {DM_Get_Expert_Type, "casms", 31},      {DM_Get_Expert_Type, "mobile", 8},
        {DM_Get_MainAction_Type, "vc_sms_write", 1083}, {DM_Get_MainAction_Type, "none", 0},
    };
    for (const ById& c : ids) EXPECT_EQ(c.lookup(c.name), c.id) << (c.name ? c.name : "null");

    EXPECT_EQ(DM_Get_MainAction_Priority(4001), 301);
    EXPECT_EQ(DM_Get_MainAction_Priority(4242), 100000);
    EXPECT_STREQ(DM_Get_MainAction_Description(18001), "");
    EXPECT_STREQ(DM_Get_Icon_Name(18001), "");
    EXPECT_STREQ(DM_Get_MainAction_Description(4242), "");
    EXPECT_EQ(Mapping_MainAction_and_Domain(4242), 0);
}

// Order matters in this table: a domain may have several experts, and the search by domain returns
// the first. Domain 4 is shared by experts 8 and 11 to 26, so 8 has to stay ahead of the others.
TEST(NameTables, ExpertDomainMapping) {
    const std::vector<std::pair<int, int>> expected = {
        {1, 2},   {2, 5},   {3, 6},   {4, 9},   {5, 13},  {6, 14},  {7, 15},  {8, 4},  {9, 18},
        {10, 23}, {27, 24}, {32, 27}, {33, 28}, {34, 29}, {36, 30}, {12, 4},  {13, 4}, {14, 4},
        {15, 4},  {16, 4},  {17, 4},  {18, 4},  {19, 4},  {20, 4},  {11, 4},  {21, 4}, {22, 4},
        {23, 4},  {24, 4},  {25, 4},  {26, 4},  {28, 21}, {29, 22}, {30, 11}, {31, 10}, {35, 19},
    };
    size_t i = 0;
    for (; domain_expert_mapping_table[i].expert != 0; ++i) {
        // Stops at a surplus row before expected is read past its end; the count after the loop
        // catches a table that is too short.
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(domain_expert_mapping_table[i].expert, expected[i].first);
        EXPECT_EQ(domain_expert_mapping_table[i].domain, expected[i].second);
    }
    EXPECT_EQ(i, expected.size());
    EXPECT_EQ(domain_expert_mapping_table[i].domain, 0);

    EXPECT_EQ(Mapping_Domain_and_Expert(4), 8) << "first expert of the mobile domain";
    EXPECT_EQ(Mapping_Expert_and_Domain(16), 4);
    EXPECT_EQ(Mapping_Expert_and_Domain(35), 19);
    EXPECT_EQ(Mapping_Domain_and_Expert(19), 35);
    EXPECT_EQ(Mapping_Expert_and_Domain(99), 0);
    EXPECT_EQ(Mapping_Domain_and_Expert(3), 0) << "chatting has no expert";
}

TEST(NameTables, MobileDomains) {
    const std::vector<std::string> mobile = {"call", "alarm", "contact", "date", "email",
                                             "memo", "schedule", "setting", "sms", "stopwatch",
                                             "time", "timer", "worldclock", "apps", "battery"};
    size_t i = 0;
    for (; mobile_domain_table[i][0] != '\0'; ++i) {
        ASSERT_LT(i, mobile.size());
        EXPECT_EQ(mobile_domain_table[i], mobile[i]);
        EXPECT_STREQ(getDomainMobile(mobile[i].c_str()), "mobile");
    }
    EXPECT_EQ(i, mobile.size());
    const char weather[] = "weather";
    // Compares addresses, not text, which shows that the argument itself is returned. The result
    // therefore lives only as long as the name passed in.
    EXPECT_EQ(getDomainMobile(weather), weather) << "other names come back as given";
    // The empty name equals the table's end mark and must not be taken for a mobile domain.
    EXPECT_STREQ(getDomainMobile(""), "");
}

}  // namespace
