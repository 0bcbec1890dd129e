package dialoguetest;

import com.qze.nlp.engine.NativeInterface;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The dialogue application's calls from a real JVM, one conversation per process (the
 * engine is one per process): whole turns in the application's order, the list and
 * question natives, cached answers, the state text across a restart, refused indexes and
 * lengths, and many turns from a worker thread.
 * Arguments: the resource root and the case to run.
 */
public class DialogueTurns {
    static int failures = 0;

    static void expect(boolean ok, String what) {
        if (!ok) {
            ++failures;
            System.err.println("FAILED: " + what);
        }
    }

    static void expectEq(Object want, Object got, String what) {
        expect(want == null ? got == null : want.equals(got), what + ": want " + want + ", got " + got);
    }

    /** The application's charset for the engine's bytes: UTF-8, or CP949 for the Korean build. */
    static java.nio.charset.Charset charset = StandardCharsets.UTF_8;

    static byte[] b(String s) {
        return s.getBytes(charset);
    }

    /** The application's search results for a turn. */
    static final class Search {
        final int type;
        final String[] names;

        Search(int type, String... names) {
            this.type = type;
            this.names = names;
        }
    }

    /** One turn: context setters, the hypotheses, the steps with the search before the system action, the output. */
    static int turn(Search search, String... hypotheses) {
        byte[][] bytes = new byte[hypotheses.length][];
        for (int i = 0; i < hypotheses.length; ++i) bytes[i] = b(hypotheses[i]);
        return turnBytes(search, bytes);
    }

    /** One turn over the hypotheses' bytes as the recogniser handed them over. */
    static int turnBytes(Search search, byte[]... hypotheses) {
        for (int i = 0; i < hypotheses.length; ++i) NativeInterface.nativeInputSpeech(i, hypotheses[i]);
        int code = NativeInterface.nativeSetSpeechList(0, 0);
        if (code != 0) return code;
        return steps(search);
    }

    /** The steps of a turn after its input, with the search before the system action, and the output. */
    static int steps(Search search) {
        expectEq(0, NativeInterface.nativeProcessCaching(), "caching");
        int code;
        code = NativeInterface.nativeProcessNLU();
        if (code != 0) return code;
        NativeInterface.nativeProcessDiscourse();
        NativeInterface.nativeProcessTM();
        NativeInterface.nativeProcessSearch();
        if (search != null) {
            for (int i = 0; i < search.names.length; ++i) {
                NativeInterface.nativeInputSearchResult(i, b(search.names[i]));
            }
            NativeInterface.nativeSetSearchResultList(search.names.length, search.type);
        }
        NativeInterface.nativeProcessSA();
        NativeInterface.nativeProcessIM();
        NativeInterface.nativeProcessNLG();
        return NativeInterface.nativeCopyOutput();
    }

