// The Korean entity table: its entries and their rules, the list loaders of the build
// path, the scrambled "QZN.db" image and the user-data hooks.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_ne.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>
#include <dialogue/resource_scramble.h>
#include <platform/device_path.h>

#include "resource_file.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

// Holds the entity table as one global array that the loaders append to and the counters divide.
// The Push functions write the slot at stored and count it only if their rules pass; the file
// loaders split lines and feed them. base_end marks where the image's entries stop and user data
// begins, visible is the part that is scrambled and published, and norm_start is where the
// duplicate check of normalisation rows begins. DictList_Load_KOR has to come first, then user
// data, then NE_DictList_Update_KOR; unloading cuts the table back to base_end. The class index
// must be refreshed after each change of stored.
DictListRecord DictList;

// The phone's own note application, a deployment setting.
#ifndef DIALOG_KO_NOTE_APP
#define DIALOG_KO_NOTE_APP "noteapp"
#endif

// Words that values 1 and 3 may not add as names, in whichever class. They are compared with
// finished keys, so they must be written without spaces. The empty string ends the list; a
// repeated word does no harm.
const char Except_NE_List[][DICT_FIELD_SIZE] = {
    "일정", "스케줄", "캘린더", "주소록", "음악", "전화", "전화걸기", "캘린더저장", "연락처저장소", "지도",
    "검색", "주소록", "메일", DIALOG_KO_NOTE_APP, "알람시계", "메시지", "메모", "메모장", "뉴스", "날씨",
    "세계시간", "내비게이션", "네비게이션", "영상통화", "알람", "모닝콜", "전화부", "문자", "알람", "스톱워치",
    "타이머", "수정", "추가", "등록", "편집", "삭제", "저장", "전송", "삭제", "전화", "통화", "미팅", "회의",
    "약속", "행사", "업무", "기념일", "몇시야", "설정", "통화기록", ""};

// The order matters: a longer title stands before one it contains. With "사장" ahead of "부사장", the
// name "김부사장" would be cut after "김부" and that piece added as a contact.
const char VC_CONTACT_WORD[][DICT_FIELD_SIZE] = {
    "그룹장", "부사장", "지사장", "사장", "한의사", "장의사", "의사", "사원", "주임", "경리", "대리", "계장",
    "과장", "차장", "본부장", "부장", "국장", "실장", "상무", "전무", "부회장", "회장", "소장", "선임", "전임",
    "책임", "수석", "팀장", "대표", "이사", "선배", "후배", "기사", "점장", "매니저", "의원", "전문위원",
    "연구위원", "위원", "연구원", "박사", "교수", "원장", "학장", "아빠", "이모", "고모", "엄마", "교사", "반장",
    "통장", "총무", "집사", "비서", "간사", "스님", "권사", "목사", "장로", "전도사", "보살", "법인장", "처장",
    "고문", "검사", "강사", "핸폰", "핸드폰", "휴대폰", "사무실", "아이폰", "회사", "가게", "형님", "누님",
    "인턴", "레지던트", "누나", "단장", "담임", "교장", "교감", "기장", "교생", "판사", "사무관", "서기관",
    "시장", "선생", ""};

