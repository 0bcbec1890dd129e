// The flat C interface of the content codec: every content, clip, effect, bundle, sticker
// builder, canvas and decoded effect resource is a positive 32-bit handle that a table
// maps to its object, so a stale or unknown handle is refused (-8000) rather than
// followed. Description records are arrays of pointer-sized words (strings and blocks are
// pointers) laid out by the word indexes below; the content keeps every block it fills
// until the next fill or its destruction. Not re-entrant: callers serialise all calls.
#pragma once

#include <content/krv_sticker.h>

#include <cstdint>

class CKrvLib;
class CKrvMib;

// Clip description words.
enum {
    KRV_CLIP_START, KRV_CLIP_DURATION, KRV_CLIP_NAME, KRV_CLIP_LOOP_FROM, KRV_CLIP_LOOP_TO,
    KRV_CLIP_MEDIUM, KRV_CLIP_MEDIUM_LENGTH, KRV_CLIP_MEDIUM_TYPE, KRV_CLIP_FRAME_RATE,
    KRV_CLIP_EFFECT_COUNT, KRV_CLIP_EFFECTS, KRV_CLIP_WORDS
};
// Effect description words.
enum {
    KRV_EFFECT_KIND, KRV_EFFECT_KEY, KRV_EFFECT_START, KRV_EFFECT_DURATION, KRV_EFFECT_RESOURCE,
    KRV_EFFECT_RESOURCE_LENGTH, KRV_EFFECT_WORDS
};
// Text description words.
enum {
    KRV_TEXT_X, KRV_TEXT_Y, KRV_TEXT_WIDTH, KRV_TEXT_HEIGHT, KRV_TEXT_BYTES, KRV_TEXT_LENGTH,
    KRV_TEXT_ATTR1, KRV_TEXT_ATTR4, KRV_TEXT_COLOUR, KRV_TEXT_NAME, KRV_TEXT_ATTR2, KRV_TEXT_WORDS
};
// Bundle information and entry words.
constexpr int KRV_MIB_VERSION = 0, KRV_MIB_TITLE = 1, KRV_MIB_REVISION = 2, KRV_MIB_COUNT = 3, KRV_MIB_INFO_WORDS = 4;
constexpr int KRV_MIB_ENTRY_NAME = 0, KRV_MIB_ENTRY_LENGTH = 1, KRV_MIB_ENTRY_BYTES = 2, KRV_MIB_ENTRY_WORDS = 3;
// Content description words.
enum {
    KRV_CONTENT_KIND, KRV_CONTENT_WIDTH, KRV_CONTENT_HEIGHT, KRV_CONTENT_TITLE, KRV_CONTENT_RUN_TIME,
    KRV_CONTENT_FRAME_RATE, KRV_CONTENT_TIME, KRV_CONTENT_LIBRARY_VERSION = KRV_CONTENT_TIME + 6,
    KRV_CONTENT_VERSION, KRV_CONTENT_MIB, KRV_CONTENT_MIB_ENTRIES = KRV_CONTENT_MIB + KRV_MIB_INFO_WORDS,
    KRV_CONTENT_SOUND, KRV_CONTENT_SOUND_LENGTH, KRV_CONTENT_SOUND_TYPE, KRV_CONTENT_BACKGROUND_BYTES,
    KRV_CONTENT_BACKGROUND_LENGTH, KRV_CONTENT_BACKGROUND_TYPE, KRV_CONTENT_TEXT_COUNT, KRV_CONTENT_TEXTS,
    KRV_CONTENT_CLIP_COUNT, KRV_CONTENT_CLIPS, KRV_CONTENT_WORDS
};

struct _ST_KRV_EFFECT_RESOURCE {
    int32_t type;     // 3 frame, 4 sticker
    char title[256];
    int32_t width;    // design size; -1 for a frame resource
    int32_t height;
    _ST_KRV_STICKER_INFO info;
};

#pragma GCC visibility push(default)
extern "C" {
int KRV_SetContent(int type, const char* title, int width, int height, const int32_t* rect);
int KRV_SetClip(int content, const intptr_t* clip);
int KRV_SetAudio(int content, const char* path);
int KRV_SetBackgroundImage(int content, const char* path);
int KRV_ReplaceBackgroundImage(int content, const char* path);
int KRV_ReplaceClip(int content, int index, const char* path);
int KRV_RemoveAudio(int content);
int KRV_SetText(int content, const intptr_t* text);
int KRV_SetEffect(int content, int clip, const intptr_t* effect);
int KRV_EncodeContent(int content, const char* path);
int KRV_DecodeContent(const unsigned char* bytes, int length);
int KRV_DestroyContent(int content);
int KRV_GetContent(int content, intptr_t* description);
int KRV_InitPlayer(int content, int width, int height, int mode);
int KRV_GetFrame(int content, int t, int loop, unsigned char* buffer);
const char* KRV_GetLibraryVersion();

int KRV_MibCreate(const char* title, int revision);
int KRV_MibSetContent(int mib, const char* path);
int KRV_MibEncode(int mib, const char* path);
int KRV_MibDecode(unsigned char* bytes, int length);
int KRV_MibDecodeFile(const char* path);
int KRV_MibGetInfo(int mib, intptr_t* info);
int KRV_MibGetContent(int mib, int index, intptr_t* entry);
int KRV_MibDestroy(int mib);
int KRV_SetMib(int content, const char* title, int revision, const char* path);
int KRV_SetMibFile(int content, const char* path);

int KRV_StickerCreate(const char* name, int width, int height);
int KRV_StickerSetCanvas(int sticker);
int KRV_StickerSetCanvasTypeUser(int sticker, int canvas);
int KRV_StickerSetCanvasTypeAuto(int sticker, int canvas, int x, int y);
int KRV_StickerSetImage(int sticker, int canvas, const char* path, int frames);
int KRV_StickerSetImageByMemory(int sticker, int canvas, const unsigned char* bytes, int length, int frames);
int KRV_StickerSetItem(int sticker, int canvas, const _ST_PLAYITEM* item);
int KRV_StickerEncode(int sticker, const char* path);
int KRV_StickerDestroy(int sticker);
int KRV_DecodeEffectResource(const unsigned char* bytes, int length, _ST_KRV_EFFECT_RESOURCE* resource);
int KRV_DestroyEffectResource(_ST_KRV_EFFECT_RESOURCE* resource);
}
#pragma GCC visibility pop

namespace krv {
// For the natives' direct queries: the live content behind a handle, or null.
CKrvLib* ContentOf(int content);
// The clip or effect address a live handle of that content stands for, or 0.
intptr_t ClipOf(int content, int clip);
intptr_t EffectOf(int content, int effect);
// The handle of a clip or effect address of a live content (registered on first use).
int ClipHandle(int content, intptr_t clip);
int EffectHandle(int content, intptr_t effect);
// The content's bundle, decoded from its file's bundle bytes the first time it is asked
// for and kept; null without one (or when the bytes cannot be decoded).
CKrvMib* ContentMib(int content);
}  // namespace krv
