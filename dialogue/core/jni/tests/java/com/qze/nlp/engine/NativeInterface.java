package com.qze.nlp.engine;

/** The dialogue application's view of the engine: one engine per process, driven one call at a time. */
public final class NativeInterface {
    private NativeInterface() {}

    public static native int nativeCreate(byte[] root);
    public static native int nativeTerminate();
    public static native int nativeDialogInitialize();

    public static native void nativeInputSpeech(int index, byte[] text);
    public static native int nativeSetSpeechList(int doubleClickTime, int noModeChange);
    public static native void nativeDoubleClickTime(int value);
    public static native int nativeSetUserSelected(int index);
    public static native int nativeCopyOutput();

    public static native int nativeChangeNE(byte[] name, byte[] text, int attr);
    public static native int nativeAddNE(byte[] name, byte[] text, int attr);
    public static native int nativeDeleteNE(byte[] name);
    public static native int nativeResetNE();
    public static native int nativeChangeUserUtterance(byte[] name, byte[] text);

    public static native int nativeChattingProcess();
    public static native int nativeProcessCaching();
    public static native int nativeProcessNLU();
    public static native int nativeProcessDiscourse();
    public static native int nativeProcessTM();
    public static native int nativeProcessSearch();
    public static native int nativeProcessSA();
    public static native int nativeProcessIM();
    public static native int nativeProcessNLG();
    public static native int nativeBackupSentence();

    public static native int nativeSetMode(int mode);
    public static native int nativeGetMode();
    public static native void nativeInputSelectName(int index, byte[] name);
    public static native void nativeInputSelectTxt(int index, byte[] text);
    public static native void nativeInputSelectAnnot(int index, byte[] annot);
    public static native int nativeSetSelectList();
    public static native void nativeInputQuestionText(int index, int question);
    public static native int nativeSetQuestionList();
    public static native int nativeSetDomain(int domain);
    public static native int nativeSetLocation(byte[] text, long latitude, long longitude);

    public static native int nativeUserDataStringLoad(byte[] data, int kind);
    public static native int nativeUserDataLoad(byte[] data, int kind);
    public static native int nativeUserDataUnload();
    public static native int nativeUserDataInsert(byte[] data, int kind);
    public static native int nativeSetUserName(byte[] name);
    public static native int nativeSetDialConfirm(int value);

    public static native String nativeGetUserUtterence();
    public static native String nativeGetSystemUtterence();
    public static native String nativeGetUserPostag();
    public static native int nativeGetDialogMode();
    public static native int nativeGetNENum();
    public static native String nativeGetNeName(int index);
    public static native String nativeGetNeTxt(int index);
    public static native String nativeGetNeAnnot(int index);
    public static native int nativeGetNeAttr(int index);
    public static native int nativeGetDomain();
    public static native int nativeGetClassifyType();
    public static native int nativeGetMainAction();
    public static native int nativeGetDialogAct();
    public static native int nativeGetSystemAction();
    public static native int nativeGetSelectType();
    public static native int nativeGetSelectIndex();
    public static native int[] nativeGetQuestionList();
    public static native int nativeGetSelectNum();
    public static native String nativeGetSelectName(int index);
    public static native String nativeGetSelectTxt(int index);
    public static native String nativeGetSelectAnnot(int index);
    public static native int nativeGetSelectAttr(int index);
    public static native int nativeGetTmChangeAction();
    public static native int nativeGetTmDuplication();
    public static native int nativeGetTmError();
    public static native int nativeGetTmChangeDomain();
    public static native int nativeGetTmChangeMainAction();
    public static native int nativeGetTmBeforeDomain();
    public static native int nativeGetTmBeforeMainAction();
    public static native int nativeGetSlotCount();
    public static native int nativeGetFilledCount();
    public static native int nativeGetSlotInfo();
    public static native int nativeGetOneshot();
    public static native int nativeGetSameQuestionCount();
    public static native int nativeGetNLGFlag();
    public static native int nativeGetInAppFlag();

    public static native void nativeInputSearchResult(int index, byte[] name);
    public static native int nativeSetSearchResultList(int count, int type);
    public static native int nativeCompareContact(byte[] a, byte[] b);
    public static native int nativeSetTimeStamp(byte[] first, byte[] second, int a, int b, int c, int d);
    public static native int nativeSetTimeStampValid(int notPast, int valid);
    public static native String nativeChangeWord(int type, byte[] word);
    public static native int nativeSetEngineVersion(byte[] code);
    public static native String nativeGetPrevSentenceInfo();
    public static native int nativeSetPrevSentenceInfo(byte[] text);
}
