// The OpenMAX IL core of the broadcast audio decoders: two components, each in its own
// library, loaded on first use and unloaded by OMX_Deinit. Names match without regard
// to case.
#include <android/log.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// The core's entry points are its exported face.
#pragma GCC visibility push(default)
#include <OMX_Component.h>
#include <OMX_Core.h>
extern "C" OMX_HANDLETYPE createOMXComponent(void* library, const char* creator);
#pragma GCC visibility pop

namespace {

constexpr const char* kTag = "QZOMXCore";

struct ComponentRow {
    const char* name;
    const char* role;
    const char* library;
    void* handle;   // the loaded library, until OMX_Deinit
};

// The row order is the index order of OMX_ComponentNameEnum. Rows must stay at fixed addresses,
// because each handle from OMX_GetHandle keeps a pointer to its row.
ComponentRow g_components[] = {
    {"OMX.qzcomponent.decoder.musicam", "audio_decoder.musicam", "libqzomxdecoder_musicam.so", nullptr},
    {"OMX.qzcomponent.decoder.bsac", "audio_decoder.bsac", "libqzomxdecoder_bsac.so", nullptr},
};
constexpr OMX_U32 kComponentCount = sizeof g_components / sizeof g_components[0];

using Creator = OMX_ERRORTYPE (*)(OMX_HANDLETYPE);

// The handle as the 1.1.2 headers lay it out: the fields the core fills must be there (the
// older 32-bit build announced 88 bytes, which is not this structure's size here).
static_assert(offsetof(OMX_COMPONENTTYPE, nSize) == 0, "nSize leads the handle");
static_assert(sizeof(OMX_COMPONENTTYPE) >= 88, "the handle holds at least the 32-bit layout's words");

// The memory is zeroed, so a function pointer the component leaves unset reads as null. Release,
// OMX_GetHandle and OMX_SetupTunnel rely on that when they test a pointer before calling it. Size
// and version are filled in before the component's creator sees the handle.
OMX_COMPONENTTYPE* NewHandle() {
    auto* h = static_cast<OMX_COMPONENTTYPE*>(calloc(1, sizeof(OMX_COMPONENTTYPE)));
    if (h == nullptr) return nullptr;
    h->nSize = sizeof(OMX_COMPONENTTYPE);
    h->nVersion.s.nVersionMajor = 1;
    h->nVersion.s.nVersionMinor = 1;
    h->nVersion.s.nRevision = 2;
    h->nVersion.s.nStep = 0;
    return h;
}

ComponentRow* Find(const char* name) {
    if (name == nullptr) return nullptr;
    for (ComponentRow& row : g_components)
        if (strcasecmp(row.name, name) == 0) return &row;
    return nullptr;
}

// Every handle the core made and has not freed. OMX_Deinit frees those still live while
// their libraries are loaded, and a handle the core does not know is never freed.
std::mutex g_liveLock;
std::vector<OMX_COMPONENTTYPE*> g_live;

void Track(OMX_COMPONENTTYPE* h) {
    std::lock_guard<std::mutex> l(g_liveLock);
    g_live.push_back(h);
}

// Compares addresses only and never reads through h, so an unknown or already freed pointer can be
// passed. True hands the caller the duty to free the handle.
bool Untrack(OMX_COMPONENTTYPE* h) {
    std::lock_guard<std::mutex> l(g_liveLock);
    auto it = std::find(g_live.begin(), g_live.end(), h);
    if (it == g_live.end()) return false;
    g_live.erase(it);
    return true;
}

// The component's own teardown runs first, since it works on the structure that is freed next. The
// memory goes even when that teardown reports an error, which is passed on. Callers must have
// taken the handle off g_live beforehand.
OMX_ERRORTYPE Release(OMX_COMPONENTTYPE* h) {
    OMX_ERRORTYPE e = h->ComponentDeInit ? h->ComponentDeInit(h) : OMX_ErrorNone;
    free(h);
    return e;
}

bool SameRole(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

// dlerror gives null when there is nothing to report; the empty string keeps the %s in the log
// calls valid.
const char* LoaderError() {
    const char* e = dlerror();
    return e ? e : "";
}

}  // namespace

extern "C" OMX_ERRORTYPE OMX_Init() { return OMX_ErrorNone; }

// The order matters: ComponentDeInit is code inside the component library, so every live handle is
// released before any library is closed.
extern "C" OMX_ERRORTYPE OMX_Deinit() {
    std::vector<OMX_COMPONENTTYPE*> live;
    {
        // Swapping the list out under the lock lets the releases run without holding it. From here
        // on OMX_FreeHandle no longer finds these handles and refuses them.
        std::lock_guard<std::mutex> l(g_liveLock);
        live.swap(g_live);
    }
    for (OMX_COMPONENTTYPE* h : live) {
        __android_log_print(ANDROID_LOG_WARN, kTag, "Deinit frees a live component handle");
        Release(h);
    }
    for (ComponentRow& row : g_components) {
        if (row.handle == nullptr) continue;
        dlclose(row.handle);
        // The null makes the next OMX_GetHandle load the library again.
        row.handle = nullptr;
    }
    return OMX_ErrorNone;
}

extern "C" OMX_ERRORTYPE OMX_ComponentNameEnum(OMX_STRING name, OMX_U32 length, OMX_U32 index) {
    if (index >= kComponentCount) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Not found component #%lu", static_cast<unsigned long>(index));
        return OMX_ErrorNoMore;
    }
    // At most length bytes with the terminating zero; nothing for a length of 0.
    if (name != nullptr && length > 0) {
        size_t n = strlen(g_components[index].name);
        // With length 5, "OMX.qz..." is cut to four characters and the zero lands in name[4]. The
        // test for length > 0 keeps length - 1 from wrapping.
        if (n > length - 1) n = length - 1;
        memcpy(name, g_components[index].name, n);
        name[n] = '\0';
    }
    return OMX_ErrorNone;
}

