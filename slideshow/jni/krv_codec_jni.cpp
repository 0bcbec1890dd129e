// The natives of com.draso.krv.KrvCodec: Java arrays to C strings and back, the flat
// interface, and the "[KRV]" debug lines. Titles, paths and keys only reach the log in
// the personal-data form, which release builds compile out.
#include <api/krv_api.h>
#include <content/krv_lib.h>
#include <content/krv_mib.h>
#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <platform/handle_table.h>

#include <android/log.h>
#include <android/log_personal.h>
#include <jni.h>

#include "com_draso_krv_KrvCodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#define TAG "[KRV]"
#define LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, TAG, __VA_ARGS__)
// Lines that carry a path, title or key go through this form, often a native's opening "+" line.
// With it compiled out, such a call still logs its result and its closing "-" line.
#define LOGP(...) ALOG_PERSONAL(TAG, __VA_ARGS__)

namespace {

// An input byte[] as a NUL-terminated copy (cut at its first zero byte). code is 0, or
// -9001 (elements not available) / -9002 (empty) when the native must return at once.
class JavaText {
public:
    // Construction does all the work, so a native checks code() first and returns it before
    // logging or calling anything. A null array is an error unless optional is set; then code()
    // stays 0 and c_str() gives nullptr, which callers read as "not supplied".
    JavaText(JNIEnv* env, jbyteArray array, bool optional = false) {
        if (array == nullptr) {
            code_ = optional ? 0 : KRV_ERR_JAVA_ARRAY;
            return;
        }
        jbyte* elements = env->GetByteArrayElements(array, nullptr);
        if (elements == nullptr) {
            code_ = KRV_ERR_JAVA_ARRAY;
            return;
        }
        jsize length = env->GetArrayLength(array);
        // An empty array is refused even when optional is set, so leaving out an argument means
        // passing null, not a zero-length array. JNI_ABORT releases the elements without copying
        // anything back.
        if (length < 1) {
            env->ReleaseByteArrayElements(array, elements, JNI_ABORT);
            code_ = KRV_ERR_JAVA_EMPTY;
            return;
        }
        const char* bytes = reinterpret_cast<const char*>(elements);
        // Java arrays carry no terminator, so the scan is bounded by the array length. The bytes
        // 'a', 'b', 0, 'c' (length 4) become "ab"; a single zero byte becomes an empty string that
        // still counts as present.
        text_.assign(bytes, strnlen(bytes, static_cast<size_t>(length)));
        env->ReleaseByteArrayElements(array, elements, 0);
        present_ = true;
    }
    int code() const { return code_; }
    // The pointer belongs to this object. Natives pass it on as an intptr_t word, so the JavaText
    // must stay in scope until the KRV_ call returns.
    const char* c_str() const { return present_ ? text_.c_str() : nullptr; }
    // This gives printable text in every state, because passing a null pointer to a %s format is
    // undefined.
    const char* log() const { return present_ ? text_.c_str() : "(null)"; }

private:
    std::string text_;
    int code_ = 0;
    bool present_ = false;
};

// The text is copied into a new array without its terminator. Null text gives a null array and ""
// gives a zero-length one, so Java can tell "no value" from "empty value". If NewByteArray fails,
// the result is null with a Java exception pending.
jbyteArray ToJava(JNIEnv* env, const char* text) {
    if (text == nullptr) return nullptr;
    jsize n = static_cast<jsize>(std::strlen(text));
    jbyteArray array = env->NewByteArray(n);
    if (array != nullptr && n > 0) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(text));
    return array;
}

// Reads a whole file: the bytes, or empty with *code -1001 (cannot open) or -1002.
std::vector<unsigned char> ReadAll(const char* path, int* code) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        *code = KRV_ERR_FILE_OPEN;
        return bytes;
    }
    long size = Util_GetFileSize(f);
    // The upper bound matters because callers narrow the vector's size to int for the decoders.
    // Empty files stop here too, so a zero *code means at least one byte was read.
    if (size < 1 || size > INT32_MAX) {
        std::fclose(f);
        *code = KRV_ERR_FILE_READ;
        return bytes;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // A short read drops the partial data, so a caller never decodes a truncated buffer.
    if (got != bytes.size()) {
        bytes.clear();
        *code = KRV_ERR_FILE_READ;
        return bytes;
    }
    *code = 0;
    return bytes;
}

// Writes bytes to a new file: true when all were written and the file closed cleanly.
bool WriteAll(const char* path, const unsigned char* bytes, int length) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    // A length of zero or less writes nothing and counts as success, leaving an empty file. "wb"
    // has already truncated an existing file at this path by now, even if the write then fails.
    bool ok = length <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts because buffered data may reach the disk only here.
    return std::fclose(f) == 0 && ok;
}

