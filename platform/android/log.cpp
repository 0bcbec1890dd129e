// The log stand-in: formats a line, filters it by priority and writes it to standard
// error, handing it to the test capture hook as well.
#include <android/log.h>
#include <android/log_capture.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Android drops what lies past its payload limit; so do we.
constexpr size_t kMaxText = 4068;

// Guards the filter and the hook, and is held while a line is written and captured. It is not
// recursive, so a hook must not call back into these log functions.
std::mutex g_lock;
std::once_flag g_env_once;
int g_min_priority = ANDROID_LOG_INFO;
android_log_capture_fn g_capture = nullptr;
void* g_capture_user = nullptr;

// Only the first letter counts, in either case, so "warn" gives W. A number must lie in 2..8: "3"
// gives debug, while "42" falls back to info.
int ParseLevel(const char* value) {
    if (value == nullptr || *value == '\0') return ANDROID_LOG_INFO;
    if (std::isdigit(static_cast<unsigned char>(value[0]))) {
        int n = std::atoi(value);
        return (n >= ANDROID_LOG_VERBOSE && n <= ANDROID_LOG_SILENT) ? n : ANDROID_LOG_INFO;
    }
    switch (std::toupper(static_cast<unsigned char>(value[0]))) {
        case 'V': return ANDROID_LOG_VERBOSE;
        case 'D': return ANDROID_LOG_DEBUG;
        case 'I': return ANDROID_LOG_INFO;
        case 'W': return ANDROID_LOG_WARN;
        case 'E': return ANDROID_LOG_ERROR;
        case 'F': return ANDROID_LOG_FATAL;
        case 'S': return ANDROID_LOG_SILENT;
        default: return ANDROID_LOG_INFO;
    }
}

void ReadEnvOnce() {
    std::call_once(g_env_once, [] { g_min_priority = ParseLevel(std::getenv("ANDROID_LOG_LEVEL")); });
}

char PriorityLetter(int prio) {
    switch (prio) {
        case ANDROID_LOG_VERBOSE: return 'V';
        case ANDROID_LOG_DEBUG: return 'D';
        case ANDROID_LOG_INFO: return 'I';
        case ANDROID_LOG_WARN: return 'W';
        case ANDROID_LOG_ERROR: return 'E';
        case ANDROID_LOG_FATAL: return 'F';
        default: return 'I';  // unknown and default priorities log as info
    }
}

// Silent is a filter level, not a priority for a line, so 8 becomes info just as 0, 1 and 99 do.
// The highest priority left is fatal (7), which is why a silent filter drops everything.
int EffectivePriority(int prio) {
    return (prio <= ANDROID_LOG_DEFAULT || prio > ANDROID_LOG_FATAL) ? ANDROID_LOG_INFO : prio;
}

}  // namespace

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
    ReadEnvOnce();
    prio = EffectivePriority(prio);
    if (tag == nullptr) tag = "";
    if (text == nullptr) text = "(null)";
    // Bounds the scan as well as the output, so at most 4068 bytes of text are read.
    size_t len = strnlen(text, kMaxText);

    std::lock_guard<std::mutex> hold(g_lock);
    if (prio < g_min_priority) return 0;
    std::string line(text, len);
    std::fprintf(stderr, "%c/%s: %s\n", PriorityLetter(prio), tag, line.c_str());
    if (g_capture != nullptr) g_capture(prio, tag, line.c_str(), g_capture_user);
    // Empty text reports 1, which keeps 0 for lines that were filtered out.
    return static_cast<int>(len) > 0 ? static_cast<int>(len) : 1;
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
    // One byte more than the limit leaves room for the terminator, so longer output is cut to
    // exactly 4068 bytes.
    char text[kMaxText + 1];
    if (fmt == nullptr) fmt = "(null)";
    // A formatting error still logs a line, with empty text.
    if (std::vsnprintf(text, sizeof text, fmt, ap) < 0) text[0] = '\0';
    return __android_log_write(prio, tag, text);
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return n;
}

extern "C" void android_log_set_capture(android_log_capture_fn fn, void* user) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_capture = fn;
    g_capture_user = user;
}

extern "C" int android_log_min_priority(void) {
    ReadEnvOnce();
    std::lock_guard<std::mutex> hold(g_lock);
    return g_min_priority;
}

extern "C" void android_log_set_min_priority(int prio) {
    // The environment is read first, so that a later first read cannot overwrite the value set
    // here.
    ReadEnvOnce();
    std::lock_guard<std::mutex> hold(g_lock);
    g_min_priority = prio;
}