// Makes a component from a library the caller has loaded and must keep loaded until the handle is
// freed. Unlike OMX_GetHandle it sets no callbacks and no pApplicationPrivate, and each failure
// comes back as null. The handle is tracked, so OMX_FreeHandle accepts it and OMX_Deinit frees it
// if it is still live.
extern "C" OMX_HANDLETYPE createOMXComponent(void* library, const char* creator) {
    if (library == nullptr || creator == nullptr) return nullptr;
    auto create = reinterpret_cast<Creator>(dlsym(library, creator));
    if (create == nullptr) return nullptr;
    OMX_COMPONENTTYPE* h = NewHandle();
    if (h == nullptr) return nullptr;
    if (create(h) != OMX_ErrorNone) {
        free(h);
        return nullptr;
    }
    Track(h);
    return h;
}

// Finds the row, loads its library if needed, lets the library's createComponent fill a fresh
// handle, then attaches the callbacks. *out is cleared first, so the caller sees null after any
// later failure.
extern "C" OMX_ERRORTYPE OMX_GetHandle(OMX_HANDLETYPE* out, OMX_STRING name, OMX_PTR app_data,
                                       OMX_CALLBACKTYPE* callbacks) {
    if (out == nullptr) return OMX_ErrorBadParameter;
    *out = nullptr;
    ComponentRow* row = Find(name);
    if (row == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Not found component %s", name ? name : "(null)");
        return OMX_ErrorComponentNotFound;
    }
    // Later handles of the same component reuse the stored library. It stays loaded even if a step
    // below fails, until OMX_Deinit closes it.
    if (row->handle == nullptr) {
        row->handle = dlopen(row->library, RTLD_LAZY);
        if (row->handle == nullptr) {
            __android_log_print(ANDROID_LOG_ERROR, kTag, "Not found component shared library %s (error : %s)",
                                row->library, LoaderError());
            return OMX_ErrorComponentNotFound;
        }
    }
    auto create = reinterpret_cast<Creator>(dlsym(row->handle, "createComponent"));
    if (create == nullptr) return OMX_ErrorInvalidComponent;
    OMX_COMPONENTTYPE* h = NewHandle();
    if (h == nullptr) return OMX_ErrorInsufficientResources;
    OMX_ERRORTYPE e = create(h);
    if (e != OMX_ErrorNone) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "%s component initialization fail in shared library %s (error : %s)",
                            row->name, row->library, LoaderError());
        // A handle whose creation failed was never tracked, so it is freed here directly, without
        // ComponentDeInit.
        free(h);
        return e;
    }
    // This has to follow create, which is what fills in SetCallbacks.
    if (h->SetCallbacks != nullptr) h->SetCallbacks(h, callbacks, app_data);
    h->pApplicationPrivate = row;
    Track(h);
    *out = h;
    return OMX_ErrorNone;
}

