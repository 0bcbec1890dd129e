// The two result converters: the engine's resolve-recipients records as a Java object
// graph, and a validate-certificate response as its Java object (the response is freed).
#include "com_qze_email_jni_eas_EmailEASJNI.h"
#include "eas_frame.h"
#include "eas_record_access.h"

#include <ExchangeActiveSync.h>

#include <string>

namespace {

// Builds Java objects from two kinds of native engine records, reached through handles passed as
// jlong. The recipient converter looks up its Java classes first, then works from the top object
// down through results and recipients to pictures, certificates and availability. Each helper
// returns a new local reference, which its caller stores in the parent and then deletes. When a
// result, recipient or certificate object cannot be made, every level drops what it holds and
// returns null, while a failed picture or availability is just left out. The certificate converter
// copies a flat record and then frees it.
constexpr const char* kTop = "com/qze/email/jni/eas/stEASResolveRecipientElements_t";
// The dollar sign is how JNI names a nested class: FindClass wants the binary name with slashes,
// not the dotted source form.
constexpr const char* kResult = "com/qze/email/jni/eas/stEASResolveRecipientElements_t$ResolveResult";
constexpr const char* kRecipient = "com/qze/email/jni/eas/stEASResolveRecipientElements_t$Recipient";
constexpr const char* kPicture = "com/qze/email/jni/eas/stEASResolveRecipientElements_t$Picture";
constexpr const char* kCertificate = "com/qze/email/jni/eas/stEASResolveRecipientElements_t$Certificate";
constexpr const char* kAvailability = "com/qze/email/jni/eas/stEASResolveRecipientElements_t$Availability";

// One Java enum type in the two spellings JNI asks for: the plain name for FindClass and the
// "L...;" descriptor for GetFieldID. Both must name the same class, or the field that should hold
// the value is not found.
struct Enum {
    const char* cls;
    const char* signature;
};
constexpr Enum kResponseStatus{"com/qze/email/data/enResponseStatus_t", "Lcom/qze/email/data/enResponseStatus_t;"};
constexpr Enum kRecipientType{"com/qze/email/data/enRecipientType", "Lcom/qze/email/data/enRecipientType;"};
constexpr Enum kPicturesStatus{"com/qze/email/data/enPicturesStatus_t", "Lcom/qze/email/data/enPicturesStatus_t;"};
constexpr Enum kCertificatesStatus{"com/qze/email/data/enCertificatesStatus_t",
                                   "Lcom/qze/email/data/enCertificatesStatus_t;"};
constexpr Enum kAvailabilityStatus{"com/qze/email/data/enAvailabilityStatus_t",
                                   "Lcom/qze/email/data/enAvailabilityStatus_t;"};

// Turns "a/B" into the field descriptor "La/B;". Callers insert "[" at the front for an array
// field, which gives "[La/B;".
std::string Signature(const char* cls) { return std::string("L") + cls + ";"; }

// One Java class for a converter run: made objects are instances made without their
// constructors, as the engine's own Java side expects.
class JavaClass {
public:
    // A class that is not found leaves cls_ null; get() then returns null and Make() gives null
    // without touching JNI.
    JavaClass(JNIEnv* env, const char* name) : env_(env), cls_(env->FindClass(name)) {}
    ~JavaClass() {
        if (cls_) env_->DeleteLocalRef(cls_);
    }
    // A copy would delete the same local reference a second time.
    JavaClass(const JavaClass&) = delete;
    JavaClass& operator=(const JavaClass&) = delete;
    jclass get() const { return cls_; }
    // AllocObject runs neither constructors nor field initialisers, so a field that no setter
    // fills stays 0 or null.
    jobject Make() const { return cls_ ? env_->AllocObject(cls_) : nullptr; }

private:
    JNIEnv* env_;
    jclass cls_;
};

// Looks up the classes once per conversion, so the helpers need no lookup for each element. These
// are local references: keep an instance inside the native call and thread that made it, not in a
// static.
struct Classes {
    explicit Classes(JNIEnv* env)
        : top(env, kTop), result(env, kResult), recipient(env, kRecipient), picture(env, kPicture),
          certificate(env, kCertificate), availability(env, kAvailability), string(env, "java/lang/String") {}
    // Must be true before the helpers run, since they pass these classes to NewObjectArray and
    // GetFieldID, which do not accept null.
    bool ok() const {
        return top.get() && result.get() && recipient.get() && picture.get() && certificate.get() &&
               availability.get() && string.get();
    }
    JavaClass top, result, recipient, picture, certificate, availability, string;
};

// Stores nothing when the class has no field of exactly this name and descriptor. The caller still
// owns its reference to value.
void SetObject(JNIEnv* env, jobject object, jclass cls, const char* field, const std::string& signature,
               jobject value) {
    jfieldID id = env->GetFieldID(cls, field, signature.c_str());
    if (id != nullptr) env->SetObjectField(object, id, value);
}

// Each element's local reference is dropped as soon as it is stored.
void StoreElement(JNIEnv* env, jobjectArray array, int i, jobject element) {
    env->SetObjectArrayElement(array, i, element);
    // The array now keeps the element alive. Without this, a long list would pile up local
    // references until the native returned and could fill the VM's table.
    env->DeleteLocalRef(element);
}

// Returns null only when the object or its text array cannot be made; the caller then gives up the
// whole recipient.
jobject Certificates(JNIEnv* env, const Classes& c, const EasRRCertificates* native) {
    jobject o = c.certificate.Make();
    if (o == nullptr) return nullptr;
    jclass cls = c.certificate.get();
    Set_JAVA_Object_Enum_field(o, "status", native->status, env, cls, kCertificatesStatus.cls,
                               kCertificatesStatus.signature);
    // The count comes from the engine: never read past the record's slots.
    int count = native->certCount < 0 ? 0 : native->certCount > kEasMaxCertificates ? kEasMaxCertificates
                                                                                     : native->certCount;
    // The field keeps the engine's own number while the list uses the clamped one: a certCount of
    // -1 is stored as -1, and certList stays null.
    Set_JAVA_Object_Int_field(o, "certCount", native->certCount, env, cls);
    Set_JAVA_Object_Int_field(o, "recipientCount", native->recipientCount, env, cls);
    Set_JAVA_Object_String_field(o, "miniCert", native->miniCert, env, cls);
    if (count > 0) {
        jobjectArray texts = env->NewObjectArray(count, c.string.get(), nullptr);
        if (texts == nullptr) {
            env->DeleteLocalRef(o);
            return nullptr;
        }
        // An empty slot leaves a null at the same index, so positions in certList match the native
        // record.
        for (int i = 0; i < count; ++i)
            if (native->certs[i] != nullptr) StoreElement(env, texts, i, env->NewStringUTF(native->certs[i]));
        SetObject(env, o, cls, "certList", "[Ljava/lang/String;", texts);
        env->DeleteLocalRef(texts);
    }
    return o;
}

// Builds one recipient. Parts the record lacks stay null in the Java object; a failed picture
// array or certificate object fails the recipient, with its half-built object released first.
jobject Recipient(JNIEnv* env, const Classes& c, const EasRRRecipient* native) {
    jobject o = c.recipient.Make();
    if (o == nullptr) return nullptr;
    jclass cls = c.recipient.get();
    Set_JAVA_Object_Enum_field(o, "type", native->type, env, cls, kRecipientType.cls, kRecipientType.signature);
    Set_JAVA_Object_String_field(o, "displayName", native->displayName, env, cls);
    Set_JAVA_Object_String_field(o, "emailAddress", native->emailAddress, env, cls);
    Set_JAVA_Object_Int_field(o, "pictureCount", native->pictureCount, env, cls);
    // With no pictures the field stays null rather than becoming an empty array, unlike
    // recipientList in Result.
    if (native->pictureCount > 0) {
        jobjectArray pictures = env->NewObjectArray(native->pictureCount, c.picture.get(), nullptr);
        if (pictures == nullptr) {
            env->DeleteLocalRef(o);
            return nullptr;
        }
        for (int i = 0; i < native->pictureCount; ++i) {
            const EasRRPicture* p = native->pictures[i];
            jobject picture = p ? c.picture.Make() : nullptr;
            // A null slot or an object that cannot be made leaves a null element, and the loop
            // goes on with the next picture.
            if (picture == nullptr) continue;
            Set_JAVA_Object_Enum_field(picture, "status", p->status, env, c.picture.get(), kPicturesStatus.cls,
                                       kPicturesStatus.signature);
            Set_JAVA_Object_String_field(picture, "data", p->data, env, c.picture.get());
            StoreElement(env, pictures, i, picture);
        }
        SetObject(env, o, cls, "pictureList", Signature(kPicture).insert(0, "["), pictures);
        env->DeleteLocalRef(pictures);
    }
    // A missing certificate record is normal and leaves the field null; only a record that is
    // present but cannot be converted is an error.
    if (native->certificates != nullptr) {
        jobject cert = Certificates(env, c, native->certificates);
        if (cert == nullptr) {
            env->DeleteLocalRef(o);
            return nullptr;
        }
        SetObject(env, o, cls, "certificate", Signature(kCertificate), cert);
        env->DeleteLocalRef(cert);
    }
    if (native->availability != nullptr) {
        // Failure here is tolerated: the recipient is still returned, with its availability field
        // null.
        jobject a = c.availability.Make();
        if (a != nullptr) {
            Set_JAVA_Object_Enum_field(a, "status", native->availability->status, env, c.availability.get(),
                                       kAvailabilityStatus.cls, kAvailabilityStatus.signature);
            Set_JAVA_Object_String_field(a, "mergedFreeBusy", native->availability->mergedFreeBusy, env,
                                         c.availability.get());
            SetObject(env, o, cls, "availability", Signature(kAvailability), a);
            env->DeleteLocalRef(a);
        }
    }
    return o;
}

jobject Result(JNIEnv* env, const Classes& c, const EasRRResult* native) {
    jobject o = c.result.Make();
    if (o == nullptr) return nullptr;
    jclass cls = c.result.get();
    Set_JAVA_Object_String_field(o, "to", native->to, env, cls);
    Set_JAVA_Object_Enum_field(o, "status", native->status, env, cls, kResponseStatus.cls, kResponseStatus.signature);
    Set_JAVA_Object_Int_field(o, "recipientCount", native->recipientCount, env, cls);
    // A negative count becomes 0 because NewObjectArray rejects negative lengths. With 0 the Java
    // side gets an empty recipientList, not null, while recipientCount keeps the native number.
    int m = native->recipientCount < 0 ? 0 : native->recipientCount;
    jobjectArray list = env->NewObjectArray(m, c.recipient.get(), nullptr);
    if (list == nullptr) {
        env->DeleteLocalRef(o);
        return nullptr;
    }
    for (int i = 0; i < m; ++i) {
        if (native->recipients[i] == nullptr) continue;
        jobject r = Recipient(env, c, native->recipients[i]);
        // One failed recipient fails the whole result. Elements already stored are held only by
        // the list, so dropping the list lets them be collected.
        if (r == nullptr) {
            env->DeleteLocalRef(list);
            env->DeleteLocalRef(o);
            return nullptr;
        }
        StoreElement(env, list, i, r);
    }
    SetObject(env, o, cls, "recipientList", Signature(kRecipient).insert(0, "["), list);
    env->DeleteLocalRef(list);
    return o;
}

}  // namespace

