// The id and name tables shared by the three dialogue builds, and the lookups over
// them: the classifiers, the state text and the output getters turn ids into names
// here and back. The build's main actions come from main_action_table.cpp.
#include <dialogue/name_tables.h>

#include <cstring>

// Turns ids into names and names into ids by scanning small constant tables from the top, so row
// order is free except where two rows share a value, and then the first one wins. Each id table
// ends with a row of id 0, which stops the scan and is not itself compared; a new row must go
// before it and have a nonzero id. The main-action lookups follow the same scheme over
// main_action_table, and the two mapping functions link experts, actions and domains by id.
const IdName domain_table[] = {
    {1, "unknown"}, {2, "websearch"}, {3, "chatting"}, {4, "mobile"}, {5, "weather"},
    {6, "news"}, {13, "direction"}, {9, "local"}, {12, "common"}, {14, "music"},
    {15, "stock"}, {16, "yesno"}, {18, "help"}, {23, "shopping"}, {24, "sns"},
    {27, "pelkortv"}, {28, "pelkorac"}, {29, "capture"}, {30, "tivrel"}, {21, "gallery"},
    {22, "browser"}, {10, "ca_sms"}, {11, "ca_incoming"}, {19, "homecommand"},
    {20, "multi_action"}, {25, "inapp"}, {100001, "t_map"}, {100002, "olleh_navi"},
    {100003, "vemor_navi"}, {100004, "navi"}, {999999, "unsupported"},
    {0, "none"},
};

const IdName system_action_table[] = {
    {1, "inform"}, {2, "question"}, {3, "select"}, {4, "confirm"}, {5, "run"},
    {6, "websearch"}, {7, "cancel"}, {8, "smsread"},
    {0, "none"},
};

const IdName dialog_act_table[] = {
    {1, "ask_if"}, {2, "ask_what"}, {3, "ask_when"}, {4, "ask_where"}, {5, "ask_who"},
    {6, "ask_dday"}, {7, "ask_weekday"}, {8, "ask_whatday"}, {9, "ask_time"},
    {10, "inform"}, {11, "accept"}, {12, "reject"}, {13, "request"},
    {0, "none"},
};

const IdName question_table[] = {
    {1, "date"}, {2, "time"}, {3, "city"}, {4, "country"}, {5, "location"}, {6, "contact"},
    {8, "number"}, {9, "contents"}, {10, "apps"}, {11, "stock"}, {12, "query"},
    {13, "email"}, {14, "subject"},
    {0, "none"},
};

const IdName attr_table[] = {
    {1, "at"}, {2, "from"}, {3, "to"}, {4, "before"}, {5, "after"}, {6, "for"},
    {7, "every"}, {11, "home"}, {12, "mobile"}, {13, "office"}, {14, "fax"},
    {15, "ns_none"}, {16, "ns_politics"}, {17, "ns_economy"}, {18, "ns_society"},
    {19, "ns_life"}, {20, "ns_culture"}, {21, "ns_world"}, {22, "ns_it"},
    {23, "ns_science"}, {24, "ns_entertain"}, {25, "ns_photo"}, {26, "ns_sports"},
    {27, "ns_main"},
    {0, "none"},
};

const IdName tm_table[] = {
    {1, "alarm->schedule"}, {2, "timer->schedule"}, {3, "alarm->timer"}, {11, "dup_alarm"},
    {12, "dup_schedule"}, {13, "dup_time"}, {14, "dup_contact"}, {21, "past_time"},
    {22, "invalid_time"},
    {0, "none"},
};

// Expert ids are a separate numbering from domain ids: weather is expert 2 here but domain 5 in
// domain_table. Convert between them through domain_expert_mapping_table.
const IdName expert_table[] = {
    {1, "websearch"}, {2, "weather"}, {3, "news"}, {4, "local"}, {5, "direction"},
    {6, "music"}, {7, "stock"}, {8, "mobile"}, {9, "help"}, {10, "shopping"},
    {32, "pelkortv"}, {33, "pelkorac"}, {34, "capture"}, {36, "tivrel"}, {12, "alarm"},
    {13, "apps"}, {14, "guide"}, {15, "battery"}, {16, "call"}, {17, "contact"},
    {18, "memo"}, {19, "schedule"}, {20, "date"}, {11, "sms"}, {21, "setting"},
    {22, "timer"}, {23, "stopwatch"}, {24, "time"}, {25, "worldclock"}, {27, "sns"},
    {26, "email"}, {28, "gallery"}, {29, "browser"}, {30, "caincoming"}, {31, "casms"},
    {35, "homecommand"},
    {0, "none"},
};

// Pairs of expert id and domain id. Many experts share domain 4, so the order of those rows
// decides what Mapping_Domain_and_Expert answers: {8, 4} has to stay the first of them for domain
// 4 to give the mobile expert.
const ExpertDomain domain_expert_mapping_table[] = {
    {1, 2},   {2, 5},   {3, 6},   {4, 9},   {5, 13},  {6, 14},  {7, 15},  {8, 4},
    {9, 18},  {10, 23}, {27, 24}, {32, 27}, {33, 28}, {34, 29}, {36, 30}, {12, 4},
    {13, 4},  {14, 4},  {15, 4},  {16, 4},  {17, 4},  {18, 4},  {19, 4},  {20, 4},
    {11, 4},  {21, 4},  {22, 4},  {23, 4},  {24, 4},  {25, 4},  {26, 4},  {28, 21},
    {29, 22}, {30, 11}, {31, 10}, {35, 19}, {0, 0},
};

