// QZN.db: the whole file is read once and each record descrambled in place. A record
// longer than the line buffer is skipped rather than copied past it, and descrambling
// never runs past the end of the file.
#include <dialogue/qzn_db.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_attr.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_norm_table.h>
#include <dialogue/ne_rule.h>
#include <dialogue/ne_strings.h>
#include <dialogue/norm_dict.h>
#include <dialogue/resource_scramble.h>

#include <android/log.h>

#include <cstring>

#include "resource_file.h"

namespace {

bool Is(const char* name, const char* resource) { return strcmp(name, resource) == 0; }

// Attribute entry lines of the load in progress that found no list to go to.
int g_dropped_attribute_lines = 0;

}  // namespace

int splitByTab(const char* line, char* name, char* value) {
    const char* tab = line ? strchr(line, '\t') : nullptr;
    if (!tab) return 0;
    const size_t n = static_cast<size_t>(tab - line);
    xstrncpy(name, line, static_cast<int>((n < QZN_LINE_SIZE - 1 ? n : QZN_LINE_SIZE - 1) + 1));
    xstrncpy(value, tab + 1, QZN_LINE_SIZE);
    return value[0] ? 1 : 0;
}

void QZN_Dispatch_Line(const char* name, char* value) {
    if (Is(name, "norm_dict_number.txt")) {
        parseFromLine(NormHash, value);
        parseFromLine(NumNormHash, value);
    } else if (Is(name, "norm_dict_pattern.txt")) {
        parseFromLine(PatternNormHash, value);
    } else if (Is(name, "norm_dict_pos.txt")) {
        parseFromLine(PosNormHash, value);
    } else if (Is(name, "norm_dict.txt")) {
        parseFromLine(UttNormHash, value);
    } else if (Is(name, "ne_rule_total.txt")) {
        parseNERuleFromLine(RuleArray, value);
    } else if (Is(name, "dict_total.txt") || Is(name, "dict_clue.txt")) {
        loadDictNe(DictHash, value);
    } else if (Is(name, "common_attribute.txt")) {
        if (loadAttribute(value, &AttrTable) < 0) ++g_dropped_attribute_lines;
    } else if (Is(name, "ne_norm.txt")) {
        parseNeNorm(neNormHash, value);
    } else if (Is(name, "dict_change.txt")) {
        parseNeChan(neChanHash, value);
    }
}

int DictHash_Load() {
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "  >> QZN DB Load \n");
    const std::string path = resfile::Path(DIALOG_DB_DIR, "QZN.db");
    resfile::Bytes data;
    if (!resfile::ReadAll(path, &data)) {
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "ERROR: Cannot read entry file, %s \n", path.c_str());
        return 0;
    }
    // A load over an earlier one replaces its tables rather than leaking them.
    DictHash_UnLoad();
    g_dropped_attribute_lines = 0;
    if (initNormHash() < 0) return -1;
    RuleArray = neRule_array_init();
    if (!RuleArray) return -1;
    DictHash = neHT_init();
    if (!DictHash) return -1;
    neNormHash = ne_normHT_init();
    if (!neNormHash) return -1;
    neChanHash = ne_chanHT_init();
    if (!neChanHash) return -1;
    Attr_Initialize();

    char* buffer = reinterpret_cast<char*>(data.data());
    const size_t size = data.size();
    char line[QZN_LINE_SIZE];
    char name[QZN_LINE_SIZE];
    char value[QZN_LINE_SIZE];
    for (size_t pos = 0; pos < size;) {
        char* record = buffer + pos;
        char_decryption(record, size - pos);
        const size_t length = strnlen(record, size - pos);
        if (length == size - pos) {
            // Every record ends with its terminator: a last one without it is a file cut short.
            __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "ERROR: entry file cut short, %s \n", path.c_str());
            return -1;
        }
        pos += length + 1;
        if (length == 0 || length - 1 >= QZN_LINE_SIZE) continue;
        memcpy(line, record, length - 1);
        line[length - 1] = '\0';
        if (!splitByTab(line, name, value)) continue;
        trimBlank(value);
        QZN_Dispatch_Line(name, value);
    }
    if (g_dropped_attribute_lines > 0)
        __android_log_print(ANDROID_LOG_WARN, DIALOG_LOG_TAG,
                            "ERROR: %d attribute entry lines before a list header or past the %d lists dropped \n",
                            g_dropped_attribute_lines, static_cast<int>(ATTR_LISTS_MAX));
    return DictHash->total;
}

int DictHash_UnLoad() {
    neHT_cleanup(DictHash);
    DictHash = nullptr;
    neRA_cleanup(RuleArray);
    RuleArray = nullptr;
    ne_normHT_cleanup(neNormHash);
    neNormHash = nullptr;
    ne_chanHT_cleanup(neChanHash);
    neChanHash = nullptr;
    Norm_UnLoad();
    return 1;
}
