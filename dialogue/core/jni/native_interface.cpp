// The natives of com.qze.nlp.engine.NativeInterface. Each copies its arguments into fixed
// buffers, calls one dialogue-manager operation and hands back its code or a field of the
// output record. Lists are staged here entry by entry until their setter hands the whole
// list over; an index outside a list's array is ignored by the natives that store and
// reads as null or 0 in the getters.
#include "jni_strings.h"

#include <com_qze_nlp_engine_NativeInterface.h>

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_state_text.h>
#include <dialogue/dialog_steps.h>
#include <dialogue/dialog_system_action.h>
#include <dialogue/dialog_turn.h>
#include <dialogue/ne_filter.h>
#include <dialogue/rep_annot.h>

#include <cstring>

#define NATIVE(type, name) extern "C" JNIEXPORT type JNICALL Java_com_qze_nlp_engine_NativeInterface_##name

namespace {

enum {
    kTextLimit = DM_TEXT_SIZE - 1,      // an ordinary text argument
    kUserDataLimit = 500000 - 1,        // nativeUserDataStringLoad
    kStateTextLimit = DM_STATE_TEXT_SIZE - 1,
    kNameLimit = DM_NAME_SIZE - 1,      // select and search names
    kNeTextLimit = DM_NE_TEXT_SIZE - 1, // select texts and annotations
};

// The areas live for the whole process, one engine per process; every native holds the
// engine lock, so a getter on one thread never sees a turn of another half done.
SpeechInput g_speech;
DialogOutput g_output;
SearchResult g_search;
NeItem g_select[DM_SELECT_MAX];
int32_t g_select_count;
int32_t g_questions[DM_QUESTION_MAX];
int32_t g_question_count;
char g_user_data[kUserDataLimit + 1];
char g_state_text[DM_STATE_TEXT_SIZE];

struct Text {
    char buf[kTextLimit + 1];
    Text(JNIEnv* env, jbyteArray array) { BytesIn(env, array, buf, kTextLimit); }
};

bool InRange(jint i, int size) { return i >= 0 && i < size; }

const NeItem* NeAt(jint i) {
    return InRange(i, DM_Bounded_Count(g_output.ne_count, DM_NE_MAX)) ? &g_output.ne[i] : nullptr;
}
const NeItem* SelectAt(jint i) {
    return InRange(i, DM_Bounded_Count(g_output.select_count, DM_SELECT_MAX)) ? &g_output.select[i] : nullptr;
}

template <size_t N>
jstring Out(JNIEnv* env, const char (&field)[N]) {
    return static_cast<jstring>(FieldOut(env, field, N));
}

// A text of an entity or list entry, null for an entry outside the list.
template <size_t N>
jstring ItemOut(JNIEnv* env, const NeItem* item, char (NeItem::*field)[N]) {
    return item ? Out(env, item->*field) : nullptr;
}
jint ItemAttr(const NeItem* item) { return item ? item->attr : 0; }

#if defined(DIALOG_BUILD_KO)
int CompareContact(const char* a, const char* b) { return NLU_Compare_Contact_KOR(a, b); }
#else
int CompareContact(const char* a, const char* b) { return NLU_Compare_Contact_ENG(a, b); }
#endif

}  // namespace

// Life cycle.
NATIVE(jint, nativeCreate)(JNIEnv* env, jclass, jbyteArray root) {
    const EngineLock lock;
    return DM_Dialog_Create(Text(env, root).buf);
}
NATIVE(jint, nativeTerminate)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Terminate(); }
NATIVE(jint, nativeDialogInitialize)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Initialize(); }

