/* Entity candidates: the records every entity source produces before selection, the
 * lists of 30 that hold them, their position conversion from the space-free to the
 * normal text, and small entity-list queries of the understanding core. */
#ifndef DIALOGUE_NE_CAND_H
#define DIALOGUE_NE_CAND_H

#include <dialogue/nlu_records.h>

enum { NE_LIST_NAMES_MAX = 20 };

/* Entity names that one main action always asks for. */
struct NeNameList {
    int32_t count;
    char names[NE_LIST_NAMES_MAX][DM_NE_TEXT_SIZE];
};

extern ENTITY_CAND_PTR_LIST search_entity_cand_list;

/* 0, or -1 when the list is full (or missing); texts cut to 80 bytes, the name to 49. */
int Add_Entity_Cand_By_Value(ENTITY_CAND_LIST* list, const char* txt, const char* ne_name, const char* txt_out,
                             int kind, int attr, int start, int end, int adjusted);
int Add_Entity_Cand(ENTITY_CAND_LIST* list, const ENTITY_CAND* cand);
/* The rest return 1, or 0 for a null argument or a full list. */
int Add_ENTITY_CAND_ele(ENTITY_CAND_LIST* list, const char* txt, const char* text_for_ns, const char* txt_out,
                        const char* ne_name, int start, int end, int kind, int iserror, int adjusted, int attr);
int Add_ENTITY_CAND_st(ENTITY_CAND_LIST* list, const ENTITY_CAND* cand);
int DictCand_add_new_entity(ENTITY_CAND_LIST* list, const char* txt, const char* text_for_ns, const char* txt_out,
                            const char* ne_name, int start, int end, int iserror);
int Set_ENTITY_CAND(ENTITY_CAND* cand, const char* txt, const char* text_for_ns, const char* txt_out,
                    const char* ne_name, int start, int end, int kind, int iserror, int adjusted, int attr);
int Set_ENTITY_CAND_name(ENTITY_CAND* cand, const char* ne_name);
int Set_ENTITY_CAND_text_out(ENTITY_CAND* cand, const char* txt_out);
int Set_Only_NE_tag(ENTITY_CAND_LIST* list, const char* ne_name);
int Set_Named_Entity_By_Value(NeSpan* span, const char* text, const char* ne_name, const char* annotation, int kind,
                              int attr, int start, int end);

int contains_ne_name(const ENTITY_CAND_LIST* list, const char* ne_name);
int Check_DictPreCand_By_NeName(const ENTITY_CAND_LIST* list, const char* ne_name);
/* On the pre-candidates of new_nlu_info. */
int Check_DictPreCand(const char* txt, const char* ne_name);
int Check_DictPreCand_End(const char* text, const char* ne_name);
/* On its candidate list. */
int Check_SameDictCand(const char* text_ns);
int ExistPhoneNumber();
int isNEAlreadyExist(const ENTITY_CAND_LIST* list, const char* text, int start, int end, const char* ne_name);
int Find_Numbers(const char* text);
int Find_Alphas(const char* text);
int Check_OverlapCand(int s1, int e1, int s2, int e2);
int Check_NE_Size(int start, int end, int min, int max);

int Make_Adjust_Path(NluSentence* sentence);
/* 1 when converted, 0 when it already was (or its positions lie outside the map). */
int Adjust_Position(const NluSentence* sentence, ENTITY_CAND* cand);

int is_same_ne(const NeItem* a, const NeItem* b);
int has_ne(const NeItem* list, int count, const NeItem* item);
int Is_Subset_NE_List(const NeItem* a, int a_count, const NeItem* b, int b_count);
int Get_NE_List(int main_action, NeNameList* out);
int Find_Job_Position(const char* text);
int Delete_Bracket(char* text);

void print_dict_cand_list(const ENTITY_CAND_LIST* list);
void print_pos_result(const NluSentence* sentence);

#endif