// This table is shared by the effect resource natives: decoding adds an entry, the getters look it
// up and destroying removes it. Its handles are separate from content handles, which go through
// krv::ContentOf.
platform::TypedHandleTable<_ST_KRV_EFFECT_RESOURCE> g_resources;

// Zero and negative handles, including an error code passed back by mistake, never reach the
// table. The pointer is borrowed: the table's entry owns the resource until
// KRVDestroyEffectReosurce removes it.
_ST_KRV_EFFECT_RESOURCE* Resource(int handle) { return handle > 0 ? g_resources.Get(handle) : nullptr; }

// This is the common body of the two effects that need no resource; method only names the call in
// the log. The result is an effect handle when it is 1 or more, otherwise the library's error
// code.
int SetEffect(JNIEnv* env, const char* method, jint content, jint clip, jint start, jint duration, jbyteArray key,
              int kind) {
    JavaText k(env, key);
    if (k.code() != 0) return k.code();
    LOGP("+ %s(%d, %d, %d, %d %s) \n", method, content, clip, start, duration, k.log());
    // The word order is fixed: kind, key pointer, start, duration, resource pointer, and a last
    // word left at 0. The sticker native fills the same layout with kind 4 and a resource path in
    // the fifth word.
    intptr_t e[KRV_EFFECT_WORDS] = {kind, reinterpret_cast<intptr_t>(k.c_str()), start, duration, 0, 0};
    int rc = KRV_SetEffect(content, clip, e);
    if (rc < 1) LOGD("set effect fail : [%d] \n", rc);
    else LOGD("effect handle : [%d] \n", rc);
    LOGD("- %s() \n", method);
    return rc;
}

