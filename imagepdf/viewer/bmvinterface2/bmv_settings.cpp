// Settings and small helpers of the porting layer: the folders set from Java, locale and
// code-page names, orientation, colour byte swaps, placeholders and the silent traces.
// Fed by the JNI natives (setTempFolder, ISetHeapSize, ...) and the engine; read back by
// the engine's file layer and by the code-page conversions.
#include "bmvinterface2/bmv_port.h"

#include <cstring>

namespace {

// CopySetting assumes this size for whatever buffer it is given, so a buffer of another size has
// to go through CopyBounded with its own size.
constexpr size_t kPathBuffer = 1024;

char g_temp_path[kPathBuffer] = "/mnt/sdcard/";
char g_font_path[kPathBuffer] = "/system/fonts/DroidSansFallback.ttf";
char g_bookmark_path[kPathBuffer] = "/data/data/com.tolvenari.ventoraoffice/keluinfo.dat";
char g_code_page_name[32];                // getCodePage's shared result
// Matches g_locale's starting value: locale 0 maps to code page 949, which getCodePage names
// "windows-949". The pair has to agree from the start, because impNativeSetLocale(0) returns early
// while the locale is still 0.
char g_converter[32] = "windows-949";     // the current converter name
int g_locale = 0;
int g_orientation = 0;

// At most size - 1 bytes and a NUL; returns the bytes copied. Source and buffer may be
// the same storage.
size_t CopyBounded(char* buffer, size_t size, const char* text) {
    // The scan stops at size - 1, so the NUL below always has a place: 1,100 bytes into a
    // 1,024-byte buffer give n = 1,023 and the NUL at index 1,023. A null text counts as empty and
    // clears the buffer.
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) memmove(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

size_t CopySetting(char* buffer, const char* text) { return CopyBounded(buffer, kPathBuffer, text); }

struct CodePageName {
    int number;
    const char* name;
};

// Searched from end to end, so the order is free but a number may appear only once. 949 has no row
// because it is getCodePage's fallback, and 0 is taken there as "the current converter".
constexpr CodePageName kCodePages[] = {
    {850, "cp850"},        {863, "cp863"},           {865, "cp865"},
    {874, "cp874"},        {932, "cp932"},           {936, "windows-936"},
    {950, "windows-950"},  {1250, "cp1250"},         {1251, "cp1251"},
    {1252, "cp1252"},      {1253, "cp1253"},         {1254, "cp1254"},
    {1255, "cp1255"},      {1256, "cp1256"},         {1257, "cp1257"},
    {1258, "cp1258"},      {20420, "IBM-420"},       {20424, "IBM-424"},
    {20866, "koi8-r"},     {28591, "ISO-8859-1"},    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {38598, "ISO-8859-8-I"},  {50220, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"}, {50229, "ISO-2022-CN"},  {51932, "EUC-JP"},
    {51949, "EUC-KR"},     {54936, "GB18030"},       {65001, "UTF-8"},
};

// Each result is either a row of kCodePages or 949, and none is 0, so getCodePage never answers a
// locale change with the old converter.
int CodePageOfLocale(int locale) {
    switch (locale) {
        case 1: return 51949;
        case 2: case 14: case 25: case 43: case 45: return 1251;
        case 3: case 4: case 11: case 16: case 18: case 19: case 20: case 21: return 1250;
        case 10: return 1253;
        case 24: return 1254;
        case 26: return 1256;
        case 27: case 50: return 1255;
        case 28: return 936;
        case 29: case 30: return 950;
        case 34: case 36: case 37: case 38: return 949;
        case 44: return 932;
        case 46: case 47: case 48: return 1257;
        case 49: return 1258;
        // A locale from 1 to 50 without a case of its own, such as 5, gets 1252; anything outside
        // that range, such as 0 or 51, gets 949.
        default: return locale >= 1 && locale <= 50 ? 1252 : 949;
    }
}

// Copies a Java string's UTF-8 bytes into a setting through `store`.
void FromJavaString(JNIEnv* env, jstring text, void (*store)(const char*)) {
    // A null string leaves the setting as it was, unlike a null text handed straight to `store`,
    // which empties it.
    if (!env || !text) return;
    const char* utf = env->GetStringUTFChars(text, nullptr);
    // The JVM returns null when it cannot provide the bytes; there is then nothing to store or
    // release.
    if (!utf) return;
    // `store` has to copy, since the bytes are no longer valid after the release that follows.
    store(utf);
    env->ReleaseStringUTFChars(text, utf);
}

}  // namespace

namespace bmv {

void SetTempPath(const char* text) { CopySetting(g_temp_path, text); }

void SetBookmarkFolder(const char* folder) {
    // The file name is joined directly, with no separator added: "/data/x/" gives
    // "/data/x/keluinfo.dat".
    size_t n = CopySetting(g_bookmark_path, folder);
    if (n == 0) return;
    static const char kFile[] = "keluinfo.dat";
    // CopySetting returns at most 1,023, so this cannot go below zero. A folder of 1,020 bytes
    // leaves room for 3, and the path ends in "kel".
    size_t room = kPathBuffer - 1 - n;
    size_t add = strnlen(kFile, room);
    memcpy(g_bookmark_path + n, kFile, add);
    g_bookmark_path[n + add] = '\0';
}

}  // namespace bmv

extern "C" {

// The pointer is to the live buffer, so a later SetTempPath changes the text a caller still holds.
const char* BGetTempPath(void) { return g_temp_path; }
void impNativeSetTempPath(JNIEnv* env, jstring path) { FromJavaString(env, path, bmv::SetTempPath); }
const char* BGetFontFilePath(void) { return g_font_path; }
// Hands out the buffer itself for writing; what is written there is what BGetFontFilePath returns
// next. The writer has to stay within kPathBuffer bytes, NUL included.
char* impNativeGetFontPathBuffer(void) { return g_font_path; }
const char* BGetBookmarkPath(void) { return g_bookmark_path; }
char* impNativeGetBookmarkPathBuffer(void) { return g_bookmark_path; }
void impNativeSetBookMarkPath(JNIEnv* env, jstring folder) {
    FromJavaString(env, folder, bmv::SetBookmarkFolder);
}
const char* BGetClipboardDirectory(void) { return "/sdcard/.clipboard"; }

int BGetLocale(void) { return g_locale; }

void impNativeSetLocale(int locale) {
    if (locale == g_locale) return;
    g_locale = locale;
    // The name passes through getCodePage's shared buffer, so a locale change also overwrites a
    // name a caller got earlier. Locale 44, for example, becomes 932 and then "cp932".
    CopyBounded(g_converter, sizeof g_converter, getCodePage(CodePageOfLocale(locale)));
}

const char* getCodePage(int code_page) {
    const char* name = "windows-949";
    if (code_page == 0) {
        name = g_converter;
    } else {
        for (const CodePageName& entry : kCodePages)
            if (entry.number == code_page) name = entry.name;
    }
    // Copied even for code page 0, so callers get the shared result buffer and not g_converter.
    CopyBounded(g_code_page_name, sizeof g_code_page_name, name);
    return g_code_page_name;
}

void setOrientation(int orientation) { g_orientation = orientation; }
int getOrientation(void) { return g_orientation; }

// 0x00RRGGBB <-> 0x00BBGGRR; the host's "no colour" values 0 and -1 map onto each other.
int changeBGRColor(int colour) {
    if (colour == 0) return -1;
    uint32_t c = static_cast<uint32_t>(colour);
    // Working unsigned keeps the shifts free of the sign, and the masks drop the top byte:
    // 0x7F000001 becomes 0x00010000.
    return static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// Unlike changeBGRColor, this sets the top byte to 0xFF: 0x00123456 gives 0xFF563412, and 0 gives
// 0xFF000000. Only -1 gives 0.
int changeRGBColor(int colour) {
    if (colour == -1) return 0;
    uint32_t c = static_cast<uint32_t>(colour);
    return static_cast<int>(0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// Only ASCII letters change, whatever the C locale; 0xC4 comes back as it is.
int toLower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Counts UTF-16 units before the terminating 0, so a surrogate pair counts as two; null counts as
// empty.
int u16len(const uint16_t* text) {
    int n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

const char* BGetFontFilePath2(void) { return nullptr; }
const char* BGetFontFilePath3(void) { return nullptr; }
const char* BGetPDFFontFilePath(void) { return nullptr; }
const char* BGetBlankImagePath(void) { return nullptr; }
void* BGetFontDataAddress(void) { return nullptr; }
int BGetFontDataSize(void) { return 0; }
const char* BGetDocPassword(void) { return nullptr; }
void* BGetStackAddress(void) { return nullptr; }
int BUseZeroFileID(void) { return 0; }
void BGetSystemFont(void) {}
void BGet_ImagePlaceHolder_DefaultImage(void) {}
void BGetThreadsEnter(void) {}
void BGetThreadsLeave(void) {}

void BTrace(const char*, ...) {}
void ui_debug(const char*, ...) {}
void event_debug(const char*, ...) {}

}  // extern "C"

// Keeps the pointers and not the text, so the strings have to outlive the object: the destructor
// passes them on again.
EventDebug::EventDebug(const char* file, int line, const char* function, const char* what)
    : file_(file), line_(line), function_(function), what_(what) {
    event_debug("%s(%d) : %s - [ %s ]  Start\n", file_, line_, function_, what_);
}

EventDebug::~EventDebug() {
    event_debug("%s(%d) : %s - [ %s ] End\n", file_, line_, function_, what_);
}
