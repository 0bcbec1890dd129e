// The English dialogue build's tagging path: the file layer (enpos_file.cpp), the command
// layer that prepares the speech front-end's tagger for one utterance, and the glue that
// copies its words into the understanding record (enpos_tagger.cpp). One tagger per
// process, called on the caller's thread only.
#pragma once

#include <dialogue/nlu_records.h>
#include <speech/tts_file.h>

#include <cstddef>
#include <cstdint>

extern "C" {

enum { ENGLISH_POS_TAGS = 50, ENGLISH_POS_NAME = 20 };
// Tag names by the tagger's tag number.
extern const char ENGLISH_POS_TABLE[ENGLISH_POS_TAGS][ENGLISH_POS_NAME];

// ---- File layer: the record's position follows reads, capped at its size (never measured).
int enpos_fopen(stIORec* record, const char* path, const char* mode);   // 1 opened, 0 not
int enpos_fseek(stIORec* record, long offset, int whence);              // fseek's result
size_t enpos_fread(void* buffer, size_t size, size_t count, stIORec* record);
int enpos_fclose(stIORec* record);                                      // 0 when none open
// ASCII case-insensitive; 0 at once for the same pointer.
int enpos_strcasecmp(const char* a, const char* b);

// ---- Command layer
int enpos_CmdProcess(int command);  // 1 initialise, 2 analyse one sentence; others returned
int enpos_Init(void);
int enpos_AllocMemory(void);
int enpos_InitGlobalData(void);
int enpos_SetInputData(const char* text);  // 1 always; opens the dictionary when it can
int enpos_InitialPreprocess(void);
int enpos_PreprocessPhase1(void);
int enpos_OpenDB(void);    // 1 open, 0 missing (retried at the next utterance)
int enpos_CloseDB(void);
// 1 when dir's QZP.db is there and its head, hash cells and hash tables lie inside it,
// read without opening the dictionary for the tagger; 0 otherwise.
int enpos_CheckDB(const char* dir);
int enpos_GetSynthEndFlag(void);
int enpos_SetSyntheEndFlag(int value);
int enpos_StateStop(void);
// Message hooks of the engine's command layer: without effect here.
void enpos_Message(const char* text, int level);
void enpos_MessageOut(const char* text);
void enpos_MessageOutData(const char* text, int value);
void enpos_MessageOutDataSimple(const char* text);
void enpos_MessageOutStatus(int status);
void enpos_MessageOutWord(const char* word);
void enpos_MessageOutFrSynth(const char* text);

// ---- Glue; text is the sentence's normalised text (500 bytes, cut in place to 499).
int LanguageProcessingENG(char* text, NluSentence* sentence);  // tagged words, 0 failure
int checkEnglish(const char* text);                            // 1 when all bytes are ASCII
void checkTextLength(char* out, const char* text);             // words cut to 49 characters
int tagEnglishPos(const char* text, NluSentence* sentence);
int taggingPOSUsingTTS(const char* text);
int printTaggingResult(NluSentence* sentence);

}  // extern "C"
