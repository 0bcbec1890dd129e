/* Read-only tables that tie the dialogue engine's integer ids (domains, main actions,
 * dialog acts, system actions, questions, attributes, task-manager codes, experts) to
 * their names, and the lookups over them. Only main_action_table differs by build.
 * Returned names point into the tables and live as long as the process. */
#ifndef DIALOGUE_NAME_TABLES_H
#define DIALOGUE_NAME_TABLES_H

#include <cstdint>

enum { DM_NO_PRIORITY = 100000 }; /* main action without priority, or unknown */

/* A row of a name table; every table ends with {0, "none"}. */
struct IdName {
    int32_t id;
    const char* name; /* at most 51 bytes */
};

/* Expert to domain; ends with {0, 0}. */
struct ExpertDomain {
    int32_t expert;
    int32_t domain;
};

/* A main action; the table ends with {0, 0, 100000, "none", "", ""}. */
struct MainActionRow {
    int32_t domain;
    int32_t id;
    int32_t priority;        /* lower is preferred; 100000 none */
    const char* name;        /* at most 49 bytes */
    const char* description; /* shown in multi-action lists (UTF-8; CP949 in the Korean build) */
    const char* icon;        /* icon resource name, may be empty */
};

extern const IdName domain_table[];
extern const IdName system_action_table[];
extern const IdName dialog_act_table[];
extern const IdName question_table[];
extern const IdName attr_table[];
extern const IdName tm_table[];
extern const IdName expert_table[];
extern const ExpertDomain domain_expert_mapping_table[];
extern const char* const mobile_domain_table[]; /* ends with "" */
extern const MainActionRow main_action_table[];
extern const int main_action_table_rows;        /* rows before the end row */

/* Name of the first row with the id; "none" for an unknown id or 0. */
const char* DM_Get_Domain_Name(int id);
const char* DM_Get_SystemAction_Name(int id);
const char* DM_Get_DialogAct_Name(int id);
const char* DM_Get_Question_Name(int id);
const char* DM_Get_Attr_Name(int id);
const char* DM_Get_TM_Name(int id);
const char* DM_Get_Expert_Name(int id);

/* Id of the first row with exactly that name; 0 when none (also for "none" and null). */
int DM_Get_Domain_Type(const char* name);
int DM_Get_SystemAction_Type(const char* name);
int DM_Get_DialogAct_Type(const char* name);
int DM_Get_Question_Type(const char* name);
int DM_Get_Attr_Type(const char* name);
int DM_Get_Expert_Type(const char* name);

const char* DM_Get_MainAction_Name(int id);        /* "none" when unknown */
int DM_Get_MainAction_Type(const char* name);      /* 0 when unknown */
const char* DM_Get_MainAction_Description(int id); /* "" when unknown */
const char* DM_Get_Icon_Name(int id);              /* "" when unknown */
int DM_Get_MainAction_Priority(int id);            /* 100000 when unknown */
int Mapping_MainAction_and_Domain(int id);         /* 0 when unknown */
int Mapping_Expert_and_Domain(int expert);         /* 0 when none */
int Mapping_Domain_and_Expert(int domain);         /* 0 when none */

/* "mobile" when name is one of mobile_domain_table, else name itself. */
const char* getDomainMobile(const char* name);

/* The entity name of a user-data type of the application (0 vc_contact ... 8 vc_apps)
 * written to out (at least 14 bytes): 1, or 0 for another type. */
int DataType2NeName(char* out, int type);

#endif