namespace {

constexpr int kListLine = 498;
constexpr char kImageName[] = "QZN.db";

bool InExceptList(const char* key) {
    for (int i = 0; Except_NE_List[i][0]; ++i)
        if (std::strcmp(Except_NE_List[i], key) == 0) return true;
    return false;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

void SetField(char* field, const char* text) { xstrncpy_whole(field, text, DICT_FIELD_SIZE); }

// Dropping "\r" as well lets files with either line ending load alike; the length limits apply to
// what is left.
void StripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// A list header "<tag> class": true, with the class taken, when the line's first word is
// the tag (a header without a class keeps the current one).
bool TakeHeader(const std::string& line, const char* tag, std::string& cls) {
    char first[NE_TEXT_MAX], rest[NE_TEXT_MAX];
    xstrncpy(rest, line.c_str(), sizeof(rest));
    getFirstWord(rest, first);
    if (std::strcmp(first, tag) != 0) return false;
    // The first word equals the tag here, so strstr is sure to find it.
    const char* p = std::strstr(rest, tag) + std::strlen(tag);
    while (*p == ' ' || *p == '\t') ++p;
    char second[NE_TEXT_MAX];
    getFirstWord(p, second);
    if (second[0]) cls = second;
    return true;
}

bool ReadList(const char* file_name, std::vector<std::string>* lines) {
    if (!file_name) return false;
    return resfile::ReadLines(resfile::Path("list/", file_name), kListLine, lines);
}

// Every line of a list file of min..max bytes that is not a header of the tag, with the
// class the last header set; false when the file cannot be read.
template <typename Line>
bool EachListLine(const char* file_name, const char* tag, size_t min, size_t max, std::string cls, Line line_fn) {
    std::vector<std::string> lines;
    if (!ReadList(file_name, &lines)) return false;
    for (std::string& line : lines) {
        StripLineEnd(line);
        // The length test comes before the header test, so a header outside the limits is skipped
        // too and the class before it stays in force.
        if (line.size() < min || line.size() > max) continue;
        if (TakeHeader(line, tag, cls)) continue;
        // A callback that returns false ends the walk, but the file still counts as read. A table
        // that fills up midway is therefore not reported as a missing file.
        if (!line_fn(line, cls)) break;
    }
    return true;
}

// A "left$right" line in its two parts; false without "$".
bool SplitDollar(const std::string& line, std::string& left, std::string& right) {
    // Only the first "$" divides the line; later ones stay in the right part.
    const size_t dollar = line.find('$');
    if (dollar == std::string::npos) return false;
    left = line.substr(0, dollar);
    right = line.substr(dollar + 1);
    return true;
}

// Writes slot stored (not yet counted).
DictEntry& WriteSlot(const char* key, const char* text, const char* cls, int value) {
    // The caller must have checked that stored is below the maximum. Until it raises stored, the
    // slot is scratch space that the next write clears.
    DictEntry& e = DictList.entries[DictList.stored];
    std::memset(&e, 0, sizeof(e));
    SetField(e.key, key);
    SetField(e.text, text);
    SetField(e.cls, cls);
    e.value = value;
    return e;
}

// The image's text fields, each scrambled up to and including its terminator.
int ForEachVisibleField(int (*op)(char*, size_t)) {
    // A failing field does not stop the loop: the rest are still processed, so the table is not
    // left half converted, and the failure shows in the result.
    int ok = 1;
    for (int i = 0; i < DictList.visible; ++i) {
        DictEntry& e = DictList.entries[i];
        for (char* field : {e.key, e.text, e.cls})
            if (!op(field, DICT_FIELD_SIZE)) ok = 0;
    }
    return ok;
}

void PutLE32(uint8_t* p, int32_t v) {
    // Going through an unsigned value and single bytes makes the image the same on a machine of
    // either byte order.
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = u & 0xFF, p[1] = (u >> 8) & 0xFF, p[2] = (u >> 16) & 0xFF, p[3] = (u >> 24) & 0xFF;
}

// Resets only the counters. The entries keep their old bytes, which no longer count.
void ClearTable() {
    DictList.visible = DictList.stored = DictList.base_end = DictList.norm_start = 0;
}

}  // namespace

// ---- Entries ----------------------------------------------------------------------------

int Push_Dict(const char* text, const char* cls, int value) {
    if (!text || !cls || DictList.stored >= DICT_ENTRY_MAX) return 0;
    // Both cuts keep whole characters: a text whose byte 48 is a lead byte ends at 48,
    // and a trail byte there is never cut off from its lead.
    char work[NE_TEXT_MAX];
    xstrncpy_whole(work, text, DICT_FIELD_SIZE);
    Normalize_Text_KOR(work);
    // Normalising can lengthen the text, so it is cut a second time. The copy is needed because
    // source and destination are the same buffer.
    if (std::strlen(work) > 48) xstrncpy_whole(work, std::string(work).c_str(), DICT_FIELD_SIZE);
    char spaced[NE_TEXT_MAX];
    // The entry keeps two forms: the text with its spaces and the key without them. "삼성 전자" is
    // thus found as "삼성전자" and still shown as written.
    std::strcpy(spaced, work);
    Remove_Space(work);
    if (!work[0]) return 0;
    // The slot is filled before the checks, so they compare the key as it is stored, after
    // cutting. A rejected entry is simply not counted.
    const DictEntry& e = WriteSlot(work, spaced, cls, value);
    if ((value == 3 || value == 1) && InExceptList(e.key)) return 0;
    // User data comes in with value 3 and skips the duplicate search, so the same contact can be
    // stored twice. For other values the same key may occur again only under another class.
    if (value != 3) {
        for (int i = 0; i < DictList.stored; ++i) {
            const DictEntry& o = DictList.entries[i];
            if (std::strcmp(o.key, e.key) == 0 && std::strcmp(o.cls, e.cls) == 0) return 0;
        }
    }
    ++DictList.stored;
    return 1;
}

// Adds shorter forms of a contact with a title in it. For "홍길동 과장님" the title is found at byte 7:
// "홍길동" is added from the part before it, then "홍길동 과장" up to its end at byte 11. The full name is
// not added here; the callers push it first.
int Push_Dict_vc_contact(const char* name, const char* cls, int value) {
    if (!name || !cls || std::strcmp(cls, "vc_contact") != 0) return 0;
    const int length = static_cast<int>(std::strlen(name));
    int position = 0;
    for (int w = 0; VC_CONTACT_WORD[w][0]; ++w) {
        if (position >= length) break;
        const char* hit = std::strstr(name + position, VC_CONTACT_WORD[w]);
        if (!hit) continue;
        const int n = static_cast<int>(hit - name);
        const bool inside = n > 0 && n < 50;
        if (position == 0 && inside) {
            char before[NE_TEXT_MAX];
            xstrncpy(before, name, n + 1);
            trimRight(before);
            // A rest of two bytes is a single syllable, too short to stand as a name of its own.
            if (std::strlen(before) > 2) Push_Dict(before, cls, value);
        }
        // Later titles are searched for only from this point on, so one title cannot be matched
        // again inside another already passed.
        position = n;
        if (inside) {
            position = n + static_cast<int>(std::strlen(VC_CONTACT_WORD[w]));
            // When the title ends the name, this piece would be the full name again, so it is left
            // out.
            if (position < length && position > 4) {
                char upto[NE_TEXT_MAX];
                xstrncpy(upto, name, position + 1);
                Push_Dict(upto, cls, value);
            }
        }
        while (position < length - 1 && name[position] == ' ') ++position;
    }
    return 1;
}

int Push_DictLine(const char* line, const char* cls, int value) {
    if (!line || !cls) return 1;
    char text[NE_TEXT_MAX];
    xstrncpy(text, line, sizeof(text));
    Delete_Bracket(text);
    Push_Dict(text, cls, value);
    // A title is added whole and then in pieces: "AB:CD" is pushed as it stands, then "AB" and
    // "CD". The return value says nothing about whether an entry was accepted.
    if (std::strcmp(cls, "ett_title") == 0 && std::strpbrk(text, ";:-")) {
        if (SPLIT_STRARR* pieces = split_seperator(text, ";:-")) {
            for (int i = 0; i < pieces->count; ++i) Push_Dict(pieces->items[i], cls, value);
            clear_SPLIT_STRARR(pieces);
        }
    }
    return 1;
}

int DictString_Load(const char* text, const char* cls, int value) {
    if (!text || !cls) return DictList.stored;
    const char* p = text;
    // The result is the size of the whole table, not the number of lines added. Loading stops when
    // the table is full.
    while (*p && DictList.stored <= DICT_ENTRY_MAX - 1) {
        const char* end = std::strchr(p, '\n');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // Lines outside 2 to 49 bytes are skipped, not cut. The last line needs no newline.
        if (n >= 2 && n <= 49) {
            char line[NE_TEXT_MAX];
            std::memcpy(line, p, n);
            line[n] = '\0';
            Push_Dict(line, cls, value);
            Push_Dict_vc_contact(line, cls, value);
        }
        if (!end) break;
        p = end + 1;
    }
    return DictList.stored;
}

// cls applies until the first "<ne>" header names another class. An unreadable file gives 0,
// otherwise the table size is returned.
int DictFile_Load(const char* file_name, const char* cls, int value) {
    const bool read = EachListLine(file_name, "<ne>", 2, 39, cls ? cls : "", [&](const std::string& line, const std::string& c) {
        if (DictList.stored > DICT_ENTRY_MAX - 1) return false;
        Push_DictLine(line.c_str(), c.c_str(), value);
        return true;
    });
    return read ? DictList.stored : 0;
}

int Push_AnnotLine(const char* cls, const char* key, const char* annotation) {
    if (!cls || !key || !annotation) return 0;
    char entity[NE_TEXT_MAX], annot[NE_TEXT_MAX];
    xstrncpy(entity, key, sizeof(entity));
    xstrncpy(annot, annotation, sizeof(annot));
    // The key goes through the same steps as in Push_Dict, otherwise it would not match the stored
    // one. Only an existing entry gets an annotation, so the dictionary lists have to be loaded
    // before the annotations.
    Normalize_Text_KOR(entity);
    Remove_Space(entity);
    if (std::strcmp(cls, "vc_apps") == 0) Normalize_Text_KOR(annot);
    for (int i = 0; i < DictList.stored; ++i) {
        DictEntry& e = DictList.entries[i];
        if (std::strcmp(e.cls, cls) == 0 && std::strcmp(e.key, entity) == 0) {
            // Only the text changes; key, class and value stay, so searches find the entry as
            // before.
            std::memset(e.text, 0, sizeof(e.text));
            SetField(e.text, annot);
            return 1;
        }
    }
    return 0;
}

int AnnotFile_Load(const char* file_name) {
    const bool read = EachListLine(file_name, "<an>", 2, 39, "", [](const std::string& line, const std::string& cls) {
        std::string entity, annotation;
        if (SplitDollar(line, entity, annotation) && !annotation.empty())
            Push_AnnotLine(cls.c_str(), entity.c_str(), annotation.c_str());
        return true;
    });
    return read ? DictList.stored : 0;
}

int Push_NormLine(const char* cls, const char* source, const char* replacement) {
    if (!cls || !source || !replacement || DictList.stored > DICT_ENTRY_MAX - 1) return 0;
    // Longer rows are refused rather than cut, since a shortened source would match text it was
    // not meant for. Source and replacement are stored exactly as given, spaces included.
    if (std::strlen(source) > 48 || std::strlen(replacement) > 48 || !StartsWith(cls, "norm") || !source[0]) return 0;
    // Among rows with the same class and source the first one wins. Entries before norm_start are
    // not compared.
    for (int i = DictList.norm_start; i < DictList.stored; ++i) {
        const DictEntry& o = DictList.entries[i];
        if (std::strcmp(o.key, source) == 0 && std::strcmp(o.cls, cls) == 0) return 0;
    }
    WriteSlot(source, replacement, cls, 0);
    ++DictList.stored;
    return 1;
}

int NormFile_Load(const char* file_name) {
    const int start = DictList.stored;
    const int before = DictList.norm_start;
    // This must be set before the first row is pushed, because Push_NormLine starts its duplicate
    // search here. If the file cannot be read, the former value is put back.
    DictList.norm_start = start;
    const bool read = EachListLine(file_name, "<nr>", 2, 99, "", [](const std::string& line, const std::string& cls) {
        std::string source, replacement;
        if (SplitDollar(line, source, replacement)) Push_NormLine(cls.c_str(), source.c_str(), replacement.c_str());
        return true;
    });
    if (!read) DictList.norm_start = before;
    return read ? DictList.stored : 0;
}

int Push_RegexLine(const char* cls, const char* pattern, const char* text, int number) {
    if (!cls || !pattern || !text || DictList.stored > DICT_ENTRY_MAX - 1) return 0;
    // A pattern cut short could be invalid or match something else, so overlong ones are refused.
    // There is no duplicate check for these rows.
    if (std::strlen(pattern) >= 50 || std::strlen(text) >= 50 || !StartsWith(cls, "regex_")) return 0;
    WriteSlot(pattern, text, cls, number);
    ++DictList.stored;
    return 1;
}

int RegexFile_Load(const char* file_name) {
    const bool read = EachListLine(file_name, "<ne>", 3, kListLine, "", [](const std::string& line, const std::string& cls) {
        // A row is pattern, tab, text, tab, number. In "ab", tab, "cd", tab, "7" the tabs are at 2
        // and 5, so the text has 5 - 2 - 1 = 2 bytes. A malformed row is skipped and reading goes
        // on.
        if (line[0] == '#') return true;
        const size_t tab1 = line.find('\t');
        if (tab1 == std::string::npos || tab1 >= 50) return true;
        const size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) return true;
        char* end = nullptr;
        const long number = std::strtol(line.c_str() + tab2 + 1, &end, 10);
        // An end pointer that has not moved means there were no digits. The range test keeps the
        // later cast to int from changing the number.
        if (end == line.c_str() + tab2 + 1 || number < 0 || number > INT32_MAX) return true;
        Push_RegexLine(cls.c_str(), line.substr(0, tab1).c_str(), line.substr(tab1 + 1, tab2 - tab1 - 1).c_str(),
                       static_cast<int>(number));
        return true;
    });
    return read ? 1 : 0;
}

