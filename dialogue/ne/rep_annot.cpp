// Representative annotations of QZRA.db. The record count is checked against the file's
// size before anything is allocated, and each scrambled string must end inside its field.
#include <dialogue/rep_annot.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/resource_scramble.h>

#include "case_fold.h"
#include "resource_file.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

RepAnnotList rep_annot_list;

namespace {

constexpr size_t kMaxLine = 498;
constexpr int32_t kBuildCapacity = 1000;
static_assert(sizeof(RepAnnot) == RA_RECORD_BYTES);

RepAnnotList& L = rep_annot_list;

// Binary search over the sorted records: the index, or -1 with *insert set to where
// the annotation would go.
int Find(const char* annotation, int* insert) {
    int lo = 0, hi = L.count, at = 0;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (mid >= L.count) break;
        const int c = strcmp(L.records[mid].annotation, annotation);
        if (c < 0) {
            lo = mid + 1;
            at = lo;
        } else if (c > 0) {
            at = mid;
            hi = mid - 1;
        } else {
            return mid;
        }
    }
    if (insert) *insert = at;
    return -1;
}

const RepAnnot* RecordOf(const char* record) {
    return reinterpret_cast<const RepAnnot*>(record - offsetof(RepAnnot, annotation));
}

bool Grow() {
    if (L.capacity == 0) return false;  // an empty list cannot grow
    int32_t grown = L.capacity;
    while (grown <= L.count) grown *= 2;
    auto* records = static_cast<RepAnnot*>(realloc(L.records, grown * sizeof(RepAnnot)));
    if (!records) return false;
    memset(records + L.capacity, 0, (grown - L.capacity) * sizeof(RepAnnot));
    L.records = records;
    L.capacity = grown;
    return true;
}

// Cuts "a$b$c" at runs of "$" into the record; missing parts stay empty.
void ParseRecord(const std::string& line, RepAnnot* r) {
    memset(r, 0, sizeof(*r));
    char* fields[3] = {r->annotation, r->local, r->foreign};
    size_t i = 0;
    for (int f = 0; f < 3 && i < line.size(); ++f) {
        const size_t cut = line.find('$', i);
        const std::string part = line.substr(i, cut == std::string::npos ? std::string::npos : cut - i);
        xstrncpy(fields[f], part.c_str(), RA_FIELD_SIZE);
        if (cut == std::string::npos) break;
        i = line.find_first_not_of('$', cut);
        if (i == std::string::npos) break;
    }
}

}  // namespace

int Representative_Annot_Unload() {
    free(L.records);
    memset(&L, 0, sizeof(L));
    return 1;
}

int Representative_Annot_Load() {
    Representative_Annot_Unload();
    resfile::Bytes file;
    if (!resfile::ReadAll(resfile::Path(DIALOG_DB_DIR, "QZRA.db"), &file) || file.size() < 4) return 0;
    const int32_t n = resfile::GetLE32(file.data());
    if (n < 0 || 4 + static_cast<uint64_t>(n) * RA_RECORD_BYTES > file.size()) return 0;
    L.records = static_cast<RepAnnot*>(calloc(n > 0 ? n : 1, sizeof(RepAnnot)));
    if (!L.records) return 0;
    L.capacity = L.count = n;
    for (int32_t i = 0; i < n; ++i) {
        RepAnnot& r = L.records[i];
        memcpy(&r, file.data() + 4 + static_cast<size_t>(i) * RA_RECORD_BYTES, RA_RECORD_BYTES);
        if (!char_decryption(r.annotation, RA_FIELD_SIZE) || !char_decryption(r.local, RA_FIELD_SIZE) ||
            !char_decryption(r.foreign, RA_FIELD_SIZE)) {
            Representative_Annot_Unload();
            return 0;
        }
    }
    return 1;
}

const char* Get_Representative_Annot(const char* annotation, int kind) {
    if (!annotation || (kind != RA_LOCAL && kind != RA_FOREIGN)) return nullptr;
    const int i = Find(annotation, nullptr);
    if (i < 0) return nullptr;
    return kind == RA_LOCAL ? L.records[i].local : L.records[i].foreign;
}

const char* Get_Local_Representative_Annot(const char* annotation) { return Get_Representative_Annot(annotation, RA_LOCAL); }
const char* Get_Foreign_Representative_Annot(const char* annotation) {
    return Get_Representative_Annot(annotation, RA_FOREIGN);
}

int Put_Representative_Annot(const char* annotation, int kind, char* output) {
    const char* form = Get_Representative_Annot(annotation, kind);
    if (!form || !output) return 0;
    xstrncpy(output, form, RA_FIELD_SIZE);
    return 1;
}

int Put_Local_Representative_Annot(const char* annotation, char* output) {
    return Put_Representative_Annot(annotation, RA_LOCAL, output);
}
int Put_Foreign_Representative_Annot(const char* annotation, char* output) {
    return Put_Representative_Annot(annotation, RA_FOREIGN, output);
}

