// The entity rule store. A line is checked whole before anything is stored: a field
// longer than its slot or a capture index outside 0..9 refuses the line, so that a
// rule never runs with a cut pattern or writes outside its output table.
#include <dialogue/ne_rule.h>

#include <dialogue/ne_strings.h>

#include <pcre.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resource_file.h"

// Starts null. The functions below work on the store they are handed and do not read this pointer.
NeRuleArray* RuleArray = nullptr;

namespace {

constexpr char kFieldSeparator[] = ":\t";

// The next field, trimmed; false when the line ended before it.
bool NextField(const char** cursor, std::string* out) {
    while (**cursor == ' ') ++*cursor;
    if (!**cursor) return false;
    // As long as the rest of the line, so a token cannot be cut here and the caller's length
    // checks see its full size. A field may still come out empty with a true result; the caller
    // tests for that.
    std::vector<char> buf(strlen(*cursor) + 1);
    GetNextToken(cursor, buf.data(), buf.size(), kFieldSeparator);
    *out = ne_dict_cleanWhite(buf.data());
    return true;
}

// Refuses a value that is too long instead of cutting it. One byte of the slot is kept for the
// terminator.
bool CopyField(char* out, const std::string& value) {
    if (value.size() > NE_RULE_FIELD_SIZE - 1) return false;
    xstrncpy(out, value.c_str(), NE_RULE_FIELD_SIZE);
    return true;
}

// Fills the output table from the output items; false for an item that names a
// capture group outside 0..9 or a sub-field longer than its slot.
bool ParseOutputs(const std::string& outputs, NeRuleSlot (&slots)[NE_RULE_SLOTS]) {
    // The word stands for a rule without outputs: it is stored as the name in slot 0 and the other
    // slots stay as they were. Only these two spellings count.
    if (outputs == "NONE" || outputs == "none") {
        xstrncpy(slots[0].ne_name, "NONE", NE_RULE_FIELD_SIZE);
        return true;
    }
    const char* cursor = outputs.c_str();
    std::vector<char> item(outputs.size() + 1);
    while (*cursor) {
        if (GetNextToken(&cursor, item.data(), item.size(), ",") == 0) break;  // an empty item ends it
        char* equals = strchr(item.data(), '=');
        // An item without '=' is passed over and does not refuse the line.
        if (!equals) continue;
        *equals = '\0';
        const char* rest = equals + 1;
        std::vector<char> piece(strlen(rest) + 1);
        GetNextToken(&rest, piece.data(), piece.size(), ":");
        const std::string index = ne_dict_cleanWhite(piece.data());
        // One digit is required because it becomes the slot number: "10" is refused just like a
        // letter.
        if (index.size() != 1 || index[0] < '0' || index[0] > '9') return false;
        // The slot is filled in a local and stored only when its parts have fitted. "x=2:a:b" puts
        // name "x", output "a" and attr "b" into slot 2; a later item with the same index replaces
        // it whole.
        NeRuleSlot slot = {};
        if (!CopyField(slot.ne_name, ne_dict_cleanWhite(item.data()))) return false;
        if (*rest || strchr(equals + 1, ':')) {
            GetNextToken(&rest, piece.data(), piece.size(), ":");
            if (!CopyField(slot.output, ne_dict_cleanWhite(piece.data()))) return false;
            if (*rest) {
                GetNextToken(&rest, piece.data(), piece.size(), ":");
                if (!CopyField(slot.attr, ne_dict_cleanWhite(piece.data()))) return false;
            }
        }
        slots[index[0] - '0'] = slot;
    }
    return true;
}

// Returns the group with this key, adding an empty one at the end if there is none. The pointer
// holds only until the next group is added, since growing moves the array.
NeRuleGroup* FindOrAddGroup(NeRuleArray* store, const std::string& key) {
    for (int i = 0; i < store->count; ++i) {
        if (key == store->groups[i].key) return &store->groups[i];
    }
    if (store->count >= store->capacity) {
        // Doubling relies on a capacity above zero, which neRule_array_init sets. If the
        // allocation fails, the old array is still in place and the store remains usable.
        const int capacity = store->capacity * 2;
        auto* groups = static_cast<NeRuleGroup*>(calloc(capacity, sizeof(NeRuleGroup)));
        if (!groups) return nullptr;
        // The byte copy carries the first and last pointers along, so the rule lists themselves do
        // not move.
        memcpy(groups, store->groups, store->count * sizeof(NeRuleGroup));
        free(store->groups);
        store->groups = groups;
        store->capacity = capacity;
    }
    NeRuleGroup* group = &store->groups[store->count++];
    *group = {};
    xstrncpy(group->key, key.c_str(), sizeof(group->key));
    return group;
}

}  // namespace

