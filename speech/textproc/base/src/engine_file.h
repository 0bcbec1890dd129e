// What the text-processing library uses of the speech engine's file access: the record
// of the language's dictionary file and the engine's one read path (include/speech).
#pragma once

#include <speech/tts_file.h>
