// The Exchange ActiveSync engine (libExchangeActiveSync) as the e-mail bridge calls it.
// Ours is a stand-in: it records every call with its arguments and answers with scripted
// records, for the bridge's tests.
#pragma once

#include <jni.h>
#include <stdint.h>

#include "eas_records.h"

// The resolve-recipients results, read by the bridge's converter.
struct EasRRPicture {
    int32_t status;
    char* data;
};
struct EasRRAvailability {
    int32_t status;
    char* mergedFreeBusy;
};
enum { kEasMaxCertificates = 9999 };
struct EasRRCertificates {
    int32_t status;
    int32_t certCount;
    int32_t recipientCount;
    char* certs[kEasMaxCertificates];
    char* miniCert;
};
struct EasRRRecipient {
    int32_t type;
    char* displayName;
    char* emailAddress;
    EasRRAvailability* availability;
    EasRRCertificates* certificates;
    int32_t pictureCount;
    EasRRPicture* pictures[];
};
struct EasRRResult {
    char* to;
    int32_t status;
    int32_t recipientCount;
    EasRRRecipient* recipients[];
};
struct EasRRElements {
    int32_t unused0;
    int32_t count;
    EasRRResult* results[];
};
// The validate-certificate response, freed by ValidateCert_FreeRespData.
struct EasValidateCertResp {
    int32_t validationStatus;
    int32_t count;
    int32_t statuses[];
};

extern "C" {
// The engine's Java VM once started; null before.
extern JavaVM* g_EASJVM;

int JNI_StartEAS(JNIEnv* env, jclass cls);
int JNI_TerminateEAS(JNIEnv* env, int a);
int EAS_ProcessEvent(int event, int b, int c);
int EAS_ProcessNWSigChange(int a);
int EAS_ProcessHttpEvent(int a);
int EAS_ProcessCallEvent(int kind);
int ProcessEASUpdateSettingData(int account, stEASSettingData_t* settings);
int ProcessEASGetSettingData(int account, stEASSettingData_t* settings);
int ProcessEASGetProtocolVersion(int x);
char* EAS_ProcessGetClassCollectionID(int a, int b);
// Frees *text and sets it to null.
void EAS_freemem(char** text);
int ProcessEASResetSyncStatus(int a, int b);
void EAS_LOG_ENABLE(int on);
char* EAS_GetDeviceIdPrefix(JNIEnv* env, jclass cls);
int EASHttpQ_PROGRESS_JAVA_CB(int a, int b, int c, int d);
int EASHttpQ_DATA_JAVA_CB(int a, jbyte* data, uint32_t c, int d);
int EASHttpQ_STOP_JAVA_CB(int a, int b, const char* text, uint32_t c, int d);
int EASHttpQ_DESTROY_JAVA_CB(int a, int b);
int EASHttpQ_enablePkgLog(int a);

// Item operations: the engine builds an item, the bridge appends it to a request list.
int ItemOp_AppendList(EASRequestData** list, void* item, int code);
void* ItemOpAddList_Fetch(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                          uint32_t n, const char* s6, const char* s7, const char* s8);
void* ItemOp_CreateItem_Search(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                               const char* s6, int i1, int i2, int i3, uint32_t n, int i5);
void* ItemOpAddList_Move(int i, int f1, int f2, const char* s);
void* ItemOpAddList_RR(const char* s1, const char* s2, const char* s3, int i1, int i2, int i3);
void* ItemOpAddList_ValidateCert(int v);
void* ItemOpAddList_RemoveIRMProtection(const char* s1, const char* s2);
int ItemOpAddList_EmptyFolder(EASRequestData** list, const char* s, int i);
void ValidateCert_FreeRespData(EasValidateCertResp* response);

// The stand-in's own controls, for tests: the calls so far as lines "name(arg, ...)",
// texts quoted with bytes above 0x7E as \xNN; and the scripted records.
const char* EasStandin_Calls();
void EasStandin_Clear();
// results == 0 gives a count of 0; otherwise two results, the first with a recipient that
// has everything and one that has nothing.
EasRRElements* EasStandin_ResolveRecipients(int results);
EasValidateCertResp* EasStandin_ValidateCertResponse(int count);
int EasStandin_ValidateCertFrees();
int EasStandin_TextFrees();
}