// ---- Image --------------------------------------------------------------------------------

int make_garbage_txt(char* field, int position) {
    static std::mt19937 generator{std::random_device{}()};
    // Filling starts at position, so what lies before it survives. Callers pass the byte after the
    // terminator: a field with 4 bytes of text is overwritten from index 5.
    for (int i = position; i < DICT_FIELD_SIZE; ++i) {
        const uint32_t r = generator();
        field[i] = r % 10 == 0 ? 0 : static_cast<char>(r & 0xFF);
    }
    return 1;
}

int Dict_Garbage() {
    for (int i = 0; i < DictList.visible; ++i) {
        DictEntry& e = DictList.entries[i];
        for (char* field : {e.key, e.text, e.cls})
            make_garbage_txt(field, static_cast<int>(strnlen(field, DICT_FIELD_SIZE - 1)) + 1);
    }
    return 1;
}

int Dict_Encryption() {
    ForEachVisibleField(char_encryption);
    return 1;
}

int Dict_Decryption() { return ForEachVisibleField(char_decryption); }

// Works on the live table: it is scrambled in place, copied out and restored, so nothing may
// search it meanwhile.
int DictFile_Save_Binary(const char* name) {
    const std::string path = resfile::Path(DIALOG_DB_DIR, name);
    if (path.empty()) return 0;
    Dict_Garbage();
    Dict_Encryption();
    // Four bytes of length, the header with the four counters, then fixed-size slots. Within a
    // slot the key is at 0, the class at 50, the text at 100 and the value at 152; the loader uses
    // the same offsets, so both must change together.
    resfile::Bytes out(4 + DICT_IMAGE_BODY);
    uint8_t* p = out.data();
    PutLE32(p, DICT_IMAGE_BODY);
    PutLE32(p + 4, DictList.visible);
    PutLE32(p + 8, DictList.stored);
    PutLE32(p + 12, DictList.base_end);
    PutLE32(p + 16, DictList.norm_start);
    p += 4 + DICT_HEADER_BYTES;
    // The loop covers the whole array, counted or not, which is why the image size does not depend
    // on the number of entries.
    for (const DictEntry& e : DictList.entries) {
        std::memcpy(p, e.key, DICT_FIELD_SIZE);
        std::memcpy(p + 50, e.cls, DICT_FIELD_SIZE);
        std::memcpy(p + 100, e.text, DICT_FIELD_SIZE);
        PutLE32(p + 152, e.value);
        p += DICT_SLOT_BYTES;
    }
    const bool written = resfile::WriteReplacing(path, out);
    // This runs even when writing failed, otherwise the table would stay scrambled in memory.
    // Success needs both steps.
    const int restored = Dict_Decryption();
    return written ? restored : 0;
}

