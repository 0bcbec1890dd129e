// The ActiveSync engine stand-in: every call is recorded with its arguments; the answers
// are fixed values and records built here, so the bridge's conversions can be checked.
#include "ExchangeActiveSync.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) JavaVM* g_EASJVM = nullptr;
}

namespace {

// Guards g_calls, g_items and both counters. Record and Item lock it themselves and it is not
// recursive, so neither may be called while it is held.
std::mutex g_lock;
std::string g_calls;
std::vector<void*> g_items;   // items built, kept until the log is cleared
// EasStandin_Clear leaves these running, so a test that shares the process with others should
// compare values before and after.
int g_cert_frees = 0, g_text_frees = 0;

// A null pointer becomes the bare word null, while the text "null" keeps its quotes, so the log
// tells them apart. Quotes and backslashes are escaped too: a"b is logged as "a\x22b", which keeps
// the closing quote unambiguous.
std::string Quote(const char* s) {
    if (s == nullptr) return "null";
    std::string out = "\"";
    // Read as unsigned so that a byte such as 0xC3 prints as c3 and isn't sign-extended to a
    // negative int.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        if (*p >= 0x20 && *p <= 0x7E && *p != '\\' && *p != '"') {
            out += static_cast<char>(*p);
        } else {
            // Backslash, x, two digits and the terminator.
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", *p);
            out += hex;
        }
    }
    return out + "\"";
}

// Records "name(...)"; %s arguments come already quoted.
void Record(const char* format, ...) {
    // A longer entry is cut to 2047 characters, and the newline is added afterwards, so even a cut
    // entry ends its line.
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls += line;
    g_calls += '\n';
}

// The item is a heap string naming its kind, which lets ItemOp_AppendList print it. g_items owns
// it: callers must not free it, and the pointer dies at EasStandin_Clear.
void* Item(const std::string& what) {
    char* item = strdup(what.c_str());
    std::lock_guard<std::mutex> hold(g_lock);
    g_items.push_back(item);
    return item;
}

char* Text(const char* s) { return s ? strdup(s) : nullptr; }

}  // namespace

EXPORT int JNI_StartEAS(JNIEnv* env, jclass) {
    Record("JNI_StartEAS()");
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    // Stored atomically because the bridge may read this exported global from another thread;
    // JNI_TerminateEAS sets it back to null the same way.
    __atomic_store_n(&g_EASJVM, vm, __ATOMIC_SEQ_CST);
    return 0;
}

EXPORT int JNI_TerminateEAS(JNIEnv*, int a) {
    Record("JNI_TerminateEAS(%d)", a);
    __atomic_store_n(&g_EASJVM, static_cast<JavaVM*>(nullptr), __ATOMIC_SEQ_CST);
    return 0;
}

EXPORT int EAS_ProcessEvent(int event, int b, int c) {
    Record("EAS_ProcessEvent(%d, %d, %d)", event, b, c);
    return 0;
}
EXPORT int EAS_ProcessNWSigChange(int a) {
    Record("EAS_ProcessNWSigChange(%d)", a);
    return 0;
}
EXPORT int EAS_ProcessHttpEvent(int a) {
    Record("EAS_ProcessHttpEvent(%d)", a);
    return 0;
}
EXPORT int EAS_ProcessCallEvent(int kind) {
    Record("EAS_ProcessCallEvent(%d)", kind);
    return 0;
}

// Reads two fields of s for the log, so s must not be null; nothing is kept for
// ProcessEASGetSettingData, whose answers are fixed.
EXPORT int ProcessEASUpdateSettingData(int account, stEASSettingData_t* s) {
    Record("ProcessEASUpdateSettingData(%d, push %d, attach %d)", account, s->bAutoPush, s->nMaxAttachSize);
    return 0;
}

EXPORT int ProcessEASGetSettingData(int account, stEASSettingData_t* s) {
    Record("ProcessEASGetSettingData(%d)", account);
    s->bAutoPush = 1;
    // 5 << 20 is 5242880, that is 5 MiB.
    s->nMaxAttachSize = 5 << 20;
    s->bConversationMode = 1;
    return 0;
}

EXPORT int ProcessEASGetProtocolVersion(int x) {
    Record("ProcessEASGetProtocolVersion(%d)", x);
    // The argument shows in the answer: 1 gives 141.
    return 140 + x;
}

// A negative a plays the engine without an answer and gives null. Otherwise the caller owns a heap
// string, to be released through EAS_freemem: 3 and 7 give "collection 3:7".
EXPORT char* EAS_ProcessGetClassCollectionID(int a, int b) {
    Record("EAS_ProcessGetClassCollectionID(%d, %d)", a, b);
    if (a < 0) return nullptr;
    char text[64];
    snprintf(text, sizeof text, "collection %d:%d", a, b);
    return strdup(text);
}