// The handle is looked up before anything in it is read, so a second free of the same handle gets
// OMX_ErrorBadParameter.
extern "C" OMX_ERRORTYPE OMX_FreeHandle(OMX_HANDLETYPE handle) {
    auto* h = static_cast<OMX_COMPONENTTYPE*>(handle);
    if (h == nullptr) return OMX_ErrorBadParameter;
    if (!Untrack(h)) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "FreeHandle of a handle the core does not hold");
        return OMX_ErrorBadParameter;
    }
    return Release(h);
}

extern "C" OMX_ERRORTYPE OMX_SetupTunnel(OMX_HANDLETYPE output, OMX_U32 output_port, OMX_HANDLETYPE input,
                                         OMX_U32 input_port) {
    // Both sides get the same setup structure, output first, so the input side sees whatever the
    // output side wrote into it.
    OMX_TUNNELSETUPTYPE setup{0, OMX_BufferSupplyUnspecified};
    auto* out = static_cast<OMX_COMPONENTTYPE*>(output);
    auto* in = static_cast<OMX_COMPONENTTYPE*>(input);
    if (out != nullptr && out->ComponentTunnelRequest != nullptr) {
        OMX_ERRORTYPE e = out->ComponentTunnelRequest(out, output_port, input, input_port, &setup);
        if (e != OMX_ErrorNone) {
            __android_log_print(ANDROID_LOG_ERROR, kTag, "SetupTunnel Error : 0x%X", static_cast<unsigned>(e));
            return e;
        }
    }
    if (in != nullptr && in->ComponentTunnelRequest != nullptr) {
        OMX_ERRORTYPE e = in->ComponentTunnelRequest(in, input_port, output, output_port, &setup);
        if (e != OMX_ErrorNone) {
            __android_log_print(ANDROID_LOG_ERROR, kTag, "SetupTunnel Error : 0x%X", static_cast<unsigned>(e));
            return e;
        }
    }
    return OMX_ErrorNone;
}

extern "C" OMX_ERRORTYPE OMX_GetContentPipe(OMX_HANDLETYPE*, OMX_STRING) { return OMX_ErrorNotImplemented; }

// On entry *count is the room in names, on return the number of matches written. With a null names
// the entry value is ignored and all matches are counted. Each entry must have room for the full
// component name and its zero. An unknown role gives a count of 0 and no error.
extern "C" OMX_ERRORTYPE OMX_GetComponentsOfRole(OMX_STRING role, OMX_U32* count, OMX_U8** names) {
    if (count == nullptr) return OMX_ErrorBadParameter;
    OMX_U32 written = 0;
    for (const ComponentRow& row : g_components) {
        if (!SameRole(row.role, role)) continue;
        if (names != nullptr) {
            if (written >= *count) break;
            strcpy(reinterpret_cast<char*>(names[written]), row.name);
        }
        ++written;
    }
    *count = written;
    return OMX_ErrorNone;
}

// Counts as OMX_GetComponentsOfRole does: a null roles only counts, otherwise *count limits what
// is written. Each row has one role, so the result is 0 or 1, and an unknown or null name gives 0
// without an error.
extern "C" OMX_ERRORTYPE OMX_GetRolesOfComponent(OMX_STRING name, OMX_U32* count, OMX_U8** roles) {
    if (count == nullptr) return OMX_ErrorBadParameter;
    OMX_U32 counted = 0;
    for (const ComponentRow& row : g_components) {
        if (name == nullptr || strcasecmp(row.name, name) != 0) continue;
        if (roles != nullptr && counted >= *count) break;
        if (roles != nullptr) strcpy(reinterpret_cast<char*>(roles[counted]), row.role);
        ++counted;
    }
    *count = counted;
    return OMX_ErrorNone;
}