int DictFile_Load_Binary(const char* name) {
    resfile::Bytes image;
    if (!resfile::ReadAll(resfile::Path(DIALOG_DB_DIR, name), &image) || image.size() < 4) return 0;
    const uint32_t length = static_cast<uint32_t>(resfile::GetLE32(image.data()));
    // The length is read as unsigned, so a negative one becomes huge and is refused. Up to the
    // clearing of the entries, a refusal leaves the current table as it was.
    if (length > DICT_IMAGE_BODY || length > image.size() - 4 || length < DICT_HEADER_BYTES) return 0;
    const uint8_t* p = image.data() + 4;
    const int32_t visible = resfile::GetLE32(p), stored = resfile::GetLE32(p + 4);
    const int32_t base_end = resfile::GetLE32(p + 8), norm_start = resfile::GetLE32(p + 12);
    // A shorter image is accepted as long as its slots cover the stored entries; the slots after
    // them stay zero from the clearing below.
    const int32_t slots = static_cast<int32_t>((length - DICT_HEADER_BYTES) / DICT_SLOT_BYTES);
    if (stored < 0 || stored > DICT_ENTRY_MAX || stored > slots) return 0;
    for (int32_t count : {visible, base_end, norm_start})
        if (count < 0 || count > stored) return 0;
    std::memset(DictList.entries, 0, sizeof(DictList.entries));
    p += DICT_HEADER_BYTES;
    for (int32_t i = 0; i < slots; ++i, p += DICT_SLOT_BYTES) {
        DictEntry& e = DictList.entries[i];
        std::memcpy(e.key, p, DICT_FIELD_SIZE);
        std::memcpy(e.cls, p + 50, DICT_FIELD_SIZE);
        std::memcpy(e.text, p + 100, DICT_FIELD_SIZE);
        e.value = resfile::GetLE32(p + 152);
    }
    // The counters must be set before decryption, which runs over visible entries.
    DictList.visible = visible, DictList.stored = stored, DictList.base_end = base_end;
    DictList.norm_start = norm_start;
    bool whole = Dict_Decryption() == 1;
    // Plain entries past visible must be terminated too before any search reads them.
    for (int32_t i = visible; whole && i < stored; ++i) {
        const DictEntry& e = DictList.entries[i];
        for (const char* field : {e.key, e.text, e.cls})
            if (strnlen(field, DICT_FIELD_SIZE) == DICT_FIELD_SIZE) whole = false;
    }
    if (!whole) {
        // The old entries are already overwritten at this point, so a failure leaves an empty
        // table.
        ClearTable();
        return 0;
    }
    return DictList.visible;
}