// The empty string ends the list; getDomainMobile stops at it.
const char* const mobile_domain_table[] = {
    "call", "alarm",     "contact", "date",  "email", "memo", "schedule", "setting",
    "sms",  "stopwatch", "time",    "timer", "worldclock", "apps", "battery", "",
};

namespace {

const char kNone[] = "none";

// An id without a row gives "none", the same answer as id 0. In question_table, for example, 6
// gives "contact" while 7 has no row and gives "none". The pointer refers to static text and must
// not be freed.
const char* NameOf(const IdName* table, int id) {
    for (; table->id != 0; ++table) {
        if (table->id == id) return table->name;
    }
    return kNone;
}

// The comparison is exact and case-sensitive. Null, an unknown name and "none" all give 0, so
// callers can treat 0 as "no such name".
int IdOf(const IdName* table, const char* name) {
    if (name == nullptr) return 0;
    for (; table->id != 0; ++table) {
        if (std::strcmp(table->name, name) == 0) return table->id;
    }
    return 0;
}

// Id 0 gives null even though the table has a row for it, because that row ends the loop. Each
// caller therefore supplies its own fallback value.
const MainActionRow* FindMainAction(int id) {
    for (const MainActionRow* row = main_action_table; row->id != 0; ++row) {
        if (row->id == id) return row;
    }
    return nullptr;
}

}  // namespace

const char* DM_Get_Domain_Name(int id) { return NameOf(domain_table, id); }
const char* DM_Get_SystemAction_Name(int id) { return NameOf(system_action_table, id); }
const char* DM_Get_DialogAct_Name(int id) { return NameOf(dialog_act_table, id); }
const char* DM_Get_Question_Name(int id) { return NameOf(question_table, id); }
const char* DM_Get_Attr_Name(int id) { return NameOf(attr_table, id); }
const char* DM_Get_TM_Name(int id) { return NameOf(tm_table, id); }
const char* DM_Get_Expert_Name(int id) { return NameOf(expert_table, id); }

int DM_Get_Domain_Type(const char* name) { return IdOf(domain_table, name); }
int DM_Get_SystemAction_Type(const char* name) { return IdOf(system_action_table, name); }
int DM_Get_DialogAct_Type(const char* name) { return IdOf(dialog_act_table, name); }
int DM_Get_Question_Type(const char* name) { return IdOf(question_table, name); }
int DM_Get_Attr_Type(const char* name) { return IdOf(attr_table, name); }
int DM_Get_Expert_Type(const char* name) { return IdOf(expert_table, name); }

const char* DM_Get_MainAction_Name(int id) {
    const MainActionRow* row = FindMainAction(id);
    return row ? row->name : kNone;
}

// If several rows carry the same name, the id of the earliest is returned.
int DM_Get_MainAction_Type(const char* name) {
    if (name == nullptr) return 0;
    for (const MainActionRow* row = main_action_table; row->id != 0; ++row) {
        if (std::strcmp(row->name, name) == 0) return row->id;
    }
    return 0;
}

const char* DM_Get_MainAction_Description(int id) {
    const MainActionRow* row = FindMainAction(id);
    return row ? row->description : "";
}

const char* DM_Get_Icon_Name(int id) {
    const MainActionRow* row = FindMainAction(id);
    return row ? row->icon : "";
}

// An unknown id and id 0 both give DM_NO_PRIORITY. The candidate ranking asks for id 0 to obtain
// that value as its cut-off.
int DM_Get_MainAction_Priority(int id) {
    const MainActionRow* row = FindMainAction(id);
    return row ? row->priority : DM_NO_PRIORITY;
}

int Mapping_MainAction_and_Domain(int id) {
    const MainActionRow* row = FindMainAction(id);
    return row ? row->domain : 0;
}

int Mapping_Expert_and_Domain(int expert) {
    for (const ExpertDomain* row = domain_expert_mapping_table; row->expert != 0; ++row) {
        if (row->expert == expert) return row->domain;
    }
    return 0;
}

// Not a true inverse of Mapping_Expert_and_Domain: the alarm expert 12 maps to domain 4, but
// domain 4 maps back to 8, the first row with that domain. A domain without a row, such as 12,
// gives 0.
int Mapping_Domain_and_Expert(int domain) {
    for (const ExpertDomain* row = domain_expert_mapping_table; row->expert != 0; ++row) {
        if (row->domain == domain) return row->expert;
    }
    return 0;
}

// Returns either a static "mobile" or the very pointer passed in, so the result lives no longer
// than the argument. "alarm" becomes "mobile", while "weather", an empty name and null come back
// unchanged.
const char* getDomainMobile(const char* name) {
    if (name == nullptr) return name;
    for (const char* const* entry = mobile_domain_table; (*entry)[0] != '\0'; ++entry) {
        if (std::strcmp(*entry, name) == 0) return "mobile";
    }
    return name;
}

int DataType2NeName(char* out, int type) {
    static const char* const kNames[] = {"vc_contact",    "vc_contents",   "vc_location",
                                         "music_keyword", "music_keyword", "music_keyword",
                                         "music_keyword", "vc_groupname",  "vc_apps"};
    // The bounds match the nine entries of kNames; adding a name means raising the 8 as well.
    if (type < 0 || type > 8) return 0;
    // The caller's buffer needs at least 14 bytes, for "music_keyword" and its NUL. With a null
    // out the call just tests whether the type is valid.
    if (out) std::strcpy(out, kNames[type]);
    return 1;
}
