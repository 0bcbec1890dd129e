import com.qze.nlp.engine.NativeInterface;
import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.InputStreamReader;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Held-out Korean utterances through libspeechdialog_ko as the assistant app drives it:
 * CP949 bytes in, each utterance a new dialogue, an answer (yes, no, cancel) said after a
 * call the engine asks to confirm. Reads the turns ko.sh prepared (one a line: id, domain
 * id, main action id, the action the task manager answers it with, text, then
 * type=text=value entities, tab-separated) and prints one
 * result line a turn (ok-intent, ok-full, microseconds, what the engine gave) and a total.
 * Arguments: the resource root, the turns file, the contacts file.
 */
public class KoTurns {
    static final Charset CP949 = Charset.forName("x-windows-949");
    static final int DOMAIN_UNKNOWN = 1, DOMAIN_CHAT = 3, DOMAIN_YESNO = 16, YES = 11001, RUN = 5, CANCEL = 7,
                     KEPT_BY_RULE = 2, DOMAIN_GALLERY = 21, DOMAIN_BROWSER = 22;
    // Help and the battery are answered in the domain "unknown" with their action, which
    // the app runs when the confirmation rule kept it.
    static final java.util.Set<Integer> ANSWERED_UNKNOWN = java.util.Set.of(16001, 16002, 1201);

    static byte[] b(String s) { return s.getBytes(CP949); }

    static String s(String got) { return got == null ? "" : got; }

    static void steps(String found) {
        NativeInterface.nativeProcessCaching();
        if (NativeInterface.nativeProcessNLU() != 0) return;
        NativeInterface.nativeProcessDiscourse();
        NativeInterface.nativeProcessTM();
        NativeInterface.nativeProcessSearch();
        if (found != null) {
            // The phone's contact search found the one contact the call names.
            NativeInterface.nativeInputSearchResult(0, b(found));
            NativeInterface.nativeSetSearchResultList(1, 2);
        }
        NativeInterface.nativeProcessSA();
        NativeInterface.nativeProcessIM();
        NativeInterface.nativeProcessNLG();
        NativeInterface.nativeCopyOutput();
    }

    static void say(String text, String found) {
        NativeInterface.nativeInputSpeech(0, b(text));
        if (NativeInterface.nativeSetSpeechList(0, 0) == 0) steps(found);
    }

    static boolean found(String type, String text, String value) {
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            if (!type.equals(NativeInterface.nativeGetNeName(i))) continue;
            String got = s(NativeInterface.nativeGetNeTxt(i)).trim();
            String annot = s(NativeInterface.nativeGetNeAnnot(i)).trim();
            // The store finds its words without their spaces and names them so (이십오 분 is 이십오분).
            if (got.replace(" ", "").equals(text.replace(" ", "")) || annot.equals(value) || annot.equals(text)) return true;
            // A web search sends the whole utterance, the query within it.
            if (type.equals("web_contents") && got.contains(text)) return true;
        }
        return false;
    }

    static String entities() {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            if (out.length() > 0) out.append(',');
            out.append(NativeInterface.nativeGetNeName(i)).append('=').append(NativeInterface.nativeGetNeTxt(i))
               .append('/').append(NativeInterface.nativeGetNeAnnot(i));
        }
        return out.toString();
    }

    /** The process's resident or peak kilobytes (VmRSS, VmHWM) from /proc. */
    static long kilobytes(String field) throws Exception {
        for (String line : java.nio.file.Files.readAllLines(java.nio.file.Paths.get("/proc/self/status"))) {
            if (line.startsWith(field + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
        return -1;
    }

    public static void main(String[] args) throws Exception {
        String root = args[0];
        System.loadLibrary("speechdialog_ko");
        System.gc();
        long before = kilobytes("VmRSS");
        if (NativeInterface.nativeCreate(b(root)) != 0) throw new IllegalStateException("nativeCreate " + root);
        StringBuilder contacts = new StringBuilder();
        for (String line : java.nio.file.Files.readAllLines(java.nio.file.Paths.get(args[2]), StandardCharsets.UTF_8)) {
            if (!line.isEmpty()) contacts.append(line).append('\n');
        }
        NativeInterface.nativeUserDataStringLoad(b(contacts.toString()), 0);
        List<Long> times = new ArrayList<>();
        int turns = 0, intent = 0, full = 0;
        try (BufferedReader in = new BufferedReader(new InputStreamReader(new FileInputStream(args[1]), StandardCharsets.UTF_8))) {
            for (String line; (line = in.readLine()) != null;) {
                String[] f = line.split("\t", -1);
                int domain = Integer.parseInt(f[1]), action = Integer.parseInt(f[2]), answer = Integer.parseInt(f[3]);
                String text = f[4];
                NativeInterface.nativeDialogInitialize();
                NativeInterface.nativeSetDialConfirm(1);
                // A share of the gallery or the browser is said inside that application.
                if (domain == DOMAIN_GALLERY || domain == DOMAIN_BROWSER) NativeInterface.nativeSetDomain(domain);
                if (domain == DOMAIN_YESNO) {
                    // An answer is heard only while a confirmation waits.
                    say("엄마에게 전화해줘", "엄마");
                    NativeInterface.nativeBackupSentence();
                }
                long start = System.nanoTime();
                say(text, null);
                long took = System.nanoTime() - start;
                times.add(took);
                int gotDomain = NativeInterface.nativeGetDomain(), gotAction = NativeInterface.nativeGetMainAction();
                // An answer keeps the waiting call: a yes runs it, a no or cancel drops it.
                boolean okIntent = domain == DOMAIN_CHAT ? gotDomain == DOMAIN_CHAT
                                   : domain == DOMAIN_YESNO ? NativeInterface.nativeGetSystemAction() == (action == YES ? RUN : CANCEL)
                                   // An action left in the domain "unknown" is one the app is not given.
                                   : ANSWERED_UNKNOWN.contains(action) && gotDomain == DOMAIN_UNKNOWN
                                     ? gotAction == action && NativeInterface.nativeGetClassifyType() == KEPT_BY_RULE
                                   : gotDomain != DOMAIN_UNKNOWN && (gotAction == action || gotAction == answer);
                boolean okFull = okIntent;
                for (int i = 5; okFull && i < f.length; ++i) {
                    String[] e = f[i].split("=", 3);
                    okFull = found(e[0], e[1], e[2]);
                }
                ++turns;
                if (okIntent) ++intent;
                if (okFull) ++full;
                NativeInterface.nativeBackupSentence();
                System.out.println((okIntent ? 1 : 0) + "\t" + (okFull ? 1 : 0) + "\t" + took / 1000 + "\t" + f[0] + "\t"
                                   + text + "\t" + gotDomain + "/" + gotAction + "\t" + entities());
            }
        }
        long peak = kilobytes("VmHWM");
        NativeInterface.nativeTerminate();
        long[] sorted = times.stream().mapToLong(Long::longValue).toArray();
        Arrays.sort(sorted);
        double median = sorted.length == 0 ? 0 : sorted[sorted.length / 2] / 1e6;
        double p95 = sorted.length == 0 ? 0 : sorted[Math.min(sorted.length - 1, (int) Math.ceil(sorted.length * 0.95) - 1)] / 1e6;
        // The peak over the run less the process before the engine: the engine and what
        // the JVM grew by meanwhile.
        System.out.printf("TOTAL\t%d\t%d\t%d\t%.3f\t%.3f\t%.1f%n", turns, intent, full, median, p95,
                          (peak - before) / 1024.0);
    }
}