// ---- Load, sentence hook, user data --------------------------------------------------------

int DictList_Load_KOR() {
    // With the counters at zero first, a failed image load simply leaves no entries, and the
    // result is 0.
    DictList.visible = DictList.stored = DictList.base_end = 0;
    DictFile_Load_Binary(kImageName);
    // Entries of the image past visible are dropped, and user data will be written from here on.
    DictList.stored = DictList.base_end = DictList.visible;
    Make_NE_Class_Info();
    Init_NE_Regex_List();
    return DictList.visible;
}

int DictList_Unload_KOR() {
    Final_NE_Regex_List();
    return 1;
}

int NE_DictList_Update_KOR() {
    // Entries added since the load are stored but lie past visible until this call takes them in.
    DictList.visible = DictList.stored;
    return DictList.visible;
}

int NLU_UserData_String_Load_KOR(const char* text, int type) {
    char cls[DM_NAME_SIZE];
    // An unknown type is refused before anything is added.
    if (!DataType2NeName(cls, type)) return -1;
    DictString_Load(text, cls, 3);
    Make_UserNE_Class_Info(cls);
    return 0;
}

int NLU_UserData_Load_KOR(const char* file_name, int type) {
    char cls[DM_NAME_SIZE];
    if (!DataType2NeName(cls, type) || !file_name || !platform::IsPlainFileName(file_name)) return -1;
    // Lines from a file go through Push_DictLine, so contacts are not split at their titles as
    // they are in the two text entries.
    DictFile_Load(file_name, cls, 3);
    Make_UserNE_Class_Info(cls);
    return 0;
}

int NLU_UserData_Insert_KOR(const char* text, int type) {
    char cls[DM_NAME_SIZE];
    if (!DataType2NeName(cls, type)) return -1;
    // A null text adds nothing, but the index is still refreshed and the result is 0.
    if (text) {
        char copy[NE_TEXT_MAX];
        xstrncpy_whole(copy, text, sizeof(copy));
        Push_Dict(copy, cls, 3);
        Push_Dict_vc_contact(copy, cls, 3);
    }
    Make_UserNE_Class_Info(cls);
    return 0;
}

int NLU_UserData_Unload_KOR() {
    DictList.stored = DictList.visible = DictList.base_end;
    // The index has to be built anew: adding entries only ever extends a class's range, so the old
    // ranges would still reach into the removed ones.
    Make_NE_Class_Info();
    return 0;
}
