// The service, event and HTTP-queue natives, the item-operation builders and the
// rights-management setters: each converts its arguments, calls the engine once and
// releases what it converted.
#include "com_qze_email_jni_eas_EmailEASJNI.h"
#include "eas_frame.h"
#include "eas_record_access.h"

#include <ExchangeActiveSync.h>

#include <cstdlib>
#include <cstring>

#define NATIVE(type, name) extern "C" JNIEXPORT type JNICALL Java_com_qze_email_jni_eas_EmailEASJNI_##name

namespace {

bool EngineStarted() { return __atomic_load_n(&g_EASJVM, __ATOMIC_SEQ_CST) != nullptr; }

jstring TakeEngineText(JNIEnv* env, char* text) {
    jstring s = EasJavaString(env, text);
    EAS_freemem(&text);
    return s;
}

EASRequestData* List(jlong handle) { return EasRecord<EASRequestData>(handle); }

uint32_t Low32(jlong v) { return static_cast<uint32_t>(v); }

}  // namespace

NATIVE(void, requestEASService)(JNIEnv* env, jclass cls, jint a, jint kind, jint x5, jint, jint x7) {
    switch (kind) {
    case 1: JNI_StartEAS(env, cls); break;
    case 2: JNI_TerminateEAS(env, a); break;
    case 3: EAS_ProcessEvent(x5, x7, 0x84); break;
    case 4: EAS_ProcessNWSigChange(x5); break;
    case 5: EAS_ProcessHttpEvent(x5); break;
    case 6:
    case 7: EAS_ProcessCallEvent(kind); break;
    case 8:
        if (x5 != 0) EAS_ProcessEvent(0x23, x7, x5);
        break;
    default: break;
    }
}

NATIVE(void, set_1EASSettingData)(JNIEnv*, jclass, jint account, jlong settings) {
    if (settings == 0) {
        EAS_LOG("set_EASSettingData", "jarg2 is null.\n");
        return;
    }
    if (!EngineStarted()) {
        EAS_LOG("set_EASSettingData", "[eas_wrap] JVM null EAS is not initialized.  set_EASSettingData Fail\n");
        return;
    }
    ProcessEASUpdateSettingData(account, EasRecord<stEASSettingData_t>(settings));
}

NATIVE(jlong, get_1EASSettingData)(JNIEnv*, jclass, jint account) {
    if (!EngineStarted()) {
        EAS_LOG("get_EASSettingData", "[eas_wrap] JVM null EAS is not initialized.  get_EASSettingData Fail\n");
        return 0;
    }
    jlong handle = EasNewRecord(sizeof(stEASSettingData_t));
    if (handle != 0) ProcessEASGetSettingData(account, EasRecord<stEASSettingData_t>(handle));
    return handle;
}

NATIVE(jint, getEASProtocolVersion)(JNIEnv*, jclass, jint x) {
    if (!EngineStarted()) {
        EAS_LOG("getEASProtocolVersion", "[eas_wrap] JVM null EAS is not initialized.  getEASProtocolVersion Fail\n");
        return -1;
    }
    return ProcessEASGetProtocolVersion(x);
}

NATIVE(jstring, getClassCollectionID)(JNIEnv* env, jclass, jint a, jint b) {
    if (!EngineStarted()) {
        EAS_LOG("getClassCollectionID", "[eas_wrap] JVM null EAS is not initialized.  getClassCollectionID Fail\n");
        return nullptr;
    }
    return TakeEngineText(env, EAS_ProcessGetClassCollectionID(a, b));
}

NATIVE(jint, ProcessEASResetSyncStatus)(JNIEnv*, jclass, jint a, jint b) { return ProcessEASResetSyncStatus(a, b); }

NATIVE(void, LoggingEnableEAS)(JNIEnv*, jclass, jboolean on) { EAS_LOG_ENABLE(on ? 1 : 0); }

NATIVE(jstring, getDeviceIdPrefix)(JNIEnv* env, jclass cls) { return TakeEngineText(env, EAS_GetDeviceIdPrefix(env, cls)); }

NATIVE(jint, progressCB)(JNIEnv*, jclass, jint, jint a, jint b, jint c, jint d) {
    return EASHttpQ_PROGRESS_JAVA_CB(a, b, c, d);
}

NATIVE(jint, dataCB)(JNIEnv* env, jclass, jint, jint a, jbyteArray data, jlong c, jint d) {
    jbyte* elements = data ? env->GetByteArrayElements(data, nullptr) : nullptr;
    int result = EASHttpQ_DATA_JAVA_CB(a, elements, Low32(c), d);
    if (elements) env->ReleaseByteArrayElements(data, elements, 0);
    return result;
}

NATIVE(jint, stopCB)(JNIEnv* env, jclass, jobject lock, jint a, jint b, jstring text, jlong c, jint d) {
    if (lock == nullptr || env->MonitorEnter(lock) != JNI_OK) return -1;
    int result = -1;
    {
        EasText t(env, text);
        if (!t.failed()) result = EASHttpQ_STOP_JAVA_CB(a, b, t.get(), Low32(c), d);
    }
    env->MonitorExit(lock);
    return result;
}

