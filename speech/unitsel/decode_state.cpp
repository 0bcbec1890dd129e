#include "decode_state.h"

extern "C" {

int16_t* tts_play_buffer = nullptr;
int32_t g_unit_size = 0;
int32_t DECODEDONE = 0;
uint8_t DECODE_START_FLAG = 0;
int32_t g_ph_cnt = 0;

}  // extern "C"
