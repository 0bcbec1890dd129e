// The unit voice in memory: the index file of the current voice read whole into one
// block, the tables that point into it, and the buffers through which the parametric
// engine hands its duration and pitch targets to unit selection. Filled when the engine
// opens a unit-selection language's data, released when it closes them.
#pragma once

#include <cstdint>

#include "unit_voice_format.h"

extern "C" {

extern int32_t TOT_DIP_NUM;       // T: real units 0..T-1; T the missing unit, T+1 the pause
extern uint8_t* g_fr_memory;      // the block after the count, or null when no voice is loaded
extern int32_t* dip_tbl;          // T unit numbers grouped by class
extern int32_t* cls_tbl;          // C class starts in dip_tbl, -1 for no unit
extern int32_t* ch_tbl;           // C units per class
extern uint8_t* cep_tbl;          // spectral class pair distances
extern uint8_t* pit_tbl;          // value pair distances of the target costs
extern nven::unitsel::UnitRecord* pUData;  // T + 2 unit records

// 1 when the voice is loaded; 0 (nothing held, no table set) when the index file is
// short or inconsistent, the language has no unit voice or memory runs out.
int Load_tts_table(void);
int Unload_tts_table(void);       // 1; safe when nothing is loaded

}  // extern "C"
