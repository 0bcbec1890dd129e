/* The route and local-search extractors: origin and destination of a route request, the
 * navigation app that was named, and the user's preset destinations. They read the
 * sentence and the lists of new_nlu_info and append to its candidate list. Texts CP949,
 * ends the byte after. */
#ifndef DIALOGUE_KO_EXTRACT_DIRECTIONS_H
#define DIALOGUE_KO_EXTRACT_DIRECTIONS_H

#include <dialogue/nlu_records.h>

/* Origin, destination, the named app and presets of a route request; 1. */
int Get_DIRECTION_POI(NluSentence* sentence);
/* 1 when a place ("lc_poi", or "lc_here" for the user's own position) was added. */
int Get_Directions_From(NluSentence* sentence, int from);
int Get_Directions_To(NluSentence* sentence, int from);
int Get_start_position_direction_from(const NluSentence* sentence, int from);
int Get_end_position_direction_from(const NluSentence* sentence, int from);
int Get_start_position_direction_to(const NluSentence* sentence, int from);
int Get_end_position_direction_to(const NluSentence* sentence, int from);
/* Takes a route method ("버스로") out of [*start, *end); 1 when one lay inside. */
int delete_dr_method(const NluSentence* sentence, int* start, int* end);
/* The span of the first "dr_method" candidate, or of the first route-method word; 1 when
 * there is one. */
int check_dr_method(const NluSentence* sentence, int* method_start, int* method_end);
int check_traffic_method(const NluSentence* sentence, int* method_start, int* method_end);
/* 1 when [*start, *end) can be a place, after its adjustments; else 0. */
int check_poi_of_validity(const NluSentence* sentence, int* start, int* end);
/* Moves *end over a "로" that belongs to a known place name; 1 when it did. */
int Check_lc_poi_ro(const NluSentence* sentence, int start, int* end);
/* Moves *start past a leading "근처" and its like; 1 when it did. */
int Get_adjusted_start_pos(const char* text, int* start, int end);
/* 1 when the word only looks like a destination ("휴가"). */
int is_except_location_keyword(const char* text);
/* Marks or offers the user's preset destinations as "lc_reserved"; 1 when any was. */
int apply_preset_poi(ENTITY_CAND_LIST* list);
/* Carries the named navigation app into the candidate list; 1, or 0 when none. */
int Add_Navigation();
/* The app, and the presets when it is the only candidate; 0 when either is missing. */
int Get_LOCAL_CATEGORY_SEARCH_Navi();
/* Cuts a tagger's place in front of "어떻게"; 1 when one was cut. */
int Check_POI();

#endif
