// What the office application does with the engine's callbacks.
package com.tolvenari.office.evengine;

public interface EvListener {
    void onInitComplete(int result);
    void onFinalizeComplete();
    void onProgressStart(int kind);
    void onProgress(int kind, int percent);
    void onTimerStart();
    void onTimerStop();
    void onSaveDoc(int result);
    /** Load, load-failure and terminate callbacks, by name. */
    void onOther(String what);
}
