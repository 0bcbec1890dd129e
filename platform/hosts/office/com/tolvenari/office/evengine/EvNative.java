// The office application's face of libimagetopdf: loads the library, declares its
// natives and receives the engine's callbacks, which it hands to an EvListener.
package com.tolvenari.office.evengine;

public class EvNative {
    static {
        System.loadLibrary("imagetopdf");
    }

    private final EvListener listener;

    public EvNative(EvListener listener) {
        this.listener = listener;
    }

    public native void IBeginNative(EvCodeConversion conversion, EvImageUtil imageUtil);
    public native void ISetHeapSize(int megabytes);
    public native void IInitialize(int width, int height, int p3, int p4, int p5, int p6, int p7,
                                   int p8);
    public native void IFinalize();
    public native void IThreadSuspend(int suspend);
    public native void ICancel();
    public native void ITimer();
    public native void IGetImgToPDF(String[] sources, String destination, int width, int height);
    public native void setTempFolder(String folder, int unused);

    // Called by the library from inside a native call.
    void OnInitComplete(int result) { listener.onInitComplete(result); }
    void OnFinalizeComplete() { listener.onFinalizeComplete(); }
    void OnLoadComplete() { listener.onOther("LoadComplete"); }
    void OnLoadFail(int code) { listener.onOther("LoadFail " + code); }
    void OnProgressStart(int kind) { listener.onProgressStart(kind); }
    void OnProgress(int kind, int percent) { listener.onProgress(kind, percent); }
    void OnTerminate() { listener.onOther("Terminate"); }
    void OnTimerStart() { listener.onTimerStart(); }
    void OnTimerStop() { listener.onTimerStop(); }
    void OnSaveDoc(int result) { listener.onSaveDoc(result); }
}