// The recogniser's hypotheses, or a pick from a shown list.
NATIVE(void, nativeInputSpeech)(JNIEnv* env, jclass, jint i, jbyteArray text) {
    const EngineLock lock;
    if (!InRange(i, DM_NBEST_MAX)) return;
    BytesIn(env, text, g_speech.nbest_text[i], kTextLimit);
    g_speech.nbest_count = i + 1;
}
NATIVE(jint, nativeSetSpeechList)(JNIEnv*, jclass, jint double_click_time, jint no_mode_change) {
    const EngineLock lock;
    g_speech.input_kind = 0;
    g_speech.selected_index = -1;
    g_speech.double_click_time = double_click_time;
    g_speech.no_mode_change = no_mode_change;
    return DM_Dialog_Set_Input(&g_speech);
}
NATIVE(void, nativeDoubleClickTime)(JNIEnv*, jclass, jint value) {
    const EngineLock lock;
    g_speech.double_click_time = value;
}
NATIVE(jint, nativeSetUserSelected)(JNIEnv*, jclass, jint index) {
    const EngineLock lock;
    std::memset(&g_speech, 0, sizeof(g_speech));
    g_speech.input_kind = 1;
    g_speech.selected_index = index;
    return DM_Dialog_Set_Input(&g_speech);
}
NATIVE(jint, nativeCopyOutput)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Get_Output(&g_output); }

// The application's edits of the turn's entities and utterance.
NATIVE(jint, nativeChangeNE)(JNIEnv* env, jclass, jbyteArray name, jbyteArray text, jint attr) {
    const EngineLock lock;
    return DM_Change_NE(Text(env, name).buf, Text(env, text).buf, attr);
}
NATIVE(jint, nativeAddNE)(JNIEnv* env, jclass, jbyteArray name, jbyteArray text, jint attr) {
    const EngineLock lock;
    return DM_Add_NE(Text(env, name).buf, Text(env, text).buf, attr);
}
NATIVE(jint, nativeDeleteNE)(JNIEnv* env, jclass, jbyteArray name) {
    const EngineLock lock;
    return DM_Delete_NE(Text(env, name).buf);
}
NATIVE(jint, nativeResetNE)(JNIEnv*, jclass) {
    const EngineLock lock;
    DM_Reset_NE();
    return 0;
}
NATIVE(jint, nativeChangeUserUtterance)(JNIEnv* env, jclass, jbyteArray name, jbyteArray text) {
    const EngineLock lock;
    return DM_Change_UserUtterance(Text(env, name).buf, Text(env, text).buf);
}

// The steps of a turn.
NATIVE(jint, nativeChattingProcess)(JNIEnv*, jclass) {
    const EngineLock lock;
    DM_CHAT_Process();
    return 0;
}
NATIVE(jint, nativeProcessCaching)(JNIEnv*, jclass) {
    const EngineLock lock;
    DM_Dialog_Process_Caching();
    return 0;
}
NATIVE(jint, nativeProcessNLU)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Process_NLU(); }
NATIVE(jint, nativeProcessDiscourse)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Process_Discourse(); }
NATIVE(jint, nativeProcessTM)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Process_TM(); }
NATIVE(jint, nativeProcessSearch)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Process_Search(); }
NATIVE(jint, nativeProcessSA)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Process_SA(); }
NATIVE(jint, nativeProcessIM)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Process_IM(); }
NATIVE(jint, nativeProcessNLG)(JNIEnv*, jclass) { const EngineLock lock; return DM_Dialog_Process_NLG(); }
NATIVE(jint, nativeBackupSentence)(JNIEnv*, jclass) {
    const EngineLock lock;
    return DM_Dialog_Process_BackupSentence();
}

