// The file layer the tagging build of the English lexicon reads through: the dialogue
// pack's cut-down stream functions over the engine's file records, which keep no file
// size, so the reader asks for it. Defined by the deliverable that carries that build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/tts_file.h"

extern "C" {

// Seek, then read: count when all count items were read, else 0.
size_t enpos_fseek_fread(stIORec* record, long offset, int whence, void* buffer, size_t size,
                         size_t count);
// Bytes in the record's open file; 0 when none is open.
int64_t enpos_FileSize(const stIORec* record);

}  // extern "C"