EXPORT void EAS_freemem(char** text) {
    if (text == nullptr || *text == nullptr) return;
    free(*text);
    *text = nullptr;
    // Reached only when a text was really freed. Since the caller's pointer is now null, a second
    // call with it returns early and isn't counted.
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_text_frees;
}

EXPORT int ProcessEASResetSyncStatus(int a, int b) {
    Record("ProcessEASResetSyncStatus(%d, %d)", a, b);
    return a + b;
}

EXPORT void EAS_LOG_ENABLE(int on) { Record("EAS_LOG_ENABLE(%d)", on); }

EXPORT char* EAS_GetDeviceIdPrefix(JNIEnv*, jclass) {
    Record("EAS_GetDeviceIdPrefix()");
    // A heap copy, not the literal, so the caller can release it like the other texts.
    return strdup("SEC");
}

EXPORT int EASHttpQ_PROGRESS_JAVA_CB(int a, int b, int c, int d) {
    Record("EASHttpQ_PROGRESS_JAVA_CB(%d, %d, %d, %d)", a, b, c, d);
    return 0;
}

// Logs the bytes as they arrived, then changes the first one, so a test can check both directions
// of the copy. With bytes 01 02 and c of 2, the log shows 0102, the buffer becomes 02 02 and the
// result is 2.
EXPORT int EASHttpQ_DATA_JAVA_CB(int a, jbyte* data, uint32_t c, int d) {
    std::string bytes;
    // At most 16 bytes are dumped, while the full c is still logged; a null buffer gives an empty
    // dump.
    for (uint32_t i = 0; data && i < c && i < 16; ++i) {
        char hex[4];
        snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(data[i]));
        bytes += hex;
    }
    // The engine may write into the buffer: the bridge copies it back to Java.
    if (data && c > 0) data[0] = static_cast<jbyte>(data[0] + 1);
    Record("EASHttpQ_DATA_JAVA_CB(%d, %s, %u, %d)", a, bytes.c_str(), c, d);
    return static_cast<int>(c);
}

EXPORT int EASHttpQ_STOP_JAVA_CB(int a, int b, const char* text, uint32_t c, int d) {
    // The temporary string from Quote lives until the end of this full expression, so its c_str()
    // stays valid during the call.
    Record("EASHttpQ_STOP_JAVA_CB(%d, %d, %s, %u, %d)", a, b, Quote(text).c_str(), c, d);
    return 0;
}
EXPORT int EASHttpQ_DESTROY_JAVA_CB(int a, int b) {
    Record("EASHttpQ_DESTROY_JAVA_CB(%d, %d)", a, b);
    return 0;
}
EXPORT int EASHttpQ_enablePkgLog(int a) {
    Record("EASHttpQ_enablePkgLog(%d)", a);
    return 0;
}

// Leaves the list untouched. item is printed as text, so it must be null or come from one of the
// item builders here.
EXPORT int ItemOp_AppendList(EASRequestData** list, void* item, int code) {
    Record("ItemOp_AppendList(%s, %s, %d)", list && *list ? "list" : "null", item ? static_cast<char*>(item) : "null",
           code);
    return 0;
}

EXPORT void* ItemOpAddList_Fetch(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                                 uint32_t n, const char* s6, const char* s7, const char* s8) {
    Record("ItemOpAddList_Fetch(%s, %s, %s, %s, %s, %u, %s, %s, %s)", Quote(s1).c_str(), Quote(s2).c_str(),
           Quote(s3).c_str(), Quote(s4).c_str(), Quote(s5).c_str(), n, Quote(s6).c_str(), Quote(s7).c_str(),
           Quote(s8).c_str());
    return Item("fetch");
}

EXPORT void* ItemOp_CreateItem_Search(const char* s1, const char* s2, const char* s3, const char* s4,
                                      const char* s5, const char* s6, int i1, int i2, int i3, uint32_t n, int i5) {
    Record("ItemOp_CreateItem_Search(%s, %s, %s, %s, %s, %s, %d, %d, %d, %u, %d)", Quote(s1).c_str(),
           Quote(s2).c_str(), Quote(s3).c_str(), Quote(s4).c_str(), Quote(s5).c_str(), Quote(s6).c_str(), i1, i2, i3,
           n, i5);
    return Item("search");
}

EXPORT void* ItemOpAddList_Move(int i, int f1, int f2, const char* s) {
    Record("ItemOpAddList_Move(%d, %d, %d, %s)", i, f1, f2, Quote(s).c_str());
    return Item("move");
}

EXPORT void* ItemOpAddList_RR(const char* s1, const char* s2, const char* s3, int i1, int i2, int i3) {
    Record("ItemOpAddList_RR(%s, %s, %s, %d, %d, %d)", Quote(s1).c_str(), Quote(s2).c_str(), Quote(s3).c_str(), i1,
           i2, i3);
    return Item("rr");
}

