// A broadcast audio decoder component for the IL core (libqzomxdecoder_musicam and
// libqzomxdecoder_bsac, one source): createComponent fills the entries the core calls,
// which only record their calls. QZOMX_STANDIN_FAIL set to "create" or "tunnel" makes
// that step fail; each load of the library is counted in QZOMX_STANDIN_LOADS_<name>.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#pragma GCC visibility push(default)
#include <OMX_Component.h>
#include <OMX_Core.h>
extern "C" OMX_ERRORTYPE createComponent(OMX_HANDLETYPE handle);
extern "C" const char* QzOmxStandinCalls();
#pragma GCC visibility pop

#ifndef QZOMX_COMPONENT
#error QZOMX_COMPONENT names the component
#endif

namespace {

std::mutex g_lock;
std::string g_calls;

void Record(const std::string& line) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls += line + "\n";
}

bool Failing(const char* step) {
    const char* mode = getenv("QZOMX_STANDIN_FAIL");
    return mode != nullptr && strcmp(mode, step) == 0;
}

// Counted in the environment, which outlives the library. (No std::to_string here: its
// unique static would keep the library from ever being unloaded.)
__attribute__((constructor)) void CountLoad() {
    const char* key = "QZOMX_STANDIN_LOADS_" QZOMX_COMPONENT;
    const char* was = getenv(key);
    char count[16];
    snprintf(count, sizeof count, "%d", (was ? atoi(was) : 0) + 1);
    setenv(key, count, 1);
}

OMX_ERRORTYPE SetCallbacks(OMX_HANDLETYPE, OMX_CALLBACKTYPE* callbacks, OMX_PTR app_data) {
    char line[128];
    snprintf(line, sizeof line, "SetCallbacks(%s, %s)", callbacks ? "callbacks" : "null",
             app_data ? static_cast<const char*>(app_data) : "null");
    Record(line);
    return OMX_ErrorNone;
}

OMX_ERRORTYPE ComponentDeInit(OMX_HANDLETYPE) {
    Record("ComponentDeInit()");
    return OMX_ErrorNone;
}

OMX_ERRORTYPE ComponentTunnelRequest(OMX_HANDLETYPE, OMX_U32 port, OMX_HANDLETYPE peer, OMX_U32 peer_port,
                                     OMX_TUNNELSETUPTYPE* setup) {
    char line[160];
    snprintf(line, sizeof line, "ComponentTunnelRequest(%lu, %s, %lu, flags %lu, supplier %d)",
             static_cast<unsigned long>(port), peer ? "peer" : "null", static_cast<unsigned long>(peer_port),
             setup ? static_cast<unsigned long>(setup->nTunnelFlags) : 0ul, setup ? static_cast<int>(setup->eSupplier) : -1);
    Record(line);
    return Failing("tunnel") ? OMX_ErrorPortsNotCompatible : OMX_ErrorNone;
}

}  // namespace

extern "C" OMX_ERRORTYPE createComponent(OMX_HANDLETYPE handle) {
    Record(std::string("createComponent(") + QZOMX_COMPONENT + ")");
    if (Failing("create")) return OMX_ErrorInsufficientResources;
    auto* c = static_cast<OMX_COMPONENTTYPE*>(handle);
    c->SetCallbacks = SetCallbacks;
    c->ComponentDeInit = ComponentDeInit;
    c->ComponentTunnelRequest = ComponentTunnelRequest;
    return OMX_ErrorNone;
}

extern "C" const char* QzOmxStandinCalls() {
    std::lock_guard<std::mutex> hold(g_lock);
    static std::string copy;
    copy = g_calls;
    return copy.c_str();
}