// Zeroed memory makes the count 0 and each group's list empty. The caller owns the store and
// releases it with neRA_cleanup; null means that an allocation failed.
NeRuleArray* neRule_array_init() {
    auto* store = static_cast<NeRuleArray*>(calloc(1, sizeof(NeRuleArray)));
    if (!store) return nullptr;
    store->groups = static_cast<NeRuleGroup*>(calloc(NE_RULE_INITIAL_GROUPS, sizeof(NeRuleGroup)));
    if (!store->groups) {
        free(store);
        return nullptr;
    }
    store->capacity = NE_RULE_INITIAL_GROUPS;
    return store;
}

// Reads key, pattern, outputs and an optional mode. -1 means a null argument or a refused line. 0
// does not promise a stored rule: it is also the answer for a line with fewer than three fields, a
// pattern that does not compile and a failed allocation.
int parseNERuleFromLine(NeRuleArray* store, const char* line) {
    if (!store || !line) return -1;
    const char* cursor = line;
    std::string key, pattern, outputs, mode;
    if (!NextField(&cursor, &key) || !NextField(&cursor, &pattern) || !NextField(&cursor, &outputs)) return 0;
    NextField(&cursor, &mode);
    if (key.empty() || pattern.empty() || outputs.empty()) return -1;
    if (key.size() > NE_RULE_KEY_MAX || pattern.size() > NE_RULE_PATTERN_MAX || outputs.size() > NE_RULE_OUTPUTS_MAX ||
        mode.size() > NE_RULE_PATTERN_MAX)
        return -1;

    auto* rule = static_cast<NeRule*>(calloc(1, sizeof(NeRule)));
    if (rule && !ParseOutputs(outputs, rule->slots)) {
        free(rule);
        return -1;
    }
    if (rule) {
        // Matching is compiled caseless for every rule, so a leading "(?i)" adds nothing and is
        // cut off: "(?i)abc" is stored as "abc".
        const char* expression = pattern.compare(0, 4, "(?i)") == 0 ? pattern.c_str() + 4 : pattern.c_str();
        xstrncpy(rule->pattern, expression, sizeof(rule->pattern));
        const char* error = nullptr;
        int offset = 0;
        rule->compiled = pcre_compile(rule->pattern, PCRE_CASELESS, &error, &offset, nullptr);
        // A missing mode is an empty string here and gives 0.
        rule->mode = static_cast<uint32_t>(strtoul(mode.c_str(), nullptr, 10));
        if (!rule->compiled) {
            free(rule);
            rule = nullptr;
        }
    }
    // Reached even when the pattern did not compile, so a group may exist with no rules and a null
    // first.
    NeRuleGroup* group = FindOrAddGroup(store, key);
    if (!group) {
        if (rule) pcre_free(rule->compiled);
        free(rule);
        return 0;
    }
    if (rule) {
        // Rules are appended at the tail, so each group keeps them in the order they were read.
        if (group->last) group->last->next = rule;
        else group->first = rule;
        group->last = rule;
    }
    return 0;
}

// Adds the rules of one file to the store, which may already hold others. The result is -1 only
// for a missing path or an unreadable file; refused lines do not change the 0.
int ner_load_file2rule(NeRuleArray* store, const char* path) {
    if (!path || !path[0]) {
        fprintf(stderr, "wrong input parameter\n");
        return -1;
    }
    std::vector<std::string> lines;
    if (!resfile::ReadLines(path, NE_RULE_FILE_LINE_MAX, &lines)) {
        fprintf(stderr, "file open error(%s)\n", path);
        return -1;
    }
    for (std::string& line : lines) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // A line that starts with a space or tab is skipped like a comment, so a rule has to begin
        // in the first column.
        if (line.empty() || line[0] == '#' || line[0] == ' ' || line[0] == '\t') continue;
        parseNERuleFromLine(store, line.c_str());
    }
    fprintf(stderr, "NE dict loading finished (%s)\n", path);
    return 0;
}

// Frees each compiled pattern before its rule, then the group array and the store. The caller's
// pointer is not reset and must not be used afterwards.
void neRA_cleanup(NeRuleArray* store) {
    if (!store) return;
    for (int i = 0; i < store->count; ++i) {
        for (NeRule* rule = store->groups[i].first; rule;) {
            // Read before the rule is freed, because the link lies inside it.
            NeRule* next = rule->next;
            pcre_free(rule->compiled);
            free(rule);
            rule = next;
        }
    }
    free(store->groups);
    free(store);
}