int Get_Rep_Annot_Idx(const char* annotation) { return annotation ? Find(annotation, nullptr) : -1; }

const char* Get_Representative_Annot_At_Idx(int index) {
    return index >= 0 && index < L.count ? L.records[index].annotation : nullptr;
}

const char* Get_Matched_Representative_Annot_List(const char* text) {
    // A text that does not fit a field can equal no stored form.
    if (!text || strlen(text) >= RA_FIELD_SIZE) return nullptr;
    char probe[RA_FIELD_SIZE], form[RA_FIELD_SIZE];
    xstrncpy(probe, text, sizeof(probe));
    DIALOG_ANNOT_CASE_FOLD(probe);
    for (int i = 0; i < L.count; ++i) {
        for (const char* stored : {L.records[i].local, L.records[i].foreign}) {
            xstrncpy(form, stored, sizeof(form));
            if (strcmp(DIALOG_ANNOT_CASE_FOLD(form), probe) == 0) return L.records[i].annotation;
        }
    }
    return nullptr;
}

const char* Get_Annot_RA(const char* record, int kind) {
    if (!record) return nullptr;
    if (kind == RA_LOCAL) return RecordOf(record)->local;
    if (kind == RA_FOREIGN) return RecordOf(record)->foreign;
    return nullptr;
}

const char* Get_Local_Annot_RA(const char* record) { return Get_Annot_RA(record, RA_LOCAL); }
const char* Get_Foreign_Annot_RA(const char* record) { return Get_Annot_RA(record, RA_FOREIGN); }
int Get_Representative_Annot_RA(int kind) { return kind; }

const char* Get_Local_Representative(const char* text) { return Get_Local_Annot_RA(Get_Matched_Representative_Annot_List(text)); }
const char* Get_Foreign_Representative(const char* text) {
    return Get_Foreign_Annot_RA(Get_Matched_Representative_Annot_List(text));
}
const char* Get_Annot_Representative(const char* text) { return Get_Matched_Representative_Annot_List(text); }

void Representative_Annot_Dump() {
    DIALOG_LOG_PERSONAL("====================================\n");
    if (!L.records) {
        DIALOG_LOG_PERSONAL("Parameter is null.\n");
        return;
    }
    for (int i = 0; i < L.count; ++i) {
        DIALOG_LOG_PERSONAL("[%.4d/%.4d(%.4d)]", i, L.count, L.capacity);
        DIALOG_LOG_PERSONAL("[%s]\n", L.records[i].annotation);
        DIALOG_LOG_PERSONAL(" [%s]\n", L.records[i].local);
        DIALOG_LOG_PERSONAL(" [%s]\n", L.records[i].foreign);
    }
    DIALOG_LOG_PERSONAL("====================================\n");
}

int Representative_Annot_Build(const char* list_name) {
    Representative_Annot_Unload();
    std::vector<std::string> lines;
    if (!resfile::ReadLines(resfile::Path("list/", list_name), kMaxLine, &lines)) return 0;
    L.records = static_cast<RepAnnot*>(calloc(kBuildCapacity, sizeof(RepAnnot)));
    if (!L.records) return 0;
    L.capacity = kBuildCapacity;
    for (const std::string& raw : lines) {
        const size_t lead = raw.find_first_not_of(" \t");
        if (lead == std::string::npos) continue;
        const std::string line = raw.substr(lead);
        if (line[0] == '#' || line.size() <= 1) continue;
        RepAnnot record;
        ParseRecord(line, &record);
        int at = 0;
        if (Find(record.annotation, &at) >= 0) continue;  // the first line wins
        if (L.count == L.capacity && !Grow()) {
            Representative_Annot_Unload();
            return 0;
        }
        memmove(L.records + at + 1, L.records + at, (L.count - at) * sizeof(RepAnnot));
        L.records[at] = record;
        ++L.count;
    }
    return 1;
}

int Representative_Annot_Write(const char* db_name) {
    resfile::Bytes out(4 + static_cast<size_t>(L.count) * RA_RECORD_BYTES);
    resfile::PutLE32(out.data(), L.count);
    for (int i = 0; i < L.count; ++i) {
        // Scramble a copy: the list in memory stays readable.
        RepAnnot r = L.records[i];
        char_encryption(r.annotation, RA_FIELD_SIZE);
        char_encryption(r.local, RA_FIELD_SIZE);
        char_encryption(r.foreign, RA_FIELD_SIZE);
        memcpy(out.data() + 4 + static_cast<size_t>(i) * RA_RECORD_BYTES, &r, RA_RECORD_BYTES);
    }
    return resfile::WriteReplacing(resfile::Path(DIALOG_DB_DIR, db_name), out) ? 1 : 0;
}
