package dialoguetest;

import com.qze.nlp.engine.NativeInterface;
import java.util.Arrays;

/**
 * The dialogue application's calls on libspeechdialog_en from a real JVM, one
 * conversation per process: whole English turns in the application's order over an
 * English resource root whose tagger dictionary, entity lines and classifier rows the
 * build assembled. Arguments: the resource root, the case, the library.
 */
public class EnglishTurns {
    // The Spanish conversation's helpers: expectations, bytes, one turn, entity names.
    static void expect(boolean ok, String what) { DialogueTurns.expect(ok, what); }
    static void expectEq(Object want, Object got, String what) { DialogueTurns.expectEq(want, got, what); }
    static byte[] b(String s) { return DialogueTurns.b(s); }
    static String neNames() { return DialogueTurns.neNames(); }

    /** One turn as the application runs it; search results of a type, or none (type < 0). */
    static int turn(int type, String[] results, String... hypotheses) {
        return DialogueTurns.turn(type < 0 ? null : new DialogueTurns.Search(type, results), hypotheses);
    }

    static final String[] JOHN = {"John Smith"};
    static final String[] NONE = {};

    static String annotation(String name) {
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            if (name.equals(NativeInterface.nativeGetNeName(i))) return NativeInterface.nativeGetNeAnnot(i);
        }
        return null;
    }

    static void create(String root) {
        expectEq(0, NativeInterface.nativeCreate(b(root)), "nativeCreate");
        expectEq(0, NativeInterface.nativeUserDataStringLoad(b("john smith\nmary\n"), 0), "contacts");
    }

    static void dial(String root) {
        create(root);
        NativeInterface.nativeSetDialConfirm(0);
        expectEq(0, turn(2, JOHN, "call john smith"), "dial turn");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "dial action");
        expectEq("vc_contact=john smith", neNames(), "dial entities");
        expectEq("call john smith", NativeInterface.nativeGetUserPostag(), "the tagged words");
        expectEq(5, NativeInterface.nativeGetSystemAction(), "one result, no confirmation: run");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void yes(String root) {
        create(root);
        expectEq(0, turn(2, JOHN, "call john smith"), "dial turn");
        expectEq(4, NativeInterface.nativeGetSystemAction(), "confirmation on: confirm");
        NativeInterface.nativeBackupSentence();
        expectEq(3, NativeInterface.nativeGetMode(), "next turn answers yes or no");
        expectEq(0, turn(2, JOHN, "yes"), "yes turn");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "the yes keeps the call");
        expectEq(5, NativeInterface.nativeGetSystemAction(), "the yes runs the call");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    /** A call to John waits for "yes"; the mode after the confirmation turn. */
    static void pendingCall() {
        NativeInterface.nativeSetMode(0);
        expectEq(0, turn(2, JOHN, "call john smith"), "dial turn");
        expectEq(4, NativeInterface.nativeGetSystemAction(), "confirmation on: confirm");
        NativeInterface.nativeBackupSentence();
        expectEq(3, NativeInterface.nativeGetMode(), "next turn answers yes or no");
    }

    /** A reply that carries a request of its own is that request; the waiting call does not run. */
    static void instead(String root) {
        create(root);
        pendingCall();
        expectEq(0, turn(2, new String[] {"Mary"}, "call mary instead"), "a call to someone else");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "still a call");
        expectEq("mary", annotation("vc_contact"), "to the new contact: " + neNames());
        expectEq(4, NativeInterface.nativeGetSystemAction(), "which is confirmed in its turn");
        NativeInterface.nativeBackupSentence();

        pendingCall();
        expectEq(0, turn(-1, NONE, "set an alarm for 7 am tomorrow"), "an alarm instead");
        expectEq(1001, NativeInterface.nativeGetMainAction(), "the alarm: " + neNames());
        expectEq("7", annotation("tm_hour"), "its hour: " + neNames());
        expect(NativeInterface.nativeGetSystemAction() != 5, "nothing runs the call");
        NativeInterface.nativeBackupSentence();

        // Replies that only confirm still run the call.
        for (String yes : new String[] {"yes", "ok call him", "call"}) {
            pendingCall();
            expectEq(0, turn(2, JOHN, yes), "'" + yes + "' turn");
            expectEq(1011, NativeInterface.nativeGetMainAction(), "'" + yes + "' keeps the call");
            expectEq(5, NativeInterface.nativeGetSystemAction(), "'" + yes + "' runs it");
            expectEq("john smith", annotation("vc_contact"), "'" + yes + "' calls John: " + neNames());
            NativeInterface.nativeBackupSentence();
        }
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void message(String root) {
        create(root);
        expectEq(0, turn(2, JOHN, "send a message to john"), "message turn");
        expectEq(1083, NativeInterface.nativeGetMainAction(), "message action");
        expectEq(2, NativeInterface.nativeGetSystemAction(), "asks a question");
        expectEq("[9]", Arrays.toString(NativeInterface.nativeGetQuestionList()), "asks for the contents");
        NativeInterface.nativeBackupSentence();
        expectEq(1, NativeInterface.nativeGetMode(), "question mode");
        expectEq(0, turn(2, JOHN, "buy milk"), "answer turn");
        expectEq(1083, NativeInterface.nativeGetMainAction(), "the answer continues the message");
        expectEq("buy milk", annotation("vc_contents"), "the answer fills the contents: " + neNames());
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void alarm(String root) {
        create(root);
        expectEq(0, turn(-1, NONE, "set an alarm for 7 am tomorrow"), "alarm turn");
        expectEq(1001, NativeInterface.nativeGetMainAction(), "alarm action: " + neNames());
        expectEq("7", annotation("tm_hour"), "the hour: " + neNames());
        expectEq("+1", annotation("dt_day"), "the day: " + neNames());
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void cached(String root) {
        create(root);
        expectEq(0, turn(-1, NONE, "hello"), "cached turn");
        expectEq("Hello, how can I help?", NativeInterface.nativeGetSystemUtterence(), "stored system utterance");
        expectEq(1, NativeInterface.nativeGetNLGFlag(), "generation flag");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void weather(String root) {
        create(root);
        expectEq(0, turn(13, NONE, "what is the weather in paris"), "weather turn");
        expectEq(2, NativeInterface.nativeGetDomain(), "no weather results: web search domain");
        expectEq(12001, NativeInterface.nativeGetMainAction(), "web search action");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void threads(String root) throws Exception {
        DialogueTurns.hammer(() -> create(root), new DialogueTurns.Search(2, JOHN), "call john smith", "hello",
                "send a message to john", "set an alarm for 7 am tomorrow", "what is the weather in paris");
    }

    static void recreate(String root) {
        DialogueTurns.recreate(() -> create(root), () -> {
            NativeInterface.nativeSetDialConfirm(0);
            expectEq(0, turn(2, JOHN, "call john smith"), "a call");
            expectEq(1011, NativeInterface.nativeGetMainAction(), "the call is understood");
        });
    }

    static void broken(String root) throws Exception {
        DialogueTurns.brokenResources(root, "en_US", new String[][] {
                {"QZP.db", "missing"}, {"QZP.db", "cut:100000"}, {"QZP.db", "garbled"}, {"QZP.db", "cut:8"},
                {"QZN.db", "cut:-3"}, {"QZN.db", "missing"}});
    }

    public static void main(String[] args) throws Exception {
        DialogueTurns.run(args, java.util.Map.ofEntries(
                java.util.Map.entry("dial", (DialogueTurns.Case) EnglishTurns::dial),
                java.util.Map.entry("yes", (DialogueTurns.Case) EnglishTurns::yes),
                java.util.Map.entry("message", (DialogueTurns.Case) EnglishTurns::message),
                java.util.Map.entry("alarm", (DialogueTurns.Case) EnglishTurns::alarm),
                java.util.Map.entry("cached", (DialogueTurns.Case) EnglishTurns::cached),
                java.util.Map.entry("weather", (DialogueTurns.Case) EnglishTurns::weather),
                java.util.Map.entry("threads", (DialogueTurns.Case) EnglishTurns::threads),
                java.util.Map.entry("instead", (DialogueTurns.Case) EnglishTurns::instead),
                java.util.Map.entry("recreate", (DialogueTurns.Case) EnglishTurns::recreate),
                java.util.Map.entry("broken", (DialogueTurns.Case) EnglishTurns::broken)));
    }
}
