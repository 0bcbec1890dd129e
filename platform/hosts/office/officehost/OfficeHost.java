// Plays the office application: starts the image-to-PDF engine through EvNative, asks for
// one PDF from a list of image files and drives the timer until the engine reports the
// save, printing progress. Usage: OfficeHost destination.pdf image...
package officehost;

import com.tolvenari.office.evengine.EvCodeConversion;
import com.tolvenari.office.evengine.EvImageUtil;
import com.tolvenari.office.evengine.EvListener;
import com.tolvenari.office.evengine.EvNative;
import java.util.ArrayList;
import java.util.List;

public class OfficeHost implements EvListener {
    /** Timer calls before a job that never reports is given up. */
    static final int MAX_TICKS = 100000;

    final List<String> events = new ArrayList<>();
    int initResult = Integer.MIN_VALUE;
    int saveResult = Integer.MIN_VALUE;
    boolean timerRunning;
    boolean quiet;
    final EvNative engine = new EvNative(this);

    /** Registers the listener and starts the engine; true when it started. */
    public boolean start(String tempFolder) {
        engine.IBeginNative(new EvCodeConversion(), new EvImageUtil());
        engine.ISetHeapSize(32);
        engine.setTempFolder(tempFolder, 0);
        engine.IInitialize(720, 1280, 0, 0, 0, 0, 0, 0);
        return initResult == 1;
    }

    /** Asks for one PDF and ticks until the engine stops the timer; returns the result of
     *  OnSaveDoc, or MIN_VALUE when none came. */
    public int convert(String[] sources, String destination) {
        saveResult = Integer.MIN_VALUE;
        engine.IGetImgToPDF(sources, destination, 0, 0);
        tickUntilStopped();
        return saveResult;
    }

    public void tickUntilStopped() {
        for (int i = 0; i < MAX_TICKS && timerRunning; i++) engine.ITimer();
    }

    public void finish() { engine.IFinalize(); }

    private void record(String what) {
        events.add(what);
        if (!quiet) System.out.println("officehost: " + what);
    }

    @Override public void onInitComplete(int result) { initResult = result; record("InitComplete " + result); }
    @Override public void onFinalizeComplete() { record("FinalizeComplete"); }
    @Override public void onProgressStart(int kind) { record("ProgressStart " + kind); }
    @Override public void onProgress(int kind, int percent) { record("Progress " + percent); }
    @Override public void onTimerStart() { timerRunning = true; record("TimerStart"); }
    @Override public void onTimerStop() { timerRunning = false; record("TimerStop"); }
    @Override public void onSaveDoc(int result) { saveResult = result; record("SaveDoc " + result); }
    @Override public void onOther(String what) { record(what); }

    public static void main(String[] args) {
        if (args.length < 2) {
            System.err.println("usage: OfficeHost destination.pdf image...");
            System.exit(2);
        }
        OfficeHost host = new OfficeHost();
        String[] sources = java.util.Arrays.copyOfRange(args, 1, args.length);
        String temp = System.getProperty("java.io.tmpdir");
        if (!host.start(temp)) {
            System.err.println("officehost: the engine did not start");
            System.exit(1);
        }
        int result = host.convert(sources, args[0]);
        host.finish();
        System.exit(result == 1 ? 0 : 1);
    }
}
