/* Which kinds of entity a turn has: one '0'/'1' per slot position, built from the
 * entity names, the required slots of the main actions that gather several entities,
 * and the weather follow-up rules. Initial_SlotInfo and Get_SlotInfo are declared in
 * core_hooks.h because the dialogue manager calls them. */
#ifndef DIALOGUE_DIALOG_SLOTS_H
#define DIALOGUE_DIALOG_SLOTS_H

#include <dialogue/dialog_records.h>

enum {
    DM_SLOT_POSITIONS = 31,  /* characters of a slot string before its NUL */
    DM_SLOT_ROWS = 100,      /* rows of mainact2slot */
    DM_SLOT_DATE = 0,
    DM_SLOT_TIME = 1,
    DM_SLOT_CONTACT = 21,
    DM_SLOT_NUMBER = 22,
};

/* The slots of the turn being analysed against those of the previous one. */
struct SlotData {
    char previous_main_action[DM_NAME_SIZE];
    char previous_slots[DM_SLOT_SIZE];
    char main_action[DM_NAME_SIZE];
    char slots[DM_SLOT_SIZE];
};

/* Required slots of a main action; main action 0 marks a free row. */
struct MainActionSlots {
    int32_t main_action;
    int32_t required;
    int32_t positions[DM_SLOT_SIZE]; /* ended by -1 */
};

extern SlotData slot_data;
extern MainActionSlots mainact2slot[DM_SLOT_ROWS];

/* Slot position of an entity name, -1 for a name without a slot. */
int Get_SlotIndex(const char* name);
/* Rebuilds slot_data's slots from the current entities into the current slot. */
void Update_Slot(DialogInfo* info);
/* A time implies a date. */
void Fill_Related_Slot();
/* Takes the main-action names and the previous slots, then Update_Slot; the result is
 * also the current slot_temp. */
void Make_Slot(DialogInfo* info);
/* 1 when the sentence's slot string has '0' at the position. */
int IsEmpty_Slot(const SentenceInfo* sentence, int position);
/* The 1-based weather rule that ties the previous slots to the current ones, or 0
 * (also outside the weather domain). */
int Get_SlotTabel(DialogInfo* info);

#endif
