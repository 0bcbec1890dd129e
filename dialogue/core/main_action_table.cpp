// The build's main actions: main_action_rows.inc holds every row of the three builds
// once, and the build's compile definition picks its rows, priorities and descriptions.
// The lookups of name_tables.cpp scan the result.
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>

// A row is emitted by ROW_<builds>(...) or dropped.
#define ROW_EMIT(...) {__VA_ARGS__},
#define ROW_DROP(...)

#if defined(DIALOG_BUILD_KO)
#define ROW_ALL ROW_EMIT
#define ROW_ES_EN ROW_DROP
#define ROW_KO ROW_EMIT
#define PRIORITY(spanish_english, korean) korean
namespace {
struct KoreanDescription {
    int id;
    const char* text;
};
// The Korean texts, from the CP949 copy the build makes of their UTF-8 list.
constexpr KoreanDescription kKoreanDescriptions[] = {
#include "main_action_descriptions.inc"
};
// A row the list does not name shows its English text (plain ASCII, valid CP949).
constexpr const char* Described(int id, const char* english) {
    for (const KoreanDescription& d : kKoreanDescriptions) {
        if (d.id == id) return d.text;
    }
    return english;
}
}  // namespace
#define DESCRIPTION(id, spanish, english) Described(id, english)
#else
#define ROW_ALL ROW_EMIT
#define ROW_ES_EN ROW_EMIT
#define ROW_KO ROW_DROP
#define PRIORITY(spanish_english, korean) spanish_english
#if defined(DIALOG_BUILD_EN)
#define DESCRIPTION(id, spanish, english) english
#else
#define DESCRIPTION(id, spanish, english) spanish
#endif
#endif

#define MAIN_ACTION(domain, id, priority, priority_ko, name, desc_es, desc_en, icon, builds) \
    ROW_##builds(domain, id, PRIORITY(priority, priority_ko), name, DESCRIPTION(id, desc_es, desc_en), icon)

const MainActionRow main_action_table[] = {
#include "main_action_rows.inc"
    {0, 0, DM_NO_PRIORITY, "none", "", ""},
};

const int main_action_table_rows = sizeof(main_action_table) / sizeof(main_action_table[0]) - 1;
