// Normalisation expressions of QZNZ.db. The file is outside input: its count, rows and
// mode slots are checked against the file's size and against each other before any of
// it is used, and every scrambled text must end inside its field.
#include <dialogue/norm_regex.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/resource_scramble.h>

#include "resource_file.h"

#include <pcre.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Regular-expression rules, grouped by mode, rewrite parts of a text in place. There are two
// separate paths through the shared list: Norm_Regex_Load reads the binary file, unscrambles and
// compiles the rules and sets the loaded flag that normalize_by_mode requires, while
// Norm_Regex_Build reads a tab-separated list that Norm_Regex_Write then stores in that binary
// form. A built list is neither compiled nor marked loaded, so it must be written and loaded
// before it can be applied. Both paths begin by unloading the current list.
NormRegexList norm_regex_list;

namespace {

// PCRE returns offset pairs in the first two thirds of the vector and uses the rest as workspace:
// 20 / 3 = 6 pairs.
constexpr int kOvectorSize = 20;  // room for groups 0..5
constexpr int kPcreOptions = PCRE_CASELESS | PCRE_MULTILINE;
constexpr size_t kSlotsBytes = NORM_MODES * NORM_SLOT_BYTES;
constexpr size_t kMaxLine = 498;
// Rows are read and written at byte offsets, so this sum has to equal the stride: two 32-bit
// numbers, two text fields and two zero bytes.
static_assert(4 + 4 + NORM_PATTERN_SIZE + NORM_REPLACEMENT_SIZE + 2 == NORM_ROW_BYTES);

NormRegexList& L = norm_regex_list;

// Mode -1 marks a slot without rules. last starts at 0 so that BuildSlots can raise it by
// comparison.
void ClearSlots() {
    for (NormModeSlot& s : L.slots) s = {-1, 0, 0};
}

bool AllocateRows(int32_t n) {
    // At least one row is requested because calloc(0) may return null, which would look like a
    // failure. Capacity still records n, and AppendRow doubles it, so a list meant to grow must
    // start above zero.
    L.rows = static_cast<NormRegexRow*>(calloc(n > 0 ? n : 1, sizeof(NormRegexRow)));
    if (!L.rows) return false;
    L.capacity = n;
    return true;
}

void ReadRow(const uint8_t* p, NormRegexRow* row) {
    row->group = resfile::GetLE32(p);
    row->mode = resfile::GetLE32(p + 4);
    memcpy(row->pattern, p + 8, NORM_PATTERN_SIZE);
    memcpy(row->replacement, p + 8 + NORM_PATTERN_SIZE, NORM_REPLACEMENT_SIZE);
}

void PutRow(const NormRegexRow& row, uint8_t* p) {
    resfile::PutLE32(p, row.group);
    resfile::PutLE32(p + 4, row.mode);
    memcpy(p + 8, row.pattern, NORM_PATTERN_SIZE);
    memcpy(p + 8 + NORM_PATTERN_SIZE, row.replacement, NORM_REPLACEMENT_SIZE);
    p[NORM_ROW_BYTES - 2] = p[NORM_ROW_BYTES - 1] = 0;
}

// A slot either has no rules or names its own mode and a row range inside the list.
bool SlotsValid(int32_t count) {
    for (int m = 0; m < NORM_MODES; ++m) {
        const NormModeSlot& s = L.slots[m];
        // The range of an empty slot is not checked, since normalize_by_mode returns before using
        // it.
        if (s.mode == -1) continue;
        if (s.mode != m || s.first < 0 || s.first > s.last || s.last >= count) return false;
    }
    return true;
}

// Needs L.count and the unscrambled patterns in place. One pattern that does not compile fails the
// whole load; the zeroed array lets Norm_Regex_Unload release what was compiled up to then.
bool CompileAll() {
    L.compiled = static_cast<real_pcre**>(calloc(L.count > 0 ? L.count : 1, sizeof(real_pcre*)));
    if (!L.compiled) return false;
    for (int i = 0; i < L.count; ++i) {
        const char* error = nullptr;
        int offset = 0;
        L.compiled[i] = pcre_compile(L.rows[i].pattern, kPcreOptions, &error, &offset, nullptr);
        if (!L.compiled[i]) return false;
    }
    return true;
}

// Splits "pattern \t replacement \t group \t mode" into a row; false to skip the line.
bool ParseRuleLine(const std::string& raw, NormRegexRow* row) {
    // Leading tabs go too, so the pattern can't be empty. The replacement may be, and then the
    // matched group is deleted.
    const size_t lead = raw.find_first_not_of(" \t");
    if (lead == std::string::npos) return false;
    const std::string line = raw.substr(lead);
    if (line[0] == '#') return false;
    const size_t t1 = line.find('\t');
    if (t1 == std::string::npos) return false;
    const size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string::npos) return false;
    const size_t t3 = line.find('\t', t2 + 1);
    if (t3 == std::string::npos) return false;
    const std::string pattern = line.substr(0, t1);
    const std::string replacement = line.substr(t1 + 1, t2 - t1 - 1);
    // strtoll reads a field without digits as 0 and ignores text after the number, so "2 x" is
    // mode 2.
    const long long group = strtoll(line.substr(t2 + 1, t3 - t2 - 1).c_str(), nullptr, 10);
    const long long mode = strtoll(line.substr(t3 + 1).c_str(), nullptr, 10);
    // An overlong text drops the rule instead of being cut, because a cut pattern would be a
    // different expression.
    if (pattern.size() >= NORM_PATTERN_SIZE || replacement.size() >= NORM_REPLACEMENT_SIZE) return false;
    if (group < 0 || mode < 0 || mode >= NORM_MODES) return false;
    memset(row, 0, sizeof(*row));
    // A huge group is held at the 32-bit maximum instead of wrapping to a small number;
    // norm_regex_rule_span refuses it.
    row->group = static_cast<int32_t>(group > 0x7fffffff ? 0x7fffffff : group);
    row->mode = static_cast<int32_t>(mode);
    memcpy(row->pattern, pattern.c_str(), pattern.size() + 1);
    memcpy(row->replacement, replacement.c_str(), replacement.size() + 1);
    return true;
}

