package dialogapp;

import com.qze.nlp.engine.NativeInterface;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;

/**
 * The dialogue application's stand-in: loads a dialogue library, creates the engine over
 * a resource root, runs a scripted conversation turn by turn in the application's order
 * and prints what each turn understood and what the system does next.
 * Arguments: the library name, the resource root, the script. The Korean library takes and
 * gives CP949 bytes, the others UTF-8.
 */
public final class DialogApp {
    private DialogApp() {}

    public static Charset charset = StandardCharsets.UTF_8;

    public static byte[] b(String s) {
        return s.getBytes(charset);
    }

    static String entities() {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            if (out.length() > 0) out.append(", ");
            out.append(NativeInterface.nativeGetNeName(i)).append('=').append(NativeInterface.nativeGetNeAnnot(i));
        }
        return out.toString();
    }

    /** One turn; its status (0 when the engine took it). */
    public static int turn(String utterance, int type, String[] results) {
        NativeInterface.nativeInputSpeech(0, b(utterance));
        int code = NativeInterface.nativeSetSpeechList(0, 0);
        if (code != 0) return code;
        NativeInterface.nativeProcessCaching();
        code = NativeInterface.nativeProcessNLU();
        if (code != 0) return code;
        NativeInterface.nativeProcessDiscourse();
        NativeInterface.nativeProcessTM();
        NativeInterface.nativeProcessSearch();
        if (type >= 0) {
            for (int i = 0; i < results.length; ++i) NativeInterface.nativeInputSearchResult(i, b(results[i]));
            NativeInterface.nativeSetSearchResultList(results.length, type);
        }
        NativeInterface.nativeProcessSA();
        NativeInterface.nativeProcessIM();
        NativeInterface.nativeProcessNLG();
        code = NativeInterface.nativeCopyOutput();
        NativeInterface.nativeBackupSentence();
        return code;
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 3) {
            System.err.println("usage: DialogApp LIBRARY ROOT SCRIPT");
            System.exit(2);
        }
        System.loadLibrary(args[0]);
        if (args[0].endsWith("_ko")) charset = Charset.forName("x-windows-949");
        if (NativeInterface.nativeCreate(b(args[1])) != 0) {
            System.err.println("dialogapp: the engine cannot be created over " + args[1]);
            System.exit(1);
        }
        List<String> lines = Files.readAllLines(Paths.get(args[2]), StandardCharsets.UTF_8);
        // The phone's contacts: the script's "@contacts" line, else the English defaults.
        String contacts = "john smith\nmary\n";
        for (String line : lines) {
            if (line.trim().startsWith("@contacts ")) {
                contacts = String.join("\n", line.trim().substring(10).trim().split("\\s*;\\s*")) + "\n";
            }
        }
        NativeInterface.nativeUserDataStringLoad(b(contacts), 0);
        int number = 0, failed = 0;
        for (String line : lines) {
            line = line.trim();
            if (line.isEmpty() || line.startsWith("#")) continue;
            if (line.startsWith("@contacts ")) continue;
            // "@select n": the turn before chose item n of the list it answered (-1: none).
            if (line.startsWith("@select ")) {
                int want = Integer.parseInt(line.substring(8).trim());
                int got = NativeInterface.nativeGetSelectIndex();
                if (got != want) {
                    System.out.println("turn " + number + ": chose item " + got + ", not " + want);
                    ++failed;
                }
                continue;
            }
            if (line.startsWith("@confirm ")) {
                NativeInterface.nativeSetDialConfirm(Integer.parseInt(line.substring(9).trim()));
                continue;
            }
            String[] parts = line.split("\\|", -1);
            String utterance = parts[0].trim();
            int type = parts.length > 1 && !parts[1].trim().isEmpty() ? Integer.parseInt(parts[1].trim()) : -1;
            String[] results = parts.length > 2 && !parts[2].trim().isEmpty() ? parts[2].trim().split("\\s*;\\s*")
                                                                              : new String[0];
            int code = turn(utterance, type, results);
            ++number;
            if (code != 0) ++failed;
            String system = NativeInterface.nativeGetSystemUtterence();
            System.out.println("turn " + number + ": \"" + utterance + "\" code=" + code
                    + " domain=" + NativeInterface.nativeGetDomain()
                    + " main_action=" + NativeInterface.nativeGetMainAction()
                    + " system_action=" + NativeInterface.nativeGetSystemAction()
                    + " mode=" + NativeInterface.nativeGetMode()
                    + " select=" + NativeInterface.nativeGetSelectIndex()
                    + " entities=[" + entities() + "]"
                    + " words=[" + NativeInterface.nativeGetUserPostag() + "]"
                    + (system != null && !system.isEmpty() ? " says=\"" + system + "\"" : ""));
        }
        NativeInterface.nativeTerminate();
        System.exit(failed == 0 ? 0 : 1);
    }
}
