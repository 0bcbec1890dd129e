/* The CRF entity step and the token alignment under it: the sentence's tokens become
 * the tagger's feature lines, its labels come back into the tokens, labelled runs become
 * CRF candidates of the understanding record, and tokens get their spans in the
 * normalised text by a character alignment of the tokens with the analysis text. */
#ifndef DIALOGUE_CRF_ENTITY_H
#define DIALOGUE_CRF_ENTITY_H

#include <dialogue/nlu_records.h>

#include <cstdint>

enum {
    CRF_ALIGN_MAX = 490,      /* bytes of either sequence that are aligned */
    CRF_ALIGN_TABLE = 500,
    CRF_NO_TOKEN = 49,        /* per-byte token index where no token lies */
    CRF_TEXT_BUFFER = 10000,  /* the feature and label texts */
    CRF_TEXT_LIMIT = 9900,
};

/* The bytes around one position of a sequence and that byte's word value. */
struct AlignTarget {
    unsigned char window[5];
    int32_t value;
};

/* Accumulated cost and back pointer of the alignment, shared by every alignment of the
 * process (one at a time, on the engine's thread). */
extern int32_t delta[CRF_ALIGN_TABLE][CRF_ALIGN_TABLE];
extern int32_t psi[CRF_ALIGN_TABLE][CRF_ALIGN_TABLE];

void GetTarget(AlignTarget* target, const unsigned char* bytes, const int32_t* values, int i, int n);
int TargetCost2(const AlignTarget* a, const AlignTarget* b);
int TransCost2(int from, int to);

/* Fills new_nlu_info's CRF candidate list from the labelled tokens; 1. Positions are
 * offsets into the analysis text, the end the byte after. */
int Viterbi_Decoding2(NluSentence* sentence);
int Align_Word_POS(NluSentence* sentence);
/* Moves the CRF candidates' positions from the analysis text to the normalised text; 1. */
int Adjust_Position_CRF(NluSentence* sentence);
/* Sets every token's start and end (the byte after) in the normalised text and the
 * per-byte token index; 1, or 0 with nothing changed when tokens or text are empty. */
int POS_Aligne(NluSentence* sentence);

/* Appends the feature lines of every token; 0 once the text passes CRF_TEXT_LIMIT
 * bytes (buffer holds CRF_TEXT_BUFFER), else 1. */
int Print_CRF_Data(char* buffer, const NluSentence* sentence);
/* One label line per token into the tokens' labels, consuming the output; 1. */
int Get_CRF_Result(char* output, NluSentence* sentence);
/* Labels the tokens with the model model_config->model_dir + model_file and fills the
 * CRF candidates; 1, or 0 when the text is too long or the model cannot be read. */
int NLU_NER(NluSentence* sentence, const NluInfo* model_config);

#endif
