// ICU at run time: loadUCNVlib finds ICU's common library and its versioned converter
// functions, the ucnv_..._4_2 wrappers call them, and the code-page conversions of the
// porting layer go through the wrappers. Fed by the JNI load and unload hooks and by
// engine text code; feeds dlopen and the converter names of getCodePage.
#include "bmvinterface2/bmv_port.h"

#include <platform/device_path.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

using OpenFn = UConverter* (*)(const char*, int*);
using ToUCharsFn = int (*)(UConverter*, uint16_t*, int, const char*, int, int*);
using FromUCharsFn = int (*)(UConverter*, char*, int, const uint16_t*, int, int*);
using CloseFn = void (*)(UConverter*);
using CleanupFn = void (*)();

struct IcuLibrary {
    void* handle = nullptr;
    OpenFn open = nullptr;
    ToUCharsFn to_uchars = nullptr;
    FromUCharsFn from_uchars = nullptr;
    CloseFn close = nullptr;
    CleanupFn cleanup = nullptr;   // frees ICU's caches before the library goes away
};

IcuLibrary g_icu;

// The device's library and its suffixes first; then this machine's (Debian 12's ICU 72),
// each replaceable from the environment.
const char* DebianLibrary() {
    const char* name = getenv("IMAGEPDF_ICU_LIBRARY");
    return name && *name ? name : "libicuuc.so.72";
}

const char* DebianSuffix() {
    const char* suffix = getenv("IMAGEPDF_ICU_SUFFIX");
    return suffix ? suffix : "_72";
}

void* Symbol(void* handle, const char* base, const char* suffix) {
    std::string name = std::string(base) + suffix;
    return dlsym(handle, name.c_str());
}

// The suffix search on one library: the first suffix that has ucnv_open decides; a
// missing companion function then fails the library without trying further suffixes.
bool ResolveConverters(void* handle, IcuLibrary* out) {
    const char* suffixes[] = {"_44", "_4_2", "_3_8", "_46", DebianSuffix()};
    for (const char* suffix : suffixes) {
        void* open = Symbol(handle, "ucnv_open", suffix);
        if (!open) continue;
        out->open = reinterpret_cast<OpenFn>(open);
        out->to_uchars = reinterpret_cast<ToUCharsFn>(Symbol(handle, "ucnv_toUChars", suffix));
        out->from_uchars =
            reinterpret_cast<FromUCharsFn>(Symbol(handle, "ucnv_fromUChars", suffix));
        out->close = reinterpret_cast<CloseFn>(Symbol(handle, "ucnv_close", suffix));
        out->cleanup = reinterpret_cast<CleanupFn>(Symbol(handle, "u_cleanup", suffix));
        return out->to_uchars && out->from_uchars && out->close;
    }
    return false;
}

bool Succeeded(int status) { return status <= 0; }   // ICU: warnings are negative

}  // namespace

extern "C" {

int loadUCNVlib(void) {
    if (g_icu.handle) return 1;
    std::string device = platform::MapDevicePath("/system/lib/libicuuc.so");
    const char* libraries[] = {device.c_str(), DebianLibrary()};
    for (const char* library : libraries) {
        void* handle = dlopen(library, RTLD_LAZY);
        if (!handle) {
            BTrace("loadUCNVlib: %s not loaded\n", library);
            continue;
        }
        IcuLibrary found;
        found.handle = handle;
        if (ResolveConverters(handle, &found)) {
            g_icu = found;
            return 1;
        }
        dlclose(handle);
    }
    return 0;
}

void unloadUCNVlib(void) {
    if (g_icu.cleanup) g_icu.cleanup();
    if (g_icu.handle) dlclose(g_icu.handle);
    g_icu = IcuLibrary();
}

UConverter* ucnv_open_4_2(const char* name, int* status) {
    return g_icu.open ? g_icu.open(name, status) : nullptr;
}

int ucnv_toUChars_4_2(UConverter* converter, uint16_t* destination, int capacity,
                      const char* source, int length, int* status) {
    return g_icu.to_uchars
               ? g_icu.to_uchars(converter, destination, capacity, source, length, status)
               : 0;
}

int ucnv_fromUChars_4_2(UConverter* converter, char* destination, int capacity,
                        const uint16_t* source, int length, int* status) {
    return g_icu.from_uchars
               ? g_icu.from_uchars(converter, destination, capacity, source, length, status)
               : 0;
}

void ucnv_close_4_2(UConverter* converter) {
    if (g_icu.close && converter) g_icu.close(converter);
}

// The output length is counted within the output buffer only: ICU leaves a buffer that it
// filled exactly without a NUL.
int BWideCharToMultiByte(int code_page, const uint16_t* text, int units, char* output,
                         int capacity) {
    if (!output || capacity <= 0) return 0;
    output[0] = '\0';
    if (!text) return 0;
    int status = 0;
    UConverter* converter = ucnv_open_4_2(getCodePage(code_page), &status);
    if (!converter || !Succeeded(status)) return 0;
    ucnv_fromUChars_4_2(converter, output, capacity, text, units, &status);
    ucnv_close_4_2(converter);
    if (!Succeeded(status)) {
        output[0] = '\0';
        return 0;
    }
    return static_cast<int>(strnlen(output, static_cast<size_t>(capacity)));
}

int BMultiByteToWideChar(int code_page, const char* bytes, int length, uint16_t* output,
                         int capacity) {
    if (!output || capacity <= 0) return 0;
    output[0] = 0;
    if (!bytes) return 0;
    int status = 0;
    UConverter* converter = ucnv_open_4_2(getCodePage(code_page), &status);
    if (!converter || !Succeeded(status)) return 0;
    ucnv_toUChars_4_2(converter, output, capacity, bytes, length, &status);
    ucnv_close_4_2(converter);
    if (!Succeeded(status)) {
        output[0] = 0;
        return 0;
    }
    int n = 0;
    while (n < capacity && output[n]) ++n;
    return n;
}

}  // extern "C"