// The turn's context.
NATIVE(jint, nativeSetMode)(JNIEnv*, jclass, jint mode) { const EngineLock lock; return DM_Set_Mode(mode); }
NATIVE(jint, nativeGetMode)(JNIEnv*, jclass) { const EngineLock lock; return DM_Get_Mode(); }
NATIVE(void, nativeInputSelectName)(JNIEnv* env, jclass, jint i, jbyteArray name) {
    const EngineLock lock;
    if (InRange(i, DM_SELECT_MAX)) BytesIn(env, name, g_select[i].name, kNameLimit);
}
NATIVE(void, nativeInputSelectTxt)(JNIEnv* env, jclass, jint i, jbyteArray text) {
    const EngineLock lock;
    if (!InRange(i, DM_SELECT_MAX)) return;
    BytesIn(env, text, g_select[i].text, kNeTextLimit);
    g_select_count = i + 1;
}
NATIVE(void, nativeInputSelectAnnot)(JNIEnv* env, jclass, jint i, jbyteArray annot) {
    const EngineLock lock;
    if (InRange(i, DM_SELECT_MAX)) BytesIn(env, annot, g_select[i].annotation, kNeTextLimit);
}
NATIVE(jint, nativeSetSelectList)(JNIEnv*, jclass) {
    const EngineLock lock;
    return DM_Set_SelectList(g_select, g_select_count);
}
NATIVE(void, nativeInputQuestionText)(JNIEnv*, jclass, jint i, jint question) {
    const EngineLock lock;
    if (!InRange(i, DM_QUESTION_MAX)) return;
    g_questions[i] = question;
    g_question_count = i + 1;
}
NATIVE(jint, nativeSetQuestionList)(JNIEnv*, jclass) {
    const EngineLock lock;
    return DM_Set_QuestionList(g_questions, g_question_count);
}
NATIVE(jint, nativeSetDomain)(JNIEnv*, jclass, jint domain) { const EngineLock lock; return DM_Set_Domain(domain); }
NATIVE(jint, nativeSetLocation)(JNIEnv* env, jclass, jbyteArray text, jlong latitude, jlong longitude) {
    const EngineLock lock;
    DM_Set_Location(Text(env, text).buf, latitude, longitude);
    return 0;
}
NATIVE(jint, nativeUserDataStringLoad)(JNIEnv* env, jclass, jbyteArray data, jint kind) {
    const EngineLock lock;
    BytesIn(env, data, g_user_data, kUserDataLimit);
    return DM_UserData_String_Load(g_user_data, kind);
}
NATIVE(jint, nativeUserDataLoad)(JNIEnv* env, jclass, jbyteArray data, jint kind) {
    const EngineLock lock;
    return DM_UserData_Load(Text(env, data).buf, kind);
}
NATIVE(jint, nativeUserDataUnload)(JNIEnv*, jclass) { const EngineLock lock; return DM_UserData_Unload(); }
NATIVE(jint, nativeUserDataInsert)(JNIEnv* env, jclass, jbyteArray data, jint kind) {
    const EngineLock lock;
    return DM_UserData_Insert(Text(env, data).buf, kind);
}
NATIVE(jint, nativeSetUserName)(JNIEnv* env, jclass, jbyteArray name) {
    const EngineLock lock;
    DM_Set_UserName(Text(env, name).buf);
    return 0;
}
NATIVE(jint, nativeSetDialConfirm)(JNIEnv*, jclass, jint value) {
    const EngineLock lock;
    DM_Set_DialConfirm(value);
    return 0;
}
NATIVE(void, nativeInputSearchResult)(JNIEnv* env, jclass, jint i, jbyteArray name) {
    const EngineLock lock;
    if (i >= DM_SEARCH_MAX) {
        g_search.count = DM_SEARCH_MAX;
        return;
    }
    if (i < 0) return;
    BytesIn(env, name, g_search.names[i], kNameLimit);
    g_search.count = i + 1;
}
NATIVE(jint, nativeSetSearchResultList)(JNIEnv*, jclass, jint count, jint type) {
    const EngineLock lock;
    g_search.count = count;
    g_search.type = type;
    DM_Set_SearchResult(&g_search);
    return 0;
}
NATIVE(jint, nativeSetTimeStamp)(JNIEnv* env, jclass, jbyteArray first, jbyteArray second, jint a, jint b, jint c,
                                 jint d) {
    const EngineLock lock;
    return DM_Set_TimeStamp(Text(env, first).buf, Text(env, second).buf, a, b, c, d);
}
NATIVE(jint, nativeSetTimeStampValid)(JNIEnv*, jclass, jint not_past, jint valid) {
    const EngineLock lock;
    DM_Set_TimeStampValid(not_past, valid);
    return 0;
}
NATIVE(jint, nativeSetEngineVersion)(JNIEnv* env, jclass, jbyteArray code) {
    const EngineLock lock;
    DM_Set_AALCode(Text(env, code).buf);
    return 0;
}

