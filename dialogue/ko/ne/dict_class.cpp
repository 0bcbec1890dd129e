// The class index over the entity table: every search walks a class's range through it.
#include <dialogue/ko_ne.h>

#include <cstring>

DictClassIndex DictClass;

int Get_NE_Class_Index(const char* name, int n) {
    if (!name) return -1;
    if (n > DictClass.count) n = DictClass.count;
    for (int i = 0; i < n; ++i)
        if (std::strcmp(DictClass.classes[i].name, name) == 0) return i;
    return -1;
}

namespace {

// Entries from first to stored - 1 join the index; once it holds 100 classes an entry of
// yet another class stays out rather than overrun the table.
int IndexEntries(int first) {
    for (int i = first; i < DictList.stored; ++i) {
        const char* cls = DictList.entries[i].cls;
        const int k = Get_NE_Class_Index(cls, DictClass.count);
        if (k >= 0) {
            DictClass.classes[k].last = i;
            continue;
        }
        if (DictClass.count >= DICT_CLASS_MAX) continue;
        DictClassRow& row = DictClass.classes[DictClass.count++];
        std::memcpy(row.name, cls, sizeof(row.name));
        row.name[sizeof(row.name) - 1] = '\0';
        row.first = row.last = i;
    }
    return DictClass.count;
}

}  // namespace

int Make_NE_Class_Info() {
    std::memset(&DictClass, 0, sizeof(DictClass));
    return IndexEntries(0);
}

int Make_UserNE_Class_Info(const char*) { return IndexEntries(DictList.base_end); }