bool AppendRow(const NormRegexRow& row) {
    if (L.count == L.capacity) {
        const int32_t grown = L.capacity * 2;
        // The result goes to a separate pointer, so if realloc fails L.rows still owns the old
        // block and can be freed.
        auto* rows = static_cast<NormRegexRow*>(realloc(L.rows, grown * sizeof(NormRegexRow)));
        if (!rows) return false;
        memset(rows + L.capacity, 0, (grown - L.capacity) * sizeof(NormRegexRow));
        L.rows = rows;
        L.capacity = grown;
    }
    L.rows[L.count++] = row;
    return true;
}

// Rows must already be sorted by mode, or a range would take in rules of other modes. Row modes 0,
// 0, 2 give slot 0 the range 0..1 and slot 2 the range 2..2, while slot 1 stays at -1.
void BuildSlots() {
    ClearSlots();
    for (int i = 0; i < L.count; ++i) {
        NormModeSlot& s = L.slots[L.rows[i].mode];
        // A slot's first row is the first row of its mode: testing the index for 0
        // instead would move mode 0's start past its first rule.
        if (s.mode == -1) s.first = i;
        s.mode = L.rows[i].mode;
        if (s.last < i) s.last = i;
    }
}

// Loads the list from the file's bytes; the caller unloads on failure.
bool LoadFrom(const resfile::Bytes& file) {
    if (file.size() < 4) return false;
    const int32_t n = resfile::GetLE32(file.data());
    // Refuse a count whose rows and slots the file cannot hold before allocating for it.
    if (n < 0 || static_cast<uint64_t>(n) * NORM_ROW_BYTES + 4 + kSlotsBytes > file.size()) return false;
    if (!AllocateRows(n)) return false;
    L.count = n;
    const uint8_t* p = file.data() + 4;
    for (int32_t i = 0; i < n; ++i, p += NORM_ROW_BYTES) {
        NormRegexRow& row = L.rows[i];
        ReadRow(p, &row);
        if (!char_decryption(row.pattern, sizeof(row.pattern)) ||
            !char_decryption(row.replacement, sizeof(row.replacement))) {
            return false;
        }
    }
    for (NormModeSlot& s : L.slots) {
        s.mode = resfile::GetLE32(p);
        s.first = resfile::GetLE32(p + 4);
        s.last = resfile::GetLE32(p + 8);
        p += NORM_SLOT_BYTES;
    }
    // The ranges are checked before compiling, and from here on normalize_by_mode indexes rows by
    // them without a further check.
    return SlotsValid(n) && CompileAll();
}

}  // namespace

// Can be called repeatedly, as the memset leaves null pointers and a zero count. It also leaves
// slot modes at 0, not -1, so loading and building reset the slots themselves.
int Norm_Regex_Unload() {
    if (L.compiled) {
        for (int i = 0; i < L.count; ++i) pcre_free(L.compiled[i]);
        free(L.compiled);
    }
    free(L.rows);
    memset(&L, 0, sizeof(L));
    return 1;
}