// Turns three handles into an effect object, or nullptr if one of them does not resolve. Both
// effect getters rely on it, so they share one ownership check.
CKrvEffect* EffectObject(jint content, jint clip, jint effect) {
    CKrvLib* lib = krv::ContentOf(content);
    intptr_t c = krv::ClipOf(content, clip);
    intptr_t e = krv::EffectOf(content, effect);
    if (lib == nullptr || c == 0 || e == 0) return nullptr;
    CKrvClip* owner = reinterpret_cast<CKrvClip*>(c);
    // EffectOf resolves the handle against the content alone, so it can succeed for an effect that
    // sits on a different clip. Walking the clip's own list settles this by comparing addresses,
    // and only a pointer taken from that list is returned.
    for (int i = 0; i < owner->m_Effects.GetSize(); ++i)
        if (reinterpret_cast<intptr_t>(owner->Effect(i)) == e) return owner->Effect(i);
    return nullptr;  // an effect of another clip
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVSetContent(JNIEnv* env, jobject, jbyteArray title, jint width,
                                                                 jint height) {
    JavaText t(env, title);
    if (t.code() != 0) return t.code();
    LOGP("+ KRVCreateContent(%s, %d, %d) \n", t.log(), width, height);
    // A result of 1 or more is the content handle that the other natives take; anything below 1 is
    // an error code. The same split holds for clip, effect and decode results.
    int rc = KRV_SetContent(1, t.c_str(), width, height, nullptr);
    if (rc < 1) LOGD("create content fail : [%d] \n", rc);
    else LOGD("krv handle : [%d] \n", rc);
    LOGD("- KRVCreateContent() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVSetClip(JNIEnv* env, jobject, jint content, jint start,
                                                              jint duration, jbyteArray path) {
    JavaText p(env, path);
    if (p.code() != 0) return p.code();
    LOGP("+ KRVSetClip(%d, %d, %s) \n", start, duration, p.log());
    // The words are start, duration and path pointer, with the remaining two at 0. The path is
    // borrowed from p, which lives until this native returns.
    intptr_t clip[KRV_CLIP_WORDS] = {start, duration, reinterpret_cast<intptr_t>(p.c_str()), 0, 0};
    int rc = KRV_SetClip(content, clip);
    if (rc < 1) LOGD("set clip fail : [%d] \n", rc);
    else LOGD("clip handle : [%d] \n", rc);
    LOGD("- KRVSetClip() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVSetEffectTrans(JNIEnv* env, jobject, jint content, jint clip,
                                                                     jint start, jint duration, jbyteArray key) {
    return SetEffect(env, "KRVSetEffectTrans", content, clip, start, duration, key, 1);
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVSetEffectScreen(JNIEnv* env, jobject, jint content, jint clip,
                                                                      jint start, jint duration, jbyteArray key) {
    return SetEffect(env, "KRVSetEffectScreen", content, clip, start, duration, key, 2);
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVSetEffectSticker(JNIEnv* env, jobject, jint content, jint clip,
                                                                       jint start, jint duration, jbyteArray key,
                                                                       jbyteArray resource) {
    // Key and resource are both required and are checked in that order, so if both are bad the
    // key's code is the one returned.
    JavaText k(env, key);
    if (k.code() != 0) return k.code();
    JavaText r(env, resource);
    if (r.code() != 0) return r.code();
    LOGP("+ KRVSetEffectSticker(%d, %d, %d, %d, %s, %s) \n", content, clip, start, duration, k.log(), r.log());
    intptr_t e[KRV_EFFECT_WORDS] = {4, reinterpret_cast<intptr_t>(k.c_str()), start, duration,
                                    reinterpret_cast<intptr_t>(r.c_str()), 0};
    int rc = KRV_SetEffect(content, clip, e);
    if (rc < 1) LOGD("set effect fail : [%d] \n", rc);
    else LOGD("effect handle : [%d] \n", rc);
    LOGD("- KRVSetEffectSticker() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVEncodeContent(JNIEnv* env, jobject, jint content,
                                                                    jbyteArray path) {
    // The path is optional here: a null array reaches KRV_EncodeContent as a null pointer, while
    // an empty array is still refused.
    JavaText p(env, path, true);
    if (p.code() != 0) return p.code();
    LOGP("+ KRVEncodeContent(%d, %s) \n", content, p.log());
    int rc = KRV_EncodeContent(content, p.c_str());
    // Success is 0 here, unlike the natives that return a handle, where 0 counts as a failure.
    if (rc != 0) LOGD("encode fail : [%d] \n", rc);
    else LOGD("encode success \n");
    LOGD("- KRVEncodeContent() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVDecodeContent(JNIEnv* env, jobject, jbyteArray path) {
    JavaText p(env, path);
    if (p.code() != 0) return p.code();
    LOGP("+ KRVDecodeContent(%s) \n", p.log());
    int rc = 0;
    std::vector<unsigned char> bytes = ReadAll(p.c_str(), &rc);
    // Decoding runs only after a complete read. From here rc changes meaning, from ReadAll's
    // status (0 is good) to a content handle (1 or more is good), so a file that cannot be opened
    // is logged as a decode failure with its own code.
    if (rc == 0) rc = KRV_DecodeContent(bytes.data(), static_cast<int>(bytes.size()));
    if (rc < 1) LOGD("decode content fail : [%d] \n", rc);
    else LOGD("krv handle : [%d] \n", rc);
    LOGD("- KRVDecodeContent() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVDestroyContent(JNIEnv*, jobject, jint content) {
    LOGD("+ KRVDestroyContent(%d) \n", content);
    int rc = KRV_DestroyContent(content);
    if (rc != 0) LOGD("destroy content  fail : [%d] \n", rc);
    else LOGD("destroy content success \n");
    LOGD("- KRVDestroyContent() : [%d] \n", rc);
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVInitPlayer(JNIEnv*, jobject, jint content, jint width,
                                                                 jint height, jint mode) {
    LOGD("+ KRVInitPlayer(%d, %d, %d, %d) \n", content, width, height, mode);
    int rc = KRV_InitPlayer(content, width, height, mode);
    if (rc != 0) LOGD("init player fail : [%d] \n", rc);
    else LOGD("init player success \n");
    LOGD("- KRVInitPlayer() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetFrame(JNIEnv* env, jobject, jint content, jint time,
                                                               jint loop, jbyteArray buffer) {
    if (buffer == nullptr) return KRV_ERR_JAVA_ARRAY;
    // The array must hold the whole frame: a shorter one is refused before anything is written.
    CKrvLib* lib = krv::ContentOf(content);
    // Without a content object, or with a frame size that is not positive, the length test is
    // bypassed and the result of KRV_GetFrame is what Java sees.
    int64_t need = lib != nullptr ? lib->GetFrameSize() : 0;
    // The array is measured before the critical region opens, because other JNI calls are not
    // allowed inside it.
    if (lib != nullptr && need > 0 && env->GetArrayLength(buffer) < need) return KRV_ERR_JAVA_ARRAY;
    // The frame is drawn straight into the application's array: elements taken for
    // writing would be a copy of the array in and the whole frame out again each frame.
    // Drawing calls nothing of the JVM, as a critical region requires.
    void* bytes = env->GetPrimitiveArrayCritical(buffer, nullptr);
    if (bytes == nullptr) return KRV_ERR_JAVA_ARRAY;
    // Nothing is logged between taking and releasing the array, and a new JNI call must not be
    // added there either. The garbage collector may be held up meanwhile, so the region should
    // stay as short as this one call.
    int rc = KRV_GetFrame(content, time, loop, static_cast<unsigned char*>(bytes));
    // Mode 0 commits the pixels if the JVM handed out a copy, and frees that copy. JNI_ABORT could
    // lose the frame.
    env->ReleasePrimitiveArrayCritical(buffer, bytes, 0);
    return rc;
}

// A query native of one int argument: the object behind the handle (lookup), the value
// (expr, or -8000 without an object) and its log line.
#define INT_QUERY(Name, lookup, label, expr)                                                \
    JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_##Name(JNIEnv*, jobject, jint handle) { \
        LOGD("+ " #Name "(%d) \n", handle);                                                 \
        auto* object = lookup(handle);                                                      \
        int value = object == nullptr ? KRV_ERR_HANDLE : (expr);                            \
        LOGD(label "\n", value);                                                            \
        LOGD("- " #Name "() \n");                                                           \
        return value;                                                                       \
    }

// Converts the library's content type into the small numbers Java sees: slideshow 1, background 2,
// and 3 for both loop types. An unknown type gives 0, which stays distinct from the negative code
// for a bad handle.
static int CallerType(int type) {
    return type == KRV_CONTENT_SLIDESHOW ? 1 : type == KRV_CONTENT_BACKGROUND ? 2
           : type == KRV_CONTENT_LOOP || type == KRV_CONTENT_LOOP_OLD ? 3 : 0;
}

INT_QUERY(KRVGetType, krv::ContentOf, "type : [%d] ", CallerType(object->GetType()))
INT_QUERY(KRVGetWidth, krv::ContentOf, "width : [%d] ", object->GetWidth())
INT_QUERY(KRVGetHeight, krv::ContentOf, "height : [%d] ", object->GetHeight())
INT_QUERY(KRVGetRuntime, krv::ContentOf, "runtime : [%d] ", object->GetRunTime())
INT_QUERY(KRVGetClipCount, krv::ContentOf, "clip count : [%d] ", object->GetClipCount())

JNIEXPORT jbyteArray JNICALL Java_com_draso_krv_KrvCodec_KRVGetTitle(JNIEnv* env, jobject, jint content) {
    LOGD("+ KRVGetTitle(%d) \n", content);
    CKrvLib* lib = krv::ContentOf(content);
    // The title pointer is borrowed from the content object; ToJava makes the copy that outlives
    // this call. A bad handle ends as a null array.
    const char* title = lib == nullptr ? nullptr : lib->GetTitle();
    LOGP("title : [%s] : \n", title != nullptr ? title : "");
    LOGD("- KRVGetTitle() \n");
    return ToJava(env, title);
}

JNIEXPORT jbyteArray JNICALL Java_com_draso_krv_KrvCodec_KRVGetContentVersion(JNIEnv* env, jobject, jint content) {
    LOGD("+ KRVGetContentVersion(%d) \n", content);
    CKrvLib* lib = krv::ContentOf(content);
    const char* version = lib == nullptr ? nullptr : lib->GetContentVersion();
    LOGD("content version : [%s] \n", version != nullptr ? version : "");
    LOGD("- KRVGetContentVersion() \n");
    return ToJava(env, version);
}

JNIEXPORT jbyteArray JNICALL Java_com_draso_krv_KrvCodec_KRVGetLibraryVersion(JNIEnv* env, jobject) {
    LOGD("+ KRVGetLibraryVersion() \n");
    LOGD("library version : [%s] \n", KRV_GetLibraryVersion());
    LOGD("- KRVGetLibraryVersion() \n");
    return ToJava(env, KRV_GetLibraryVersion());
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetClipHandle(JNIEnv*, jobject, jint content, jint index) {
    LOGD("+ KRVGetClipHandle(%d, %d) \n", content, index);
    CKrvLib* lib = krv::ContentOf(content);
    // This one code covers each failure below: an unknown content, an index out of range, or a
    // clip that yields no handle.
    int rc = KRV_ERR_MEMORY;
    if (lib != nullptr && index >= 0 && index < lib->GetClipCount()) {
        // Java counts clips from 0 while the library's slots start at 1, and a background content
        // has one more slot in front. Index 0 therefore reads slot 1 normally and slot 2 for a
        // background; with three clips the last index, 2, reads slot 3 or 4.
        int slot = index + 1 + (lib->GetType() == KRV_CONTENT_BACKGROUND ? 1 : 0);
        // GetClipHandle works with the library's own pointer-sized value, and krv::ClipHandle
        // turns it into the int handle that Java can hold and pass back.
        int h = krv::ClipHandle(content, lib->GetClipHandle(slot));
        if (h > 0) rc = h;
    }
    LOGD("clip handle = [%d] \n", rc);
    LOGD("- KRVGetClipHandle() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetClipMimeType(JNIEnv*, jobject, jint content, jint clip) {
    LOGD("+ KRVGetClipMimeType(%d, %d) \n", content, clip);
    CKrvLib* lib = krv::ContentOf(content);
    intptr_t c = krv::ClipOf(content, clip);
    const char* type = lib == nullptr || c == 0 ? nullptr : lib->GetClipMimeType(c);
    int rc = KRV_ERR_MEDIA_TYPE;
    // The comparison is exact and case-sensitive, so "video/MPEG4" matches only in this spelling.
    // A clip without a type, an unknown type and a bad handle all keep the error set above.
    if (type != nullptr && std::strcmp(type, "image/jpeg") == 0) rc = 1;
    else if (type != nullptr && std::strcmp(type, "image/png") == 0) rc = 2;
    else if (type != nullptr && std::strcmp(type, "video/MPEG4") == 0) rc = 3;
    LOGD("mimetype : [%d] \n", rc);
    LOGD("- KRVGetClipMimeType() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetClipMedia(JNIEnv* env, jobject, jint content, jint clip,
                                                                   jbyteArray path) {
    JavaText p(env, path);
    if (p.code() != 0) return p.code();
    LOGP("+ KRVGetClipMedia(%d, %d, %s) \n", content, clip, p.log());
    CKrvLib* lib = krv::ContentOf(content);
    intptr_t c = krv::ClipOf(content, clip);
    // This default stays when the clip handle is unknown or the clip holds no media bytes. The
    // target file is opened only once there is something to write, so in those cases an existing
    // file keeps its contents.
    int rc = KRV_ERR_FILE_READ;
    if (lib == nullptr) rc = KRV_ERR_HANDLE;
    else if (c != 0 && lib->GetClipMedia(c) != nullptr && lib->GetClipMediaLength(c) > 0)
        rc = WriteAll(p.c_str(), lib->GetClipMedia(c), lib->GetClipMediaLength(c)) ? 0 : KRV_ERR_FILE_OPEN;
    LOGD(rc == 0 ? "get clip media success \n" : "get clip media fail \n");
    LOGD("- KRVGetClipMedia() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetEffectCount(JNIEnv*, jobject, jint content, jint clip) {
    LOGD("+ KRVGetEffectCount(%d, %d) \n", content, clip);
    CKrvLib* lib = krv::ContentOf(content);
    intptr_t c = krv::ClipOf(content, clip);
    // A clip without effects gives 0, which is a valid answer, so only negative values are logged
    // as failures.
    int rc = lib == nullptr || c == 0 ? KRV_ERR_HANDLE : lib->GetEffectCount(c);
    if (rc < 0) LOGD("get effect count fail : [%d] \n", rc);
    else LOGD("effect count : [%d] \n", rc);
    LOGD("- KRVGetEffectCount() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetEffectHandle(JNIEnv*, jobject, jint content, jint clip,
                                                                      jint index) {
    LOGD("+ KRVGetEffect(%d, %d, %d) \n", content, clip, index);
    CKrvLib* lib = krv::ContentOf(content);
    intptr_t c = krv::ClipOf(content, clip);
    int rc = KRV_ERR_HANDLE;
    if (lib != nullptr && c != 0) {
        // The result is either a pointer-sized value, when positive, or a status. Only the
        // positive form is exchanged for an int handle; zero or an error code is passed through
        // unchanged, and its small value survives the narrowing.
        intptr_t e = lib->GetEffectHandle(c, index);
        rc = e > 0 ? krv::EffectHandle(content, e) : static_cast<int>(e);
    }
    if (rc <= 0) LOGD("get effect handle fail : [%d] \n", rc);
    else LOGD("get effect handle : [%d] \n", rc);
    LOGD("- KRVGetEffect() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetEffectType(JNIEnv*, jobject, jint content, jint clip,
                                                                    jint effect) {
    LOGD("+ KRVGetEffectType(%d, %d, %d) \n", content, clip, effect);
    CKrvEffect* e = EffectObject(content, clip, effect);
    int type = e == nullptr ? 0 : e->m_nType;
    // Java uses a different numbering from m_nType: 2 stays 2, 3 becomes 1, 4 becomes 3 and 5
    // becomes 4. Other types give 0, and so does an effect that was not found or belongs to
    // another clip.
    int rc = type == 2 ? 2 : type == 3 ? 1 : type == 4 ? 3 : type == 5 ? 4 : 0;
    LOGD("effect type : [%d] \n", rc);
    LOGD("- KRVGetEffectType() \n");
    return rc;
}

JNIEXPORT jbyteArray JNICALL Java_com_draso_krv_KrvCodec_KRVGetEffectName(JNIEnv* env, jobject, jint content,
                                                                          jint clip, jint effect) {
    LOGD("+ KRVGetEffectName(%d, %d, %d) \n", content, clip, effect);
    CKrvEffect* e = EffectObject(content, clip, effect);
    const char* key = e == nullptr ? nullptr : e->m_szKey;
    LOGP("effect name : [%s] : \n", key != nullptr ? key : "");
    LOGD("- KRVGetEffectName() \n");
    return ToJava(env, key);
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetMibCount(JNIEnv*, jobject, jint content) {
    LOGD("+ KRVGetMibCount(%d) \n", content);
    CKrvMib* mib = krv::ContentMib(content);
    // Zero means either that the content has no CKrvMib or that it has one with no entries; Java
    // cannot tell the two apart.
    int count = mib == nullptr ? 0 : mib->GetCount();
    LOGD("MIB \xB0\xB3\xBC\xF6 : [%d] \n", count);
    LOGD("- KRVGetMibCount() \n");
    return count;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetMibRevision(JNIEnv*, jobject, jint content) {
    LOGD("+ KRVGetMibRevision(%d) \n", content);
    CKrvMib* mib = krv::ContentMib(content);
    int revision = mib == nullptr ? 0 : mib->GetRevision();
    LOGD("MIB \xB8\xAE\xBA\xF1\xC0\xFC : [%d] \n", revision);
    LOGD("- KRVGetMibRevision() \n");
    return revision;
}

JNIEXPORT jbyteArray JNICALL Java_com_draso_krv_KrvCodec_KRVGetMibTitle(JNIEnv* env, jobject, jint content) {
    LOGD("+ KRVGetMibTitle(%d) \n", content);
    CKrvMib* mib = krv::ContentMib(content);
    const char* title = mib == nullptr ? nullptr : mib->GetTitle();
    LOGP("title : [%s] : \n", title != nullptr ? title : "");
    LOGD("- KRVGetMibTitle() \n");
    return ToJava(env, title);
}

JNIEXPORT jbyteArray JNICALL Java_com_draso_krv_KrvCodec_KRVGetMibContentName(JNIEnv* env, jobject, jint content,
                                                                              jint index) {
    LOGD("+ KRVGetMibContentName(%d, %d) \n", content, index);
    CKrvMib* mib = krv::ContentMib(content);
    int count = mib == nullptr ? 0 : mib->GetCount();
    char* name = nullptr;
    int length = 0;
    unsigned char* bytes = nullptr;
    jbyteArray result = nullptr;
    // The order of the tests matters: the null check protects the call at the end, and the range
    // check keeps GetContent from seeing a bad index. With three entries, index 3 is already
    // refused. On failure the result stays a null array.
    if (mib == nullptr || index < 0 || index >= count || mib->GetContent(index, &name, &length, &bytes) != 0) {
        LOGD("Invalid Mib indextitle : [%d, %d] : \n", index, count);
    } else {
        LOGP("mib content name : [%s] : \n", name);
        result = ToJava(env, name);
    }
    LOGD("- KRVGetMibContentName() \n");
    return result;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetMibContent(JNIEnv* env, jobject, jint content, jint index,
                                                                    jbyteArray path) {
    JavaText p(env, path);
    if (p.code() != 0) return p.code();
    LOGP("+ KRVGetMibContent(%d, %d, %s) \n", content, index, p.log());
    CKrvMib* mib = krv::ContentMib(content);
    int rc = 0;
    if (mib != nullptr) {
        // GetContent fills all three values together. The native uses only the bytes and the
        // length, and frees none of them.
        char* name = nullptr;
        int length = 0;
        unsigned char* bytes = nullptr;
        if (index < 0 || index >= mib->GetCount() || mib->GetContent(index, &name, &length, &bytes) != 0) {
            LOGD("Invalid Mib indextitle : [%d, %d] : \n", index, mib->GetCount());
            rc = KRV_ERR_JAVA_BUNDLE_INDEX;
        } else if (WriteAll(p.c_str(), bytes, length)) {
            LOGD("get mib content success \n");
        } else {
            LOGD("get mib content fail \n");
            rc = KRV_ERR_FILE_OPEN;
        }
    }
    LOGD("- KRVGetMibContent() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVDecodeEffectReosurce(JNIEnv* env, jobject, jbyteArray path) {
    JavaText p(env, path);
    if (p.code() != 0) return p.code();
    LOGP("+ KRVDecodeEffectReosurce(%s) \n", p.log());
    int rc = 0;
    std::vector<unsigned char> bytes = ReadAll(p.c_str(), &rc);
    if (rc == 0) {
        auto* r = new _ST_KRV_EFFECT_RESOURCE();
        // A file that was read but does not decode gives -1, while a file that could not be read
        // keeps the code from ReadAll.
        if (KRV_DecodeEffectResource(bytes.data(), static_cast<int>(bytes.size()), r) != 0) {
            delete r;
            rc = -1;
        } else {
            // Once Add succeeds the table's entry owns the resource, and the handle is the only
            // way back to it, so Java must pass it to KRVDestroyEffectReosurce. If Add fails,
            // ownership stays here and both the contents and the struct are released.
            rc = g_resources.Add(r);
            if (rc <= 0) {
                KRV_DestroyEffectResource(r);
                delete r;
                rc = KRV_ERR_MEMORY;
            }
        }
    }
    LOGD("- KRVDecodeEffectReosurce() \n");
    return rc;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVDestroyEffectReosurce(JNIEnv*, jobject, jint resource) {
    LOGD("+ KRVDestroyEffectReosurce(%d) \n", resource);
    // Remove takes the entry out and hands the pointer back, so a second call with the same handle
    // finds nothing to free. An unknown handle is not an error: the native returns 0 either way.
    _ST_KRV_EFFECT_RESOURCE* r = resource > 0 ? g_resources.Remove(resource) : nullptr;
    if (r != nullptr) {
        // Two steps are needed: the library call releases what the struct points to, and delete
        // releases the struct itself, which was created with new when decoding.
        KRV_DestroyEffectResource(r);
        delete r;
    }
    LOGD("- KRVDestroyEffectReosurce() \n");
    return 0;
}

// The start point of a resource is the position of the first item on its first canvas. Without a
// canvas or an item this returns nullptr, and the two start point queries then answer -1.
static const _ST_PLAYITEM* FirstItem(const _ST_KRV_EFFECT_RESOURCE* r) {
    if (r->info.canvasCount < 1 || r->info.canvases == nullptr) return nullptr;
    const _ST_KRV_STICKER_CANVAS_INFO& c = r->info.canvases[0];
    return c.itemCount < 1 || c.items == nullptr ? nullptr : &c.items[0];
}

INT_QUERY(KRVGetEffectResourceWidth, Resource, "effect resource width : [%d] : ", object->width)
INT_QUERY(KRVGetEffectResourceHeight, Resource, "effect resource height : [%d] : ", object->height)
INT_QUERY(KRVGetEffectResourceStartPointX, Resource, "effect resource x : [%d] : ",
          FirstItem(object) == nullptr ? -1 : FirstItem(object)->x)
INT_QUERY(KRVGetEffectResourceStartPointY, Resource, "effect resource y : [%d] : ",
          FirstItem(object) == nullptr ? -1 : FirstItem(object)->y)

JNIEXPORT jbyteArray JNICALL Java_com_draso_krv_KrvCodec_KRVGetEffectResourceName(JNIEnv* env, jobject,
                                                                                  jint resource) {
    LOGD("+ KRVGetEffectResourceName(%d) \n", resource);
    _ST_KRV_EFFECT_RESOURCE* r = Resource(resource);
    LOGP("effect resource title : [%s] : \n", r != nullptr ? r->title : "");
    LOGD("- KRVGetEffectResourceName() \n");
    return r == nullptr ? nullptr : ToJava(env, r->title);
}

// A canvas names its picture by an index into the image list, so both the canvas number and the
// stored index are range-checked before use. Both count from 0: with two images, an imageIndex of
// 2 gives nullptr.
static const _ST_KRV_STICKER_IMAGE_INFO* CanvasImage(const _ST_KRV_EFFECT_RESOURCE* r, int canvas) {
    if (canvas < 0 || canvas >= r->info.canvasCount || r->info.canvases == nullptr) return nullptr;
    int index = r->info.canvases[canvas].imageIndex;
    if (index < 0 || index >= r->info.imageCount || r->info.images == nullptr) return nullptr;
    return &r->info.images[index];
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVGetEffectResourceImage(JNIEnv* env, jobject, jint resource,
                                                                            jbyteArray path) {
    JavaText p(env, path);
    if (p.code() != 0) return p.code();
    LOGP("+ KRVGetEffectResourceImage(%d, %s) \n", resource, p.log());
    _ST_KRV_EFFECT_RESOURCE* r = Resource(resource);
    const _ST_KRV_STICKER_IMAGE_INFO* image = r == nullptr ? nullptr : CanvasImage(r, 0);
    if (image == nullptr || image->bytes == nullptr) return -1;
    return WriteAll(p.c_str(), image->bytes, image->length) ? 0 : KRV_ERR_JAVA_ARRAY;
}

JNIEXPORT jint JNICALL Java_com_draso_krv_KrvCodec_KRVCreateEffectResource(JNIEnv* env, jobject, jbyteArray src,
                                                                          jbyteArray out, jbyteArray name, jint dx,
                                                                          jint dy, jbyteArray image) {
    // Only the replacement image may be null, which means "keep the source's own pictures". The
    // loop below returns the first error code in the order src, out, name, image.
    JavaText s(env, src), o(env, out), n(env, name), img(env, image, true);
    for (const JavaText* t : {&s, &o, &n, &img})
        if (t->code() != 0) return t->code();
    LOGP("+ KRVCreateEffectResource(%s, %s, %s, %d, %d, %s) \n", s.log(), o.log(), n.log(), dx, dy, img.log());
    int rc = 0;
    std::vector<unsigned char> bytes = ReadAll(s.c_str(), &rc);
    if (rc != 0) return rc;
    // The struct lives on the stack, so after a successful decode each exit calls
    // KRV_DestroyEffectResource on it but never delete.
    _ST_KRV_EFFECT_RESOURCE source{};
    if (KRV_DecodeEffectResource(bytes.data(), static_cast<int>(bytes.size()), &source) != 0) return -1;
    if (source.type != 4) {
        KRV_DestroyEffectResource(&source);
        return -2;
    }
    if (source.info.imageCount < 1 || source.info.canvasCount < 1) {
        KRV_DestroyEffectResource(&source);
        return -3;
    }
    // The new sticker takes its size from the source and only its name from Java. The builder is
    // an int handle that must reach KRV_StickerDestroy, so from here on errors set rc and leave
    // the loop instead of returning.
    int builder = KRV_StickerCreate(n.c_str(), source.width, source.height);
    if (builder <= 0) {
        KRV_DestroyEffectResource(&source);
        return -4;
    }
    // The source's own images go through private temporary files, removed on every path.
    const char* tmpdir = std::getenv("TMPDIR");
    std::string tmp = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
    // Each source canvas is rebuilt in order, with its items first and then its picture. The rc
    // test ends the loop after a failed image, including on the replacement path, which uses
    // continue rather than break.
    for (int c = 0; c < source.info.canvasCount && rc == 0; ++c) {
        int canvas = KRV_StickerSetCanvas(builder);
        if (canvas <= 0 || KRV_StickerSetCanvasTypeUser(builder, canvas) != 0) {
            rc = -5;
            break;
        }
        const _ST_KRV_STICKER_CANVAS_INFO& info = source.info.canvases[c];
        for (int k = 0; k < info.itemCount; ++k) {
            // The item is copied, so the shift leaves the source untouched. An item at x 40 with
            // dx -15 is stored at 25.
            _ST_PLAYITEM item = info.items[k];
            item.x += dx;
            item.y += dy;
            KRV_StickerSetItem(builder, canvas, &item);
        }
        const _ST_KRV_STICKER_IMAGE_INFO* picture = CanvasImage(&source, c);
        if (picture == nullptr) {
            rc = -6;
            break;
        }
        // The same replacement is set on every canvas, but each keeps the frame count of its own
        // source picture. That is why the picture is looked up first, and why a canvas without one
        // fails with -6 even when a replacement is given.
        if (img.c_str() != nullptr) {
            if (KRV_StickerSetImage(builder, canvas, img.c_str(), picture->frameCount) < 0) rc = -10;
            continue;
        }
        if (picture->mediaType == nullptr) {
            rc = -7;
            break;
        }
        bool png = std::strcmp(picture->mediaType, "image/png") == 0;
        if (!png && std::strcmp(picture->mediaType, "image/jpeg") != 0) {
            rc = -8;
            break;
        }
        std::string path = tmp + (png ? "/krv-sticker-XXXXXX.png" : "/krv-sticker-XXXXXX.jpg");
        // mkstemps creates the file and rewrites the six X characters in place, so it needs the
        // string's own buffer, and path then holds the real name. The 4 is the length of the
        // suffix to keep, ".png" or ".jpg"; a longer extension would need another number.
        int fd = mkstemps(path.data(), 4);
        if (fd < 0) {
            rc = -9;
            break;
        }
        // A partial write counts as a failure, because the count must equal the full picture
        // length.
        bool written = write(fd, picture->bytes, static_cast<size_t>(picture->length)) == picture->length;
        // close comes first so that the descriptor is released even after a failed write. It also
        // happens before the library is given the file by name.
        written = close(fd) == 0 && written;
        if (!written || KRV_StickerSetImage(builder, canvas, path.c_str(), picture->frameCount) < 0) rc = -10;
        // The file is removed whether or not the image was accepted. It is gone before
        // KRV_StickerEncode runs, so the builder must have finished with the path when
        // KRV_StickerSetImage returns.
        unlink(path.c_str());
    }
    // The output is written only if every canvas succeeded; otherwise the first error is kept. The
    // two releases below run in both cases.
    if (rc == 0 && KRV_StickerEncode(builder, o.c_str()) != 0) rc = -11;
    KRV_StickerDestroy(builder);
    KRV_DestroyEffectResource(&source);
    if (rc == 0) LOGD("- KRVCreateEffectResource() \n");
    return rc;
}

}  // extern "C"