// Helpers of the entity tables.
NATIVE(jint, nativeCompareContact)(JNIEnv* env, jclass, jbyteArray a, jbyteArray b) {
    const EngineLock lock;
    return CompareContact(Text(env, a).buf, Text(env, b).buf);
}
NATIVE(jstring, nativeChangeWord)(JNIEnv* env, jclass, jint type, jbyteArray word) {
    const EngineLock lock;
    const Text text(env, word);
    const char* changed = type == 0 ? Get_Local_Representative(text.buf)
                          : type == 1 ? Get_Foreign_Representative(text.buf)
                                      : nullptr;
    return static_cast<jstring>(convertChartoObject(env, changed));
}

// The state of the conversation as text, kept by the application across restarts.
NATIVE(jstring, nativeGetPrevSentenceInfo)(JNIEnv* env, jclass) {
    const EngineLock lock;
    g_state_text[0] = '\0';
    DM_Get_PrevSentenceInfo(g_state_text);
    return Out(env, g_state_text);
}
NATIVE(jint, nativeSetPrevSentenceInfo)(JNIEnv* env, jclass, jbyteArray text) {
    const EngineLock lock;
    BytesIn(env, text, g_state_text, kStateTextLimit);
    return DM_Set_PrevSentenceInfo(g_state_text);
}