    static String neNames() {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            if (i > 0) out.append(' ');
            out.append(NativeInterface.nativeGetNeName(i)).append('=').append(NativeInterface.nativeGetNeTxt(i));
        }
        return out.toString();
    }

    static void create(String root) {
        expectEq(0, NativeInterface.nativeCreate(b(root)), "nativeCreate");
        // The application's contacts, one a line.
        expectEq(0, NativeInterface.nativeUserDataStringLoad(b("juan pérez\nana gómez\n"), 0), "contacts");
    }

    static void dial(String root) {
        create(root);
        // Dial confirmation is on after creation: one number asks first, and 'sí' runs it.
        expectEq(0, turn(new Search(2, "Juan Pérez"), "llama a juan pérez"), "dial turn");
        expectEq(4, NativeInterface.nativeGetDomain(), "dial domain");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "dial action");
        expectEq(13, NativeInterface.nativeGetDialogAct(), "dial act");
        expectEq("vc_contact=juan pérez", neNames(), "dial entities");
        expectEq("llama a juan pérez", NativeInterface.nativeGetUserUtterence(), "utterance back in UTF-8");
        expectEq("llama a juan pérez", NativeInterface.nativeGetUserPostag(), "the tagged words in UTF-8");
        expectEq(4, NativeInterface.nativeGetSystemAction(), "confirmation on: confirm");
        expectEq(2, NativeInterface.nativeGetSelectType(), "select type");
        expectEq(0, NativeInterface.nativeBackupSentence(), "backup");
        expectEq(3, NativeInterface.nativeGetMode(), "next turn answers yes or no");
        expectEq(0, turn(new Search(2, "Juan Pérez"), "sí"), "yes turn");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "the yes keeps the call");
        expectEq(5, NativeInterface.nativeGetSystemAction(), "the yes runs the call");
        NativeInterface.nativeBackupSentence();
        expectEq(0, NativeInterface.nativeGetMode(), "next mode after a run");

        NativeInterface.nativeSetDialConfirm(0);
        turn(new Search(2, "Juan Pérez"), "llama a juan pérez");
        expectEq(5, NativeInterface.nativeGetSystemAction(), "one result, no confirmation: run");
        NativeInterface.nativeBackupSentence();

        Search three = new Search(8, "Juan Pérez", "Juan Pérez Casa", "Juan Pérez Oficina");
        expectEq(0, turn(three, "llama a juan pérez"), "three results");
        expectEq(3, NativeInterface.nativeGetSystemAction(), "three results: select");
        expectEq(3, NativeInterface.nativeGetSelectNum(), "select count");
        expectEq("Juan Pérez Oficina", NativeInterface.nativeGetSelectTxt(2), "third entry");
        expectEq(null, NativeInterface.nativeGetSelectTxt(3), "select getter past the list");
        expectEq(null, NativeInterface.nativeGetSelectName(-1), "select getter before the list");
        expectEq(0, NativeInterface.nativeGetSelectAttr(99), "select attribute past the list");
        NativeInterface.nativeBackupSentence();
        expectEq(2, NativeInterface.nativeGetMode(), "next turn picks from the list");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static String annotation(String name) {
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            if (name.equals(NativeInterface.nativeGetNeName(i))) return NativeInterface.nativeGetNeAnnot(i);
        }
        return null;
    }

    /**
     * A call to contact waits for "yes" (call, searched with results). Each of requests, a
     * reply that carries a request of its own, runs nothing: it is that request or the
     * question is asked again. Each of confirmations runs the call.
     */
    static void pendingThenReplies(Search results, String call, String contact, String[] requests,
                                   String... confirmations) {
        for (String request : requests) {
            pending(results, call);
            expectEq(0, turn(results, request), "'" + request + "' turn");
            expect(NativeInterface.nativeGetSystemAction() != 5, "'" + request + "' runs nothing: " + neNames());
            NativeInterface.nativeBackupSentence();
        }
        for (String yes : confirmations) {
            pending(results, call);
            expectEq(0, turn(results, yes), "'" + yes + "' turn");
            expectEq(1011, NativeInterface.nativeGetMainAction(), "'" + yes + "' keeps the call");
            expectEq(5, NativeInterface.nativeGetSystemAction(), "'" + yes + "' runs it");
            expectEq(contact, annotation("vc_contact"), "'" + yes + "' calls the first contact: " + neNames());
            NativeInterface.nativeBackupSentence();
        }
    }

    static void pending(Search results, String call) {
        NativeInterface.nativeSetMode(0);
        expectEq(0, turn(results, call), "dial turn");
        expectEq(4, NativeInterface.nativeGetSystemAction(), "confirmation on: confirm");
        NativeInterface.nativeBackupSentence();
        expectEq(3, NativeInterface.nativeGetMode(), "next turn answers yes or no");
    }

    static void instead(String root) {
        create(root);
        pendingThenReplies(new Search(2, "Juan Pérez"), "llama a juan pérez", "juan pérez",
                new String[] {"quiero llamar a ana gómez", "llamar a ana gómez", "pon una alarma mañana a las siete"},
                "sí", "si", "llamar", "sí llamar");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    /** Taps and state texts are checked as the setters check them; a list lives as long as its turn. */
    static void lists(String root) {
        create(root);
        NativeInterface.nativeSetDialConfirm(0);
        Search three = new Search(8, "Juan Pérez", "Juan Pérez Casa", "Juan Pérez Oficina");
        expectEq(0, turn(three, "llama a juan pérez"), "three results");
        expectEq(3, NativeInterface.nativeGetSelectNum(), "three to pick from");
        NativeInterface.nativeBackupSentence();
        expectEq(2, NativeInterface.nativeGetMode(), "list mode");
        expectEq(-104, NativeInterface.nativeSetUserSelected(99), "a tap past the three entries");
        expectEq(-104, NativeInterface.nativeSetUserSelected(3), "a tap just past them");
        expectEq(-104, NativeInterface.nativeSetUserSelected(-1), "a negative tap");
        expectEq(0, NativeInterface.nativeSetUserSelected(2), "a tap on the third");
        expectEq(0, steps(three), "the tap's turn");
        expectEq(2, NativeInterface.nativeGetSelectIndex(), "the third is picked");
        NativeInterface.nativeBackupSentence();

        // Later turns and a new dialogue show no list of their own.
        NativeInterface.nativeSetMode(0);
        turn(null, "borra la alarma");
        expectEq(0, NativeInterface.nativeGetSelectNum(), "no list after the list's turn");
        NativeInterface.nativeBackupSentence();
        expectEq(0, NativeInterface.nativeDialogInitialize(), "a new dialogue");
        turn(null, "pon una alarma");
        expectEq(0, NativeInterface.nativeGetSelectNum(), "no list in a new dialogue");

        // Ids the setters refuse are refused in a state text too, and read as none.
        String[][] refused = {{"[config.domain]", "99999"}, {"[config.domain]", "-5"},
                              {"[config.main_action]", "99999"}, {"[config.main_action]", "-5"},
                              {"[config.mode]", "7"}};
        for (String[] line : refused) {
            String text = "[domain]\tmobile\n[main_action]\tvc_call_dial\n" + line[0] + "\t" + line[1] + "\n";
            expectEq(-104, NativeInterface.nativeSetPrevSentenceInfo(b(text)), line[0] + " " + line[1]);
            String state = NativeInterface.nativeGetPrevSentenceInfo();
            expect(state.contains(line[0] + "\t0\n"), line[0] + " " + line[1] + " reads as 0: " + state);
        }
        expectEq(-104, NativeInterface.nativeSetDomain(99999), "as the domain setter refuses it");
        String good = "[domain]\tmobile\n[main_action]\tvc_call_dial\n[config.domain]\t4\n[config.main_action]\t1011\n";
        expectEq(0, NativeInterface.nativeSetPrevSentenceInfo(b(good)), "known ids");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void alarm(String root) {
        create(root);
        // The tagger's verb and noun are the expert's keywords: the alarm expert takes it.
        expectEq(0, turn(null, "pon una alarma mañana a las siete"), "alarm turn");
        expectEq(4, NativeInterface.nativeGetDomain(), "alarm domain");
        expectEq(1001, NativeInterface.nativeGetMainAction(), "alarm action");
        expectEq(13, NativeInterface.nativeGetDialogAct(), "alarm act");
        expectEq("dt_day=mañana", neNames(), "the day");
        expectEq("+1", NativeInterface.nativeGetNeAnnot(0), "tomorrow");
        expectEq("pon una alarma mañana a las siete", NativeInterface.nativeGetUserPostag(), "the tagged words");
        // The placeholder rules know no hour in words: the system asks for it.
        expectEq(2, NativeInterface.nativeGetSystemAction(), "asks for the time");
        expectEq("[2, 1]", Arrays.toString(NativeInterface.nativeGetQuestionList()), "hour and minute");
        NativeInterface.nativeBackupSentence();
        expectEq(1, NativeInterface.nativeGetMode(), "question mode");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void message(String root) {
        create(root);
        expectEq(0, turn(new Search(2, "Juan Pérez"), "manda un mensaje a juan pérez"), "message turn");
        expectEq(1083, NativeInterface.nativeGetMainAction(), "message action");
        expectEq(2, NativeInterface.nativeGetSystemAction(), "asks a question");
        expectEq("[9]", Arrays.toString(NativeInterface.nativeGetQuestionList()), "asks for the contents");
        expectEq(3, NativeInterface.nativeGetSlotCount(), "a message has three slots");
        expectEq(1, NativeInterface.nativeGetFilledCount(), "the contact fills one");
        expectEq(1, NativeInterface.nativeGetSlotInfo(), "partly filled");
        NativeInterface.nativeBackupSentence();
        expectEq(1, NativeInterface.nativeGetMode(), "question mode");

        expectEq(0, turn(new Search(2, "Juan Pérez"), "compra pan"), "answer turn");
        expectEq(1, NativeInterface.nativeGetDialogMode(), "the answer is read in question mode");
        expectEq(1083, NativeInterface.nativeGetMainAction(), "the answer continues the message");
        expectEq("vc_contents=compra pan vc_contact=juan pérez", neNames(), "contents filled, contact carried");
        expectEq(0, NativeInterface.nativeGetOneshot(), "an answer in question mode is not one shot");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void weather(String root) {
        create(root);
        expectEq(0, turn(new Search(13), "que tiempo hace en valencia"), "weather turn");
        expectEq(2, NativeInterface.nativeGetDomain(), "no weather results: web search domain");
        expectEq(12001, NativeInterface.nativeGetMainAction(), "web search action");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void cancel(String root) {
        create(root);
        int[] actions = new int[3];
        for (int i = 0; i < 3; ++i) {
            turn(new Search(0), "llama");
            actions[i] = NativeInterface.nativeGetSystemAction();
            String questions = Arrays.toString(NativeInterface.nativeGetQuestionList());
            if (i < 2) expectEq("[6, 8]", questions, "who, or which number");
            if (actions[i] != 7) NativeInterface.nativeBackupSentence();
        }
        expectEq("[2, 2, 7]", Arrays.toString(actions), "the same question three times cancels");
        expectEq(0, NativeInterface.nativeGetMode(), "and the cancel ends the question");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void cached(String root) {
        create(root);
        expectEq(0, turn(null, "hola"), "cached turn");
        expectEq("Hola, ¿en qué te ayudo?", NativeInterface.nativeGetSystemUtterence(), "stored system utterance");
        expectEq(1, NativeInterface.nativeGetNLGFlag(), "generation flag");
        expectEq(3, NativeInterface.nativeGetDomain(), "cached domain");
        // The engine writes no system text of its own.
        turn(new Search(2, "Juan Pérez"), "llama a juan pérez");
        expectEq("", NativeInterface.nativeGetSystemUtterence(), "no system text without the cache");
        expectEq(0, NativeInterface.nativeGetNLGFlag(), "no generation flag");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void stateText(String root) {
        create(root);
        NativeInterface.nativeSetDialConfirm(0);
        turn(new Search(8, "Juan Pérez", "Juan Pérez Casa", "Juan Pérez Oficina"), "llama a juan pérez");
        NativeInterface.nativeBackupSentence();
        String state = NativeInterface.nativeGetPrevSentenceInfo();
        expect(state != null && state.contains("juan pérez"), "the state text holds the turn: " + state);
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");

        create(root);
        expectEq(0, NativeInterface.nativeSetPrevSentenceInfo(b(state)), "state text back");
        expectEq(state, NativeInterface.nativeGetPrevSentenceInfo(), "the state survives a restart");
        expectEq(2, NativeInterface.nativeGetMode(), "and so does the mode: " + state);

        // A long state text reaches the reader whole: its last line still counts.
        StringBuilder longer = new StringBuilder(state);
        while (longer.length() < 2000) longer.append("[unknown_tag]\t0\n");
        longer.append("[config.mode]\t1\n");
        expectEq(0, NativeInterface.nativeSetPrevSentenceInfo(b(longer.toString())), "2000-byte state text");
        expectEq(1, NativeInterface.nativeGetMode(), "its last line was read");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    /** Without an engine (before creation, after termination) every operation says so. */
    static void expectNoEngine(String when) {
        int[] codes = {NativeInterface.nativeGetMode(), NativeInterface.nativeSetMode(1),
                       NativeInterface.nativeSetDomain(4), NativeInterface.nativeSetSpeechList(0, 0),
                       NativeInterface.nativeSetUserSelected(0), NativeInterface.nativeProcessNLU(),
                       NativeInterface.nativeCopyOutput(), NativeInterface.nativeSetSelectList(),
                       NativeInterface.nativeSetQuestionList(), NativeInterface.nativeDialogInitialize(),
                       NativeInterface.nativeSetPrevSentenceInfo(b("[domain]\tmobile\n[main_action]\tvc_call_dial\n")),
                       NativeInterface.nativeTerminate()};
        int[] want = new int[codes.length];
        Arrays.fill(want, -101);
        expectEq(Arrays.toString(want), Arrays.toString(codes), "no engine " + when);
        expectEq("", NativeInterface.nativeGetPrevSentenceInfo(), "no state text " + when);
    }

    static void bounds(String root) {
        expectNoEngine("before creation");
        byte[] longRoot = new byte[700];
        Arrays.fill(longRoot, (byte) 'r');
        expectEq(-100, NativeInterface.nativeCreate(longRoot), "a 700-byte root");
        NativeInterface.nativeTerminate();
        create(root);
        expectEq(-1, NativeInterface.nativeUserDataLoad(b("../x"), 0), "user data outside the list directory");
        expectEq(null, NativeInterface.nativeChangeWord(2, b("mensajes")), "change word type 2");
        expectEq("Messages", NativeInterface.nativeChangeWord(1, b("mensajes")), "change word type 1");

        // Indexes outside the staging areas store nothing and do not move the counts.
        NativeInterface.nativeInputSpeech(0, b("llama a juan pérez"));
        NativeInterface.nativeInputSpeech(30, b("fuera"));
        NativeInterface.nativeInputSpeech(-1, b("fuera"));
        NativeInterface.nativeInputQuestionText(3, 9);
        NativeInterface.nativeInputQuestionText(-1, 9);
        NativeInterface.nativeInputSelectTxt(50, b("fuera"));
        NativeInterface.nativeInputSelectName(-5, b("fuera"));
        NativeInterface.nativeInputSearchResult(-1, b("fuera"));
        expectEq(0, NativeInterface.nativeSetSpeechList(0, 0), "one hypothesis");
        expectEq(null, NativeInterface.nativeGetNeName(30), "entity getter past the list");
        expectEq(null, NativeInterface.nativeGetNeTxt(-1), "entity getter before the list");
        expectEq(0, NativeInterface.nativeGetNeAttr(1000), "entity attribute past the list");

        // A select name is cut to 49 bytes and leaves the entry's text alone; the select
        // list hands over the texts.
        NativeInterface.nativeInputSelectTxt(0, b("Juan Pérez"));
        byte[] name = new byte[60];
        Arrays.fill(name, (byte) 'n');
        NativeInterface.nativeInputSelectName(0, name);
        expectEq(0, NativeInterface.nativeSetSelectList(), "select list of one");
        String state = NativeInterface.nativeGetPrevSentenceInfo();
        expect(state.contains("[select]\t1\nJuan Pérez\n"), "the long name left the text: " + state);
        NativeInterface.nativeSetMode(2);
        turn(null, "el primero");
        expectEq(0, NativeInterface.nativeGetSelectIndex(), "the first entry is picked");

        // Search index 50 stores nothing and makes the count 50, which the list replaces.
        NativeInterface.nativeSetMode(0);
        NativeInterface.nativeInputSearchResult(50, b("fuera"));
        turn(new Search(2, "Juan Pérez"), "llama a juan pérez");
        expectEq(2, NativeInterface.nativeGetSelectType(), "search list after index 50");

        // Second turn: the count is the last index written + 1, whatever the first left.
        NativeInterface.nativeSetMode(0);
        turn(null, "borra la alarma", "borra la alarma de hoy", "borra todas las alarmas");
        NativeInterface.nativeBackupSentence();
        NativeInterface.nativeInputSpeech(0, b("pon una alarma"));
        expectEq(0, NativeInterface.nativeSetSpeechList(0, 0), "second turn input");
        NativeInterface.nativeProcessCaching();
        NativeInterface.nativeProcessNLU();
        NativeInterface.nativeCopyOutput();
        expectEq("pon una alarma", NativeInterface.nativeGetUserUtterence(), "only the new hypothesis");

        // An edit whose result would not fit is refused and leaves the utterance.
        NativeInterface.nativeSetMode(0);
        turn(new Search(2, "Juan Pérez"), "llama a juan pérez");
        byte[] huge = new byte[600];
        Arrays.fill(huge, (byte) 'x');
        expectEq(-1, NativeInterface.nativeChangeUserUtterance(b("vc_contact"), huge), "a result of 500 bytes or more");
        NativeInterface.nativeCopyOutput();
        expectEq("llama a juan pérez", NativeInterface.nativeGetUserUtterence(), "unchanged");
        expectEq(0, NativeInterface.nativeChangeUserUtterance(b("vc_contact"), b("ana gómez")), "a fitting edit");
        NativeInterface.nativeCopyOutput();
        expectEq("llama a ana gómez", NativeInterface.nativeGetUserUtterence(), "changed");
        // Huge arrays are cut at their buffers: a megabyte hypothesis keeps 499 bytes, a
        // megabyte of contacts and of state text are read as far as their buffers go.
        byte[] mega = new byte[1 << 20];
        Arrays.fill(mega, (byte) 'a');
        NativeInterface.nativeInputSpeech(0, mega);
        expectEq(0, NativeInterface.nativeSetSpeechList(0, 0), "a megabyte hypothesis");
        NativeInterface.nativeCopyOutput();
        expectEq(499, NativeInterface.nativeGetUserUtterence().length(), "cut to 499 bytes");
        byte[] lines = "pedro ruiz\n".repeat(100000).getBytes(StandardCharsets.UTF_8);
        expectEq(0, NativeInterface.nativeUserDataStringLoad(lines, 0), "a megabyte of contacts");
        byte[] kept = NativeInterface.nativeGetPrevSentenceInfo().getBytes(StandardCharsets.UTF_8);
        byte[] hugeState = Arrays.copyOf(kept, 1 << 20);
        Arrays.fill(hugeState, kept.length, hugeState.length, (byte) '\n');
        expectEq(0, NativeInterface.nativeSetPrevSentenceInfo(hugeState), "a megabyte of state text");
        expectEq(0, NativeInterface.nativeSetLocation(b("x"), 1L, 2L), "location");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
        expectNoEngine("after termination");
    }

    /** The application's worker thread runs every turn; the engine sees one call at a time. */
    static void manyTurns(String root) throws Exception {
        ExecutorService worker = Executors.newSingleThreadExecutor();
        try {
            worker.submit(() -> create(root)).get();
            NativeInterface.nativeSetDialConfirm(0);
            String[] utterances = {"llama a juan pérez", "borra la alarma", "hola", "manda un mensaje a ana gómez",
                                   "que tiempo hace en valencia"};
            for (int i = 0; i < 300; ++i) {
                final String u = utterances[i % utterances.length];
                int code = worker.submit(() -> {
                    int c = turn(new Search(2, "Juan Pérez"), u);
                    NativeInterface.nativeBackupSentence();
                    NativeInterface.nativeSetMode(0);
                    return c;
                }).get();
                expectEq(0, code, "turn " + i + " '" + u + "'");
                expectEq(u, NativeInterface.nativeGetUserUtterence(), "utterance of turn " + i);
            }
            expectEq(0, worker.submit(NativeInterface::nativeTerminate).get(), "terminate");
        } finally {
            worker.shutdown();
        }
    }

    /**
     * Two application threads at once, as a UI thread reading getters while a worker runs
     * a turn: each thread runs whole turns and reads every getter between them. The
     * engine serialises the calls; which thread's turn a getter sees is not fixed, so
     * only the codes and the shape of what comes back are checked.
     */
    static void hammer(Runnable create, Search search, String... utterances) throws Exception {
        create.run();
        NativeInterface.nativeSetDialConfirm(0);
        final int rounds = 200;
        java.util.concurrent.CyclicBarrier start = new java.util.concurrent.CyclicBarrier(2);
        ExecutorService pool = Executors.newFixedThreadPool(2);
        try {
            java.util.List<java.util.concurrent.Future<Integer>> done = new java.util.ArrayList<>();
            for (int t = 0; t < 2; ++t) {
                final int offset = t;
                done.add(pool.submit(() -> {
                    start.await();
                    int bad = 0;
                    for (int i = 0; i < rounds; ++i) {
                        String u = utterances[(i + offset) % utterances.length];
                        int code = turn(search, u);
                        if (code != 0 && code > -100) ++bad;
                        NativeInterface.nativeBackupSentence();
                        NativeInterface.nativeSetMode(0);
                        bad += readEverything() ? 0 : 1;
                    }
                    return bad;
                }));
            }
            for (java.util.concurrent.Future<Integer> f : done) expectEq(0, f.get(), "odd results under two threads");
        } finally {
            pool.shutdown();
        }
        // The engine still answers one thread as before; the first utterance is a call.
        expectEq(0, turn(search, utterances[0]), "a turn after the two threads");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "the call is understood");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    /** Every getter of the output; false when one gives what no output holds. */
    static boolean readEverything() {
        boolean ok = NativeInterface.nativeGetUserUtterence() != null && NativeInterface.nativeGetSystemUtterence() != null
                && NativeInterface.nativeGetUserPostag() != null && NativeInterface.nativeGetPrevSentenceInfo() != null
                && NativeInterface.nativeGetQuestionList() != null;
        int n = NativeInterface.nativeGetNENum();
        for (int i = 0; i < n; ++i) {
            NativeInterface.nativeGetNeName(i);
            NativeInterface.nativeGetNeTxt(i);
            NativeInterface.nativeGetNeAnnot(i);
            NativeInterface.nativeGetNeAttr(i);
        }
        int m = NativeInterface.nativeGetSelectNum();
        for (int i = 0; i < m; ++i) {
            NativeInterface.nativeGetSelectName(i);
            NativeInterface.nativeGetSelectTxt(i);
            NativeInterface.nativeGetSelectAnnot(i);
            NativeInterface.nativeGetSelectAttr(i);
        }
        int[] ints = {NativeInterface.nativeGetMode(), NativeInterface.nativeGetDialogMode(), NativeInterface.nativeGetDomain(),
                      NativeInterface.nativeGetClassifyType(), NativeInterface.nativeGetMainAction(),
                      NativeInterface.nativeGetDialogAct(), NativeInterface.nativeGetSystemAction(),
                      NativeInterface.nativeGetSelectType(), NativeInterface.nativeGetSelectIndex(),
                      NativeInterface.nativeGetTmChangeAction(), NativeInterface.nativeGetTmDuplication(),
                      NativeInterface.nativeGetTmError(), NativeInterface.nativeGetTmChangeDomain(),
                      NativeInterface.nativeGetTmChangeMainAction(), NativeInterface.nativeGetTmBeforeDomain(),
                      NativeInterface.nativeGetTmBeforeMainAction(), NativeInterface.nativeGetSlotCount(),
                      NativeInterface.nativeGetFilledCount(), NativeInterface.nativeGetSlotInfo(),
                      NativeInterface.nativeGetOneshot(), NativeInterface.nativeGetSameQuestionCount(),
                      NativeInterface.nativeGetNLGFlag(), NativeInterface.nativeGetInAppFlag()};
        return ok && n >= 0 && m >= 0 && ints[0] >= 0;
    }

    static void threads(String root) throws Exception {
        hammer(() -> create(root), new Search(2, "Juan Pérez"), "llama a juan pérez", "borra la alarma", "hola",
               "manda un mensaje a ana gómez", "pon una alarma mañana a las siete", "que tiempo hace en valencia");
    }

    static int openFiles() {
        String[] fds = new java.io.File("/proc/self/fd").list();
        return fds == null ? -1 : fds.length;
    }

    /**
     * The application creating the engine again while it lives: each create succeeds,
     * holds no more files than the first, and leaves a working engine.
     */
    static void recreate(Runnable create, Runnable turnWorks) {
        create.run();
        turnWorks.run();
        final int files = openFiles();
        for (int i = 0; i < 100; ++i) create.run();
        // No more than before: the JVM itself may close one of its own files meanwhile.
        final int after = openFiles();
        expect(after >= 0 && after <= files, "open files after 100 more creates: " + after + ", first " + files);
        turnWorks.run();
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
        expectEq(-101, NativeInterface.nativeTerminate(), "one terminate ends the engine");
    }

    static void recreate(String root) {
        recreate(() -> create(root), () -> {
            NativeInterface.nativeSetDialConfirm(0);
            expectEq(0, turn(new Search(2, "Juan Pérez"), "llama a juan pérez"), "a call");
            expectEq(1011, NativeInterface.nativeGetMainAction(), "the call is understood");
        });
    }

    /**
     * A copy of root whose files link to root's, but for name under db/locale/, which is
     * left out ("missing"), cut to its first cut bytes ("cut:N" with N < 0 counting from
     * the end), or has its first 16 bytes set to 0xFF ("garbled").
     */
    static java.nio.file.Path damagedRoot(String root, String locale, String name, String damage) throws Exception {
        java.nio.file.Path from = java.nio.file.Paths.get(root);
        java.nio.file.Path to = java.nio.file.Files.createTempDirectory("dialogue-root");
        java.nio.file.Path target = from.resolve("db").resolve(locale).resolve(name);
        try (java.util.stream.Stream<java.nio.file.Path> all = java.nio.file.Files.walk(from)) {
            for (java.nio.file.Path p : (Iterable<java.nio.file.Path>) all::iterator) {
                java.nio.file.Path copy = to.resolve(from.relativize(p).toString());
                if (java.nio.file.Files.isDirectory(p)) {
                    java.nio.file.Files.createDirectories(copy);
                } else if (!p.equals(target)) {
                    java.nio.file.Files.createSymbolicLink(copy, p.toAbsolutePath());
                } else if (!damage.equals("missing")) {
                    byte[] bytes = java.nio.file.Files.readAllBytes(p);
                    if (damage.startsWith("cut:")) {
                        int n = Integer.parseInt(damage.substring(4));
                        bytes = Arrays.copyOf(bytes, n < 0 ? bytes.length + n : n);
                    } else {
                        Arrays.fill(bytes, 0, Math.min(16, bytes.length), (byte) 0xFF);
                    }
                    java.nio.file.Files.write(copy, bytes);
                }
            }
        }
        return to;
    }

    static void removeTree(java.nio.file.Path tree) throws Exception {
        try (java.util.stream.Stream<java.nio.file.Path> all = java.nio.file.Files.walk(tree)) {
            for (java.nio.file.Path p : (Iterable<java.nio.file.Path>) all.sorted(java.util.Comparator.reverseOrder())::iterator) {
                java.nio.file.Files.delete(p);
            }
        }
    }

    /** Each damage {file, how} of the root's databases fails creation with the resource code; the whole root creates. */
    static void brokenResources(String root, String locale, String[][] damages) throws Exception {
        for (String[] d : damages) {
            java.nio.file.Path broken = damagedRoot(root, locale, d[0], d[1]);
            try {
                expectEq(-100, NativeInterface.nativeCreate(b(broken + "/")), d[0] + " " + d[1]);
                NativeInterface.nativeTerminate();
            } finally {
                removeTree(broken);
            }
        }
        java.nio.file.Path whole = damagedRoot(root, locale, "none", "missing");
        try {
            expectEq(0, NativeInterface.nativeCreate(b(whole + "/")), "the undamaged copy");
            expectEq(0, NativeInterface.nativeTerminate(), "terminate");
        } finally {
            removeTree(whole);
        }
    }

    /** One conversation case over a resource root. */
    interface Case {
        void run(String root) throws Exception;
    }

    /** Loads the library (args[2]), runs the case args[1] over the root args[0], and exits 1 on a failed check. */
    static void run(String[] args, java.util.Map<String, Case> cases) throws Exception {
        System.loadLibrary(args[2]);
        Case chosen = cases.get(args[1]);
        if (chosen == null) throw new IllegalArgumentException(args[1]);
        chosen.run(args[0]);
        if (failures > 0) {
            System.err.println(failures + " failure(s)");
            System.exit(1);
        }
        System.out.println("ok " + args[1]);
    }

    public static void main(String[] args) throws Exception {
        run(args, java.util.Map.ofEntries(
                java.util.Map.entry("dial", (Case) DialogueTurns::dial),
                java.util.Map.entry("alarm", (Case) DialogueTurns::alarm),
                java.util.Map.entry("message", (Case) DialogueTurns::message),
                java.util.Map.entry("weather", (Case) DialogueTurns::weather),
                java.util.Map.entry("cancel", (Case) DialogueTurns::cancel),
                java.util.Map.entry("cached", (Case) DialogueTurns::cached),
                java.util.Map.entry("state", (Case) DialogueTurns::stateText),
                java.util.Map.entry("bounds", (Case) DialogueTurns::bounds),
                java.util.Map.entry("many", (Case) DialogueTurns::manyTurns),
                java.util.Map.entry("threads", (Case) DialogueTurns::threads),
                java.util.Map.entry("recreate", (Case) DialogueTurns::recreate),
                java.util.Map.entry("lists", (Case) DialogueTurns::lists),
                java.util.Map.entry("instead", (Case) DialogueTurns::instead)));
    }
}