EXPORT void* ItemOpAddList_ValidateCert(int v) {
    Record("ItemOpAddList_ValidateCert(%d)", v);
    // A negative value stands for an engine that could not build the item.
    return v < 0 ? nullptr : Item("cert");
}

EXPORT void* ItemOpAddList_RemoveIRMProtection(const char* s1, const char* s2) {
    Record("ItemOpAddList_RemoveIRMProtection(%s, %s)", Quote(s1).c_str(), Quote(s2).c_str());
    return Item("irm");
}

EXPORT int ItemOpAddList_EmptyFolder(EASRequestData** list, const char* s, int i) {
    Record("ItemOpAddList_EmptyFolder(%s, %s, %d)", list && *list ? "list" : "null", Quote(s).c_str(), i);
    return 0;
}

EXPORT void ValidateCert_FreeRespData(EasValidateCertResp* response) {
    // The response is one block, its statuses included, so a single free releases it. A null
    // response is counted as well.
    free(response);
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_cert_frees;
}

// Returns a snapshot, so calls recorded later don't disturb the text. The pointer holds until the
// next EasStandin_Calls, which overwrites the same static string.
EXPORT const char* EasStandin_Calls() {
    std::lock_guard<std::mutex> hold(g_lock);
    static std::string copy;
    copy = g_calls;
    return copy.c_str();
}

// Also frees the items built so far, so it must not run while a test still uses one.
EXPORT void EasStandin_Clear() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.clear();
    for (void* item : g_items) free(item);
    g_items.clear();
}

// Any non-zero results gives the same two entries. Each record is allocated with room for its
// trailing pointer array, and calloc leaves unset counts at 0 and unset pointers null.
EXPORT EasRRElements* EasStandin_ResolveRecipients(int results) {
    auto* e = static_cast<EasRRElements*>(calloc(1, sizeof(EasRRElements) + 2 * sizeof(EasRRResult*)));
    if (results == 0) return e;
    e->count = 2;
    for (int r = 0; r < 2; ++r) {
        // The first result has two recipients; the second has none, to exercise an empty list.
        int people = r == 0 ? 2 : 0;
        auto* res = static_cast<EasRRResult*>(calloc(1, sizeof(EasRRResult) + people * sizeof(EasRRRecipient*)));
        res->to = Text(r == 0 ? "kim@example.org" : "nobody@example.org");
        res->status = r == 0 ? 1 : 2;
        res->recipientCount = people;
        for (int p = 0; p < people; ++p) {
            int pictures = p == 0 ? 2 : 0;
            auto* who = static_cast<EasRRRecipient*>(
                calloc(1, sizeof(EasRRRecipient) + pictures * sizeof(EasRRPicture*)));
            who->type = p + 1;
            who->displayName = Text(p == 0 ? "Kim Minji" : "Lee");
            who->emailAddress = Text(p == 0 ? "kim@example.org" : "lee@example.org");
            who->pictureCount = pictures;
            for (int k = 0; k < pictures; ++k) {
                who->pictures[k] = static_cast<EasRRPicture*>(calloc(1, sizeof(EasRRPicture)));
                who->pictures[k]->status = 1 + k;
                who->pictures[k]->data = Text(k == 0 ? "aGVsbG8=" : "d29ybGQ=");
            }
            // Only the first recipient gets these records; the second keeps null pointers and a
            // picture count of 0.
            if (p == 0) {
                who->availability = static_cast<EasRRAvailability*>(calloc(1, sizeof(EasRRAvailability)));
                who->availability->status = 1;
                who->availability->mergedFreeBusy = Text("0022");
                // Large for its content: certs is a fixed array of 9999 pointers, of which two are
                // set and certCount says so.
                who->certificates = static_cast<EasRRCertificates*>(calloc(1, sizeof(EasRRCertificates)));
                who->certificates->status = 1;
                who->certificates->certCount = 2;
                who->certificates->recipientCount = 1;
                who->certificates->certs[0] = Text("MIIB1");
                who->certificates->certs[1] = Text("MIIB2");
                who->certificates->miniCert = Text("MINI");
            }
            res->recipients[p] = who;
        }
        e->results[r] = res;
    }
    return e;
}

// Statuses count up from 10, so a count of 3 gives 10, 11, 12 and a swapped or dropped entry is
// visible. count must not be negative. Release the block with ValidateCert_FreeRespData.
EXPORT EasValidateCertResp* EasStandin_ValidateCertResponse(int count) {
    auto* r = static_cast<EasValidateCertResp*>(calloc(1, sizeof(EasValidateCertResp) + count * sizeof(int32_t)));
    r->validationStatus = 7;
    r->count = count;
    for (int i = 0; i < count; ++i) r->statuses[i] = 10 + i;
    return r;
}

EXPORT int EasStandin_ValidateCertFrees() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_cert_frees;
}

EXPORT int EasStandin_TextFrees() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_text_frees;
}