// Getters of the output record nativeCopyOutput filled.
NATIVE(jstring, nativeGetUserUtterence)(JNIEnv* env, jclass) {
    const EngineLock lock;
    return Out(env, g_output.user_utterance);
}
NATIVE(jstring, nativeGetSystemUtterence)(JNIEnv* env, jclass) {
    const EngineLock lock;
    return Out(env, g_output.system_utterance);
}
NATIVE(jstring, nativeGetUserPostag)(JNIEnv* env, jclass) {
    const EngineLock lock;
    return Out(env, g_output.user_postag);
}
NATIVE(jint, nativeGetDialogMode)(JNIEnv*, jclass) { const EngineLock lock; return g_output.dialog_mode; }
NATIVE(jint, nativeGetNENum)(JNIEnv*, jclass) { const EngineLock lock; return g_output.ne_count; }
NATIVE(jstring, nativeGetNeName)(JNIEnv* env, jclass, jint i) {
    const EngineLock lock;
    return ItemOut(env, NeAt(i), &NeItem::name);
}
NATIVE(jstring, nativeGetNeTxt)(JNIEnv* env, jclass, jint i) {
    const EngineLock lock;
    return ItemOut(env, NeAt(i), &NeItem::text);
}
NATIVE(jstring, nativeGetNeAnnot)(JNIEnv* env, jclass, jint i) {
    const EngineLock lock;
    return ItemOut(env, NeAt(i), &NeItem::annotation);
}
NATIVE(jint, nativeGetNeAttr)(JNIEnv*, jclass, jint i) { const EngineLock lock; return ItemAttr(NeAt(i)); }
NATIVE(jint, nativeGetDomain)(JNIEnv*, jclass) { const EngineLock lock; return g_output.domain; }
NATIVE(jint, nativeGetClassifyType)(JNIEnv*, jclass) { const EngineLock lock; return g_output.classify_type; }
NATIVE(jint, nativeGetMainAction)(JNIEnv*, jclass) { const EngineLock lock; return g_output.main_action; }
NATIVE(jint, nativeGetDialogAct)(JNIEnv*, jclass) { const EngineLock lock; return g_output.dialog_act; }
NATIVE(jint, nativeGetSystemAction)(JNIEnv*, jclass) { const EngineLock lock; return g_output.system_action; }
NATIVE(jint, nativeGetSelectType)(JNIEnv*, jclass) { const EngineLock lock; return g_output.select_type; }
NATIVE(jint, nativeGetSelectIndex)(JNIEnv*, jclass) { const EngineLock lock; return g_output.select_index; }
NATIVE(jintArray, nativeGetQuestionList)(JNIEnv* env, jclass) {
    const EngineLock lock;
    const jsize n = DM_Bounded_Count(g_output.question_count, DM_QUESTION_MAX);
    jintArray array = env->NewIntArray(n);
    if (!array) {
        env->ExceptionClear();
        return nullptr;
    }
    env->SetIntArrayRegion(array, 0, n, g_output.question);
    return array;
}
NATIVE(jint, nativeGetSelectNum)(JNIEnv*, jclass) { const EngineLock lock; return g_output.select_count; }
NATIVE(jstring, nativeGetSelectName)(JNIEnv* env, jclass, jint i) {
    const EngineLock lock;
    return ItemOut(env, SelectAt(i), &NeItem::name);
}
NATIVE(jstring, nativeGetSelectTxt)(JNIEnv* env, jclass, jint i) {
    const EngineLock lock;
    return ItemOut(env, SelectAt(i), &NeItem::text);
}
NATIVE(jstring, nativeGetSelectAnnot)(JNIEnv* env, jclass, jint i) {
    const EngineLock lock;
    return ItemOut(env, SelectAt(i), &NeItem::annotation);
}
NATIVE(jint, nativeGetSelectAttr)(JNIEnv*, jclass, jint i) { const EngineLock lock; return ItemAttr(SelectAt(i)); }
NATIVE(jint, nativeGetTmChangeAction)(JNIEnv*, jclass) { const EngineLock lock; return g_output.tm.tm_change_action; }
NATIVE(jint, nativeGetTmDuplication)(JNIEnv*, jclass) { const EngineLock lock; return g_output.tm.tm_duplication; }
NATIVE(jint, nativeGetTmError)(JNIEnv*, jclass) { const EngineLock lock; return g_output.tm.tm_error; }
NATIVE(jint, nativeGetTmChangeDomain)(JNIEnv*, jclass) { const EngineLock lock; return g_output.tm.tm_change_domain; }
NATIVE(jint, nativeGetTmChangeMainAction)(JNIEnv*, jclass) {
    const EngineLock lock;
    return g_output.tm.tm_change_main_action;
}
NATIVE(jint, nativeGetTmBeforeDomain)(JNIEnv*, jclass) { const EngineLock lock; return g_output.tm.tm_before_domain; }
NATIVE(jint, nativeGetTmBeforeMainAction)(JNIEnv*, jclass) {
    const EngineLock lock;
    return g_output.tm.tm_before_main_action;
}
NATIVE(jint, nativeGetSlotCount)(JNIEnv*, jclass) { const EngineLock lock; return g_output.slot_count; }
NATIVE(jint, nativeGetFilledCount)(JNIEnv*, jclass) { const EngineLock lock; return g_output.filled_count; }
NATIVE(jint, nativeGetSlotInfo)(JNIEnv*, jclass) { const EngineLock lock; return g_output.slot_info; }
NATIVE(jint, nativeGetOneshot)(JNIEnv*, jclass) { const EngineLock lock; return g_output.one_shot; }
NATIVE(jint, nativeGetSameQuestionCount)(JNIEnv*, jclass) {
    const EngineLock lock;
    return g_output.same_question_count;
}
NATIVE(jint, nativeGetNLGFlag)(JNIEnv*, jclass) { const EngineLock lock; return g_output.generation_flag; }
NATIVE(jint, nativeGetInAppFlag)(JNIEnv*, jclass) { const EngineLock lock; return g_output.inapp_domain; }
