// The parametric engine's records and entries: the one global engine record with its
// model heap, the model set read from the voice model file, the state, parameter and
// generated stream sets, and the frame loop that turns generated streams into PCM.
// The engine core calls load_HTS and unload_HTS when a language's data are opened and
// closed; the label builder calls param_init_HTS and the parametric decode step
// decode_HTS. One engine per process; callers serialise every entry.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model_format.h"

extern "C" {

enum {
    HTS_HEAP_SIZE = 3000000,   // model tables below the mark, one sentence above it
    HTS_MAX_FRAMES = 6000,     // frames with a silence flag
    HTS_MAX_LABELS = 250,
#ifdef NVEN_SERVICE_BUILD
    HTS_FRAMES_PER_CALL = 30,  // the service's caller has room for 30 frames
#else
    HTS_FRAMES_PER_CALL = 20,
#endif
    HTS_FADE_IN = 20,          // samples of fade-in after a silent frame
};

// ---- Model set ----------------------------------------------------------------------
struct HTS_Model {
    int32_t vector_length;  // S for the duration model, V for a stream
    int32_t ntree;          // pdf-count entries: 1 (duration) or 5 (states 2..6)
    int32_t* npdf;          // pdf counts; entry state - 2 for a stream
};

struct HTS_Stream {
    int32_t vector_length;  // V: static length x 3
    HTS_Model model;
    int32_t nmodel;         // always 1
};

struct HTS_ModelSet {
    int32_t nstate;         // S, states per label (5)
    HTS_Model duration;
    int32_t nmodel;         // always 1
    HTS_Stream* stream;     // mgc, lf0, mvf
    int32_t nstream;        // 3
};

struct HTS_QuestionNode_16K_t {
    int16_t yes, no;        // child node, or -leaf
    uint8_t label_index;    // byte of the label record asked about (< 54)
    uint8_t kind;           // QuestionKind
    int16_t value;          // compared value, or macro set for kind 0
};
struct HTS_QuestionNode_22K_t {
    int32_t yes, no;
    uint8_t label_index;
    uint8_t kind;
    int16_t value;
};

extern int32_t HTS_TreeStartNode[htsmodel::kStartNodes];
extern HTS_QuestionNode_16K_t* HTS_QuestionNode_16K;  // loaded for 16,000 Hz voices
extern HTS_QuestionNode_22K_t* HTS_QuestionNode_22K;  // loaded for 22,050 Hz voices
extern uint8_t (*HTS_QuestionMacro)[htsmodel::kMacroBytes];
extern int32_t mgc_gv[2 + 2 * htsmodel::kMgcGvMax];   // n, spare word, 2n values
extern int32_t lf0_gv[4];
extern int32_t mvf_gv[4];

// ---- Labels, streams, steps ---------------------------------------------------------
struct HTS_Label {
    uint8_t label[HTS_MAX_LABELS][htsmodel::kLabelBytes];  // full-context records
    int32_t size;                                           // labels of the sentence
    int32_t tone[HTS_MAX_LABELS];                           // tone digit of each phone label
};

struct HTS_SStreamSet {
    int32_t nstream;
    int32_t nstate;         // states per label, 5
    int32_t* duration;      // frames per state of the sentence
    int32_t total_state;    // labels x 5
    int32_t total_frame;
};

struct HTS_PStream {
    int32_t vector_length;  // 3 x static length
    int32_t static_length;
    int32_t length;         // frames T of the stream
    int32_t width;          // 3
    int32_t** par;          // T rows of static_length generated values
    int32_t** mean;         // pdf means (per state, or per voiced frame for lf0)
    int32_t** ivar;         // pdf inverse variances, same shape
    int32_t* g;
    int32_t** wuw;
    int32_t* wum;
    int32_t win_size;       // 3
    int32_t* msd_flag;      // lf0: voiced flags, then the pitch period (Q16) per frame
    int32_t* gv_buf;
    int32_t* gv_mean;
    int32_t gv_weight;      // Q16
    int32_t stream_index;
};

struct HTS_PStreamSet {
    HTS_PStream* pstream;   // mgc, lf0, mvf
    int32_t nstream;
    int32_t total_frame;
    int32_t total_state;
};

struct HTS_GStream {
    int32_t static_length;
};

struct HTS_GStreamSet {
    int32_t total_nsample;
    int32_t total_frame;
    int32_t nstream;
    HTS_GStream* gstream;
    int16_t* output;        // the caller's PCM of the current call
};

struct HTS_StepState {
    int32_t stream;         // 0 mgc, 1 lf0, 2 mvf
    int32_t dimension;
    int32_t phase;          // 0 durations, 1..5 stream phases
    int32_t label;
    int32_t state_pos;
    int32_t frame;          // frames generated so far
    int32_t done;           // 1 once the sentence's PCM is complete (or failed)
    uint8_t* frame_flag;    // HTS_MAX_FRAMES bytes; 1 marks a silent frame
};

struct HTS_Engine {
    int32_t stage;          // 0
    int32_t use_log_gain;   // 1
    int32_t sampling_rate;  // 16,000 or 22,050
    int32_t fperiod;        // 80 or 110 samples
    int32_t alpha;          // all-pass constant, Q16
    int32_t beta;           // postfilter coefficient, Q16
    int32_t option;         // 0
    int32_t* gv_weight;     // mgc, lf0, mvf, Q16
    HTS_ModelSet ms;
    HTS_Label label;
    int32_t speed;          // duration scale in 1/256 (256: the voice's own timing)
    HTS_SStreamSet sss;
    HTS_PStreamSet pss;
    HTS_GStreamSet gss;
    HTS_StepState step;
    uint8_t* heap;          // HTS_HEAP_SIZE bytes, or null while unloaded
    int32_t heap_used;
    int32_t heap_mark;
    int32_t heap_clean;     // zero from here to the end as far as the heap knows
    int32_t file_word;      // passed to the reads, which ignore it
    int32_t offset[htsmodel::kSectionCount];  // absolute section offsets in the file
};

extern HTS_Engine engine;
extern int32_t frame_no;    // running frame of the voiced flags
extern int32_t fisttime_0;  // consecutive unvoiced periods of the excitation

// ---- Entries ------------------------------------------------------------------------
int load_HTS(const char* name);     // 1, or 0 when the model cannot be loaded
int unload_HTS(void);               // 1
void param_init_HTS(void);
int decode_HTS(int16_t* pcm, int* nsamples);  // 0 while frames remain, 1 when complete
void HTS_Engine_initialize(HTS_Engine* e, int nstream);
void HTS_Engine_refresh(HTS_Engine* e);
void HTS_Engine_clear(HTS_Engine* e);
int HTS_Engine_create_gstream(HTS_Engine* e);
void InitGlobalVAri(void);

// Model heap: null when the request would pass the heap's end.
void* HTS_calloc(size_t count, size_t size);
int32_t** HTS_alloc_matrix_Int(int rows, int columns);
void HTS_free(void* p);                          // releases nothing: the heap resets
void HTS_free_matrix_int(int32_t** m, int rows);  // likewise

void HTS_GStreamSet_initialize(HTS_GStreamSet* gss);
void HTS_SStreamSet_initialize(HTS_SStreamSet* sss);
void HTS_PStreamSet_initialize(HTS_PStreamSet* pss);
// 1 when the sentence's last frame is written, 0 while frames remain, -1 when the
// streams cannot be vocoded (the sentence then ends without PCM).
int HTS_GStreamSet_create(HTS_GStreamSet* gss, HTS_PStreamSet* pss, int stage, int use_log_gain,
                          int sampling_rate, int fperiod, int alpha, int beta, int option,
                          HTS_StepState* step);
int HTS_GStreamSet_get_static_length(const HTS_GStreamSet* gss, int i);
int16_t* HTS_GStreamSet_get_speech(const HTS_GStreamSet* gss, int i);
int32_t HTS_GStreamSet_get_parameter(const HTS_PStreamSet* pss, int stream, int frame, int dim);
int HTS_SStreamSet_get_total_state(const HTS_SStreamSet* sss);
int HTS_SStreamSet_get_duration(const HTS_SStreamSet* sss, int i);
int HTS_ModelSet_get_nstate(const HTS_ModelSet* ms);
int HTS_ModelSet_get_nstream(const HTS_ModelSet* ms);
int HTS_Label_get_size(const HTS_Label* label);

// ---- Model file ---------------------------------------------------------------------
size_t HTS_File_Read(void* buffer, size_t size, size_t count, FILE* file);
void HTS_File_Seek(FILE* file, long offset, int mode);
int QZKO_HTS_fread_int(int32_t* value, FILE* stream);
int32_t QZKO_ConvertQ24Format(int stream, int32_t value);
int32_t QZKO_ConvertQ24Format_Vari(int stream, int32_t value);
int32_t QZKO_ConvertQ24Format_Vari_MVF(int stream, int32_t value);
int64_t QZKO_ConvertQ24Format_Vari_LF0(int stream, int32_t value);
int HTS_Model_load_vl_npdf(HTS_Model* model, FILE* file, int n);
int HTS_load_pdf_gv_window(HTS_Engine* e, HTS_ModelSet* ms, int nmodel);
int HTS_LoadGV(HTS_Engine* e);
int HTS_LoadTree(HTS_Engine* e);
void HTS_UnloadTree(void);
FILE* HTS_File_Open(const char* name);
FILE* HTS_get_fp(const char* name);
// Reports to standard error; never ends the process (callers fail the load or sentence).
void HTS_error(int status, const char* format, ...);
// The model base of the voice in effect (the emotional Korean voice's emotion), 0 else.
uint32_t HTS_ModelBase(void);

// Tree search and pdf fetch. A leaf counts from 1; 0 marks a broken tree.
int MacroQuestion(int value, int set);
int HTS_SearchPDFNew(const uint8_t* label, int stream, int state_index);
// Reads and converts one pdf: 1, or 0 when the leaf or the record is out of range.
int HTS_ModelSet_read_duration(int leaf, int32_t* mean, int32_t* variance);
int HTS_ModelSet_read_pdf(int stream, int state, int leaf, int32_t* mean, int32_t* ivar,
                          int* voiced);

}  // extern "C"
