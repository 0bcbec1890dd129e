// Names the class of a content-codec result code (see krv_error.h); the flat interface
// and the natives hand the name to the application.
#include <krv/krv_error.h>

namespace {

struct ErrorClass {
    int lowest;   // most negative code of the class
    int highest;  // least negative code of the class
    const char* name;
};

// Tested from the file class down to the memory class.
const ErrorClass kClasses[] = {
    {-1999, -1000, "FILE_ERROR"},
    {-2999, -2000, "FORMAT_ERROR"},
    {-3999, -3000, "CLIP_ERROR"},
    {-4099, -4000, "EFFECT_ERROR"},
    {-4199, -4100, "EFFECT_SCREEN_ERROR"},
    {-4299, -4200, "EFFECT_TRANS_ERROR"},
    {-4399, -4300, "EFFECT_TEXT_ERROR"},
    {-4499, -4400, "EFFECT_FRAME_ERROR"},
    {-4999, -4500, "EFFECT_STICKER_ERROR"},
    {-5999, -5000, "GRAPHIC_ERROR"},
    {-6999, -6000, "RENDER_ERROR"},
    {-7999, -7000, "MEMORY_ERROR"},
};

}  // namespace

extern "C" const char* KRV_GetErrorString(int code) {
    for (const ErrorClass& c : kClasses)
        if (code >= c.lowest && code <= c.highest) return c.name;
    return "UNKNOWN_ERROR";
}
