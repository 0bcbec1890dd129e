// Speaker network adaptation: the output layer of a copy of the acoustic network is
// trained on a subject's enrollment frames (with the other subjects' frames as
// anti-speaker examples on a second copy of the outputs), balanced per category and
// shuffled, and stored in the subject. Failures log under "QuillonSpeaker" and return 0.
#pragma once

#include <stdint.h>

#include "../nn/cnn.h"
#include "../nn/names.h"
#include "speaker.h"
#include "speaker_net.h"

enum {
    SPEAKER_ADAPT_ALONE = 0x02,       // the subject alone, no anti-speaker outputs
    SPEAKER_ADAPT_FLOAT = 0x10,       // floating-point training (also trains alone)
    SPEAKER_ADAPT_FLOAT_ANTI = 0x20,  // floating-point training with anti-speakers
    SPEAKER_ADAPT_GPU = 0x40,         // accelerated training: not available
    SPEAKER_ADAPT_ANY = 0x80,         // the ".any" category collects the other frames
};

extern "C" {
// Trains subject `subjectId`. The outputs (when asked for) get the class count, a
// DBMalloc'd array of per-class frame counts and one of the classes' categories.
ZQV_EXPORT int Speaker_adaptNet(Speaker* s, int subjectId, const Names3* names, const CnnC* baseNet, uint16_t flags,
                                const char* ignoreList, int framesPerClass, uint32_t minFramesPerCat,
                                uint16_t* numClasses, float** classCounts, uint16_t** classList, void* user,
                                SpeakerTrainCallback callback, const uint8_t* inputMask);
}  // extern "C"

// The categories of the phonemes named in `ignoreList` (null: the fillers, "": none,
// "IGNORE_PAUSE", "IGNORE_SV_DEFAULT" or a blank-separated list), ascending.
void speakerIgnoredCategories(const Names3* names, const char* ignoreList, uint16_t** cats, int16_t* count);