// In JNI naming "_1" stands for an underscore, so the Java method ends in "_t"; the spelling here
// must match its Java declaration or the VM cannot bind it. The native record is only read and
// stays with its owner. A null record or a count below 1 gives null before any class is looked up.
extern "C" JNIEXPORT jobject JNICALL
Java_com_qze_email_jni_eas_EmailEASJNI_getEASResolceRcipientElements_1t(JNIEnv* env, jclass, jlong handle) {
    const auto* native = EasRecord<EasRRElements>(handle);
    if (native == nullptr || native->count < 1) return nullptr;
    Classes c(env);
    if (!c.ok()) return nullptr;
    jobject top = c.top.Make();
    // The array is tried only when the top object exists, so one null test covers both failures;
    // the top object is released if only the array failed.
    jobjectArray results = top ? env->NewObjectArray(native->count, c.result.get(), nullptr) : nullptr;
    if (results == nullptr) {
        if (top) env->DeleteLocalRef(top);
        return nullptr;
    }
    for (int i = 0; i < native->count; ++i) {
        if (native->results[i] == nullptr) continue;
        jobject r = Result(env, c, native->results[i]);
        if (r == nullptr) {
            env->DeleteLocalRef(results);
            env->DeleteLocalRef(top);
            return nullptr;
        }
        StoreElement(env, results, i, r);
    }
    SetObject(env, top, c.top.get(), "resultList", Signature(kResult).insert(0, "["), results);
    env->DeleteLocalRef(results);
    // Counts the native slots, including those left null in resultList.
    Set_JAVA_Object_Int_field(top, "count", native->count, env, c.top.get());
    return top;
}

// Consumes the record: unless it is null it is freed on every path, so the handle must not be used
// again after this call.
extern "C" JNIEXPORT jobject JNICALL
Java_com_qze_email_jni_eas_EmailEASJNI_getEASValidateCertRespElements(JNIEnv* env, jclass, jlong handle) {
    auto* native = EasRecord<EasValidateCertResp>(handle);
    if (native == nullptr) return nullptr;
    JavaClass cls(env, "com/qze/email/data/EASValidateCertRespElements");
    jobject o = cls.Make();
    if (o != nullptr) {
        Set_JAVA_Object_Int_field(o, "mValidationStatus", native->validationStatus, env, cls.get());
        Set_JAVA_Object_Int_field(o, "mTotStatus", native->count, env, cls.get());
        // A negative count gives an empty array, while mTotStatus above keeps the number as the
        // engine gave it.
        Set_Java_IntArray_field(o, "mCertStatus", native->statuses, native->count < 0 ? 0 : native->count, env,
                                cls.get());
    }
    // Has to follow the setters, which read the record. It stands outside the condition so that
    // the record is freed even when no Java object could be made.
    ValidateCert_FreeRespData(native);
    return o;
}