int Norm_Regex_Load() {
    Norm_Regex_Unload();
    ClearSlots();
    resfile::Bytes file;
    if (!resfile::ReadAll(resfile::Path(DIALOG_DB_DIR, "QZNZ.db"), &file) || !LoadFrom(file)) {
        Norm_Regex_Unload();
        return 0;
    }
    L.loaded = 1;
    return 1;
}

// Gives the byte range of the rule's chosen group in its first match, with end exclusive. start
// and end are not written when 0 is returned.
int norm_regex_rule_span(int row, const char* text, int* start, int* end) {
    if (!L.loaded || row < 0 || row >= L.count || !text) return 0;
    const int group = L.rows[row].group;
    if (group < 0 || group > 9) return 0;
    int ov[kOvectorSize];
    const int rc = pcre_exec(L.compiled[row], nullptr, text, static_cast<int>(strlen(text)), 0, 0, ov, kOvectorSize);
    if (rc < 0) return 0;
    // rc 0: the vector filled up, so every group it has room for was reported.
    const int reported = rc == 0 ? kOvectorSize / 3 : rc;
    // A group beyond the reported ones has no usable offsets, and one that took no part in the
    // match has -1: for (a)|(b) on "b", group 1 is unset.
    if (group >= reported || ov[2 * group] < 0) return 0;
    *start = ov[2 * group];
    *end = ov[2 * group + 1];
    return 1;
}

// Each rule is applied once, to its first match, and sees the text left by the rules before it, so
// row order matters. text must be a buffer of NE_TEXT_MAX bytes. The replacement is inserted
// literally, with no group references expanded.
int normalize_by_mode(char* text, int mode) {
    // The unsigned cast turns a negative mode into a huge one, so a single comparison covers both
    // ends.
    if (!L.loaded || !text || static_cast<unsigned>(mode) >= NORM_MODES) return 0;
    const NormModeSlot& slot = L.slots[mode];
    if (slot.mode == -1) return 1;
    for (int i = slot.first; i <= slot.last; ++i) {
        int start = 0, end = 0;
        if (!norm_regex_rule_span(i, text, &start, &end)) continue;
        const char* replacement = L.rows[i].replacement;
        const size_t rep_len = strlen(replacement);
        const size_t tail = strlen(text + end);
        if (start + rep_len + tail > NE_TEXT_MAX - 1) continue;
        // The tail moves first, with its terminator, because a longer replacement would overwrite
        // it. Replacing "pm" at 4..6 in "at 5pm now" by " p.m." moves " now" from 6 to 9.
        memmove(text + start + rep_len, text + end, tail + 1);
        memcpy(text + start, replacement, rep_len);
    }
    return 1;
}

int Norm_Regex_Build(const char* list_name) {
    Norm_Regex_Unload();
    std::vector<std::string> lines;
    if (!AllocateRows(100) || !resfile::ReadLines(resfile::Path("list/", list_name), kMaxLine, &lines)) {
        Norm_Regex_Unload();
        return 0;
    }
    for (const std::string& line : lines) {
        NormRegexRow row;
        // Lines that do not parse are skipped; the build fails here only when the list can't grow.
        if (ParseRuleLine(line, &row) && !AppendRow(row)) {
            Norm_Regex_Unload();
            return 0;
        }
    }
    // Stability keeps the rules of one mode in the order of the list file, which is the order they
    // are applied in.
    std::stable_sort(L.rows, L.rows + L.count,
                     [](const NormRegexRow& a, const NormRegexRow& b) { return a.mode < b.mode; });
    BuildSlots();
    return 1;
}

// Writes the layout that LoadFrom reads: the count, the rows, then one slot per mode. The slots
// must match the rows, as they do after Norm_Regex_Build.
int Norm_Regex_Write(const char* db_name) {
    resfile::Bytes out(4 + static_cast<size_t>(L.count) * NORM_ROW_BYTES + kSlotsBytes);
    resfile::PutLE32(out.data(), L.count);
    uint8_t* p = out.data() + 4;
    for (int i = 0; i < L.count; ++i, p += NORM_ROW_BYTES) {
        // Scramble a copy: the list in memory stays readable.
        NormRegexRow row = L.rows[i];
        char_encryption(row.pattern, sizeof(row.pattern));
        char_encryption(row.replacement, sizeof(row.replacement));
        PutRow(row, p);
    }
    for (const NormModeSlot& s : L.slots) {
        resfile::PutLE32(p, s.mode);
        resfile::PutLE32(p + 4, s.first);
        resfile::PutLE32(p + 8, s.last);
        p += NORM_SLOT_BYTES;
    }
    return resfile::WriteReplacing(resfile::Path(DIALOG_DB_DIR, db_name), out) ? 1 : 0;
}