NATIVE(jint, destroyCB)(JNIEnv*, jclass, jint, jint a, jint b) { return EASHttpQ_DESTROY_JAVA_CB(a, b); }

NATIVE(jint, enablePkgLog)(JNIEnv*, jclass, jint, jint a) { return EASHttpQ_enablePkgLog(a); }

// ---- item operations ----

NATIVE(void, EASRequestData_1fetchData)(JNIEnv* env, jclass, jlong list, jstring s1, jstring s2, jstring s3,
                                         jstring s4, jstring s5, jlong n, jstring s6, jstring s7, jstring s8) {
    EasText t1(env, s1), t2(env, s2), t3(env, s3), t4(env, s4), t5(env, s5), t6(env, s6), t7(env, s7), t8(env, s8);
    EASRequestData* head = List(list);
    ItemOp_AppendList(&head, ItemOpAddList_Fetch(t1.get(), t2.get(), t3.get(), t4.get(), t5.get(), Low32(n), t6.get(),
                                                 t7.get(), t8.get()),
                      1);
}

NATIVE(void, EASRequestData_1severSearchValues_1set)(JNIEnv* env, jclass, jlong list, jstring s1, jstring s2,
                                                      jstring s3, jstring s4, jstring s5, jstring s6, jint i1,
                                                      jint i2, jint i3, jlong n, jint i5) {
    EasText t1(env, s1), t2(env, s2), t3(env, s3), t4(env, s4), t5(env, s5, EasText::kTrueUtf8), t6(env, s6);
    EASRequestData* head = List(list);
    ItemOp_AppendList(&head, ItemOp_CreateItem_Search(t1.get(), t2.get(), t3.get(), t4.get(), t5.get(), t6.get(), i1,
                                                      i2, i3, Low32(n), i5),
                      3);
}

NATIVE(void, EASRequestData_1moveData)(JNIEnv* env, jclass, jlong list, jint i, jboolean f1, jboolean f2, jstring s) {
    EasText t(env, s);
    EASRequestData* head = List(list);
    ItemOp_AppendList(&head, ItemOpAddList_Move(i, f1 ? 1 : 0, f2 ? 1 : 0, t.get()), 4);
}

NATIVE(void, EASResolveRecipientRequestData_1Values_1set)(JNIEnv* env, jclass, jlong list, jstring s1, jstring s2,
                                                           jstring s3, jint i1, jint i2, jint i3) {
    EasText t1(env, s1), t2(env, s2), t3(env, s3);
    EASRequestData* head = List(list);
    ItemOp_AppendList(&head, ItemOpAddList_RR(t1.get(), t2.get(), t3.get(), i1, i2, i3), 5);
}

NATIVE(void, EASValidateCertRequestData_1Values_1set)(JNIEnv*, jclass, jlong list, jint v) {
    if (v == 0) return;
    void* item = ItemOpAddList_ValidateCert(v);
    EASRequestData* head = List(list);
    if (item != nullptr) ItemOp_AppendList(&head, item, 6);
}

NATIVE(void, EASRequestData_1removeIRMProtection_1set)(JNIEnv* env, jclass, jlong list, jstring s1, jstring s2) {
    EasText t1(env, s1), t2(env, s2);
    EASRequestData* head = List(list);
    ItemOp_AppendList(&head, ItemOpAddList_RemoveIRMProtection(t1.get(), t2.get()), 7);
}

NATIVE(void, EASRequestData_1emptyFolderContent)(JNIEnv* env, jclass, jlong list, jstring s, jint i) {
    EASRequestData* head = List(list);
    if (s == nullptr) {
        if (head != nullptr) head->unused0 = 0;
        return;
    }
    EasText t(env, s);
    ItemOpAddList_EmptyFolder(&head, t.get(), i);
}

// ---- rights management ----

NATIVE(void, stEASRequestData_1t_1uiIrmTemplateID_1set)(JNIEnv* env, jclass, jlong record, jstring text) {
    if (EasNullHandle(record, "stEASRequestData_t_uiIrmTemplateID_set")) return;
    stEASRequestData_t* r = EasRecord<stEASRequestData_t>(record);
    EasSetText(env, &r->pcIrmTemplateID, text, EasText::kModifiedUtf8, "stEASRequestData_t_uiIrmTemplateID_set",
               nullptr);
    if (text != nullptr && r->pcIrmTemplateID != nullptr)
        r->ulIrmTemplateIDLen = static_cast<uint32_t>(strlen(r->pcIrmTemplateID));
}

NATIVE(void, EASRequestData_1RightManagementTemplateSettings_1set)(JNIEnv*, jclass, jlong record, jboolean flag) {
    if (EasNullHandle(record, "EASRequestData_RightManagementTemplateSettings_set")) return;
    EasRecord<stEASRequestData_t>(record)->bRightManagementTemplateSettings = flag ? 1 : 0;
}
