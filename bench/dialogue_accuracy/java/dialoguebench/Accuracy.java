package dialoguebench;

import com.qze.nlp.engine.NativeInterface;
import dialogapp.DialogApp;
import java.io.BufferedWriter;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;

/**
 * Runs held-out utterances through a dialogue deliverable as the assistant app drives a
 * first turn: input, speech list, the steps in order, output copy. Each utterance starts a
 * fresh dialogue, so no earlier turn's domain carries over.
 * Arguments: the library name, the resource root, the utterances (one a line, UTF-8), the
 * results file. A result line: milliseconds, code, domain id, main-action id, then the
 * entities as name, text and annotation, tab-separated. The last line gives the
 * process's resident memory (kB) before the engine was created and at its peak.
 */
public final class Accuracy {
    private Accuracy() {}

    static long statusKb(String field) throws IOException {
        for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
            if (line.startsWith(field + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
        return -1;
    }

    static String clean(String s) {
        return s == null ? "" : s.replace('\t', ' ').replace('\n', ' ');
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 4) {
            System.err.println("usage: Accuracy LIBRARY ROOT UTTERANCES RESULTS");
            System.exit(2);
        }
        System.loadLibrary(args[0]);
        if (args[0].endsWith("_ko")) DialogApp.charset = Charset.forName("x-windows-949");
        List<String> lines = Files.readAllLines(Paths.get(args[2]), StandardCharsets.UTF_8);
        System.gc();
        final long before = statusKb("VmRSS");
        if (NativeInterface.nativeCreate(DialogApp.b(args[1])) != 0) {
            System.err.println("accuracy: the engine cannot be created over " + args[1]);
            System.exit(1);
        }
        NativeInterface.nativeUserDataStringLoad(DialogApp.b(String.join("\n", Files.readAllLines(
                Paths.get(args[2] + ".contacts"), StandardCharsets.UTF_8)) + "\n"), 0);
        try (BufferedWriter out = Files.newBufferedWriter(Paths.get(args[3]), StandardCharsets.UTF_8)) {
            for (String utterance : lines) {
                NativeInterface.nativeDialogInitialize();
                final long start = System.nanoTime();
                final int code = DialogApp.turn(utterance, -1, new String[0]);
                final double ms = (System.nanoTime() - start) / 1e6;
                StringBuilder row = new StringBuilder();
                row.append(String.format("%.4f", ms)).append('\t').append(code)
                        .append('\t').append(NativeInterface.nativeGetDomain())
                        .append('\t').append(NativeInterface.nativeGetMainAction())
                        .append('\t').append(clean(NativeInterface.nativeGetSystemUtterence()));
                for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
                    row.append('\t').append(clean(NativeInterface.nativeGetNeName(i)))
                            .append('\t').append(clean(NativeInterface.nativeGetNeTxt(i)))
                            .append('\t').append(clean(NativeInterface.nativeGetNeAnnot(i)));
                }
                out.write(row.toString());
                out.newLine();
            }
            out.write("memory\t" + before + "\t" + statusKb("VmHWM"));
            out.newLine();
        }
        NativeInterface.nativeTerminate();
    }
}
