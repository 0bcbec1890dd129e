package dialoguetest;

import com.qze.nlp.engine.NativeInterface;
import java.nio.charset.Charset;

/**
 * The dialogue application's calls on libspeechdialog_ko from a real JVM, one
 * conversation per process: whole Korean turns in the application's order over a Korean
 * resource root the build assembled. The application hands the engine CP949 bytes and
 * reads its strings back decoded as CP949. Arguments: the resource root, the case, the
 * library.
 */
public class KoreanTurns {
    static void expect(boolean ok, String what) { DialogueTurns.expect(ok, what); }
    static void expectEq(Object want, Object got, String what) { DialogueTurns.expectEq(want, got, what); }
    static String neNames() { return DialogueTurns.neNames(); }

    static int turn(int type, String[] results, String... hypotheses) {
        return DialogueTurns.turn(type < 0 ? null : new DialogueTurns.Search(type, results), hypotheses);
    }

    static final String[] MOM = {"엄마"};
    static final String[] NONE = {};
    static final int DOMAIN_UNKNOWN = 1;

    static int index(String name) {
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            if (name.equals(NativeInterface.nativeGetNeName(i))) return i;
        }
        return -1;
    }

    static String annotation(String name) {
        int i = index(name);
        return i < 0 ? null : NativeInterface.nativeGetNeAnnot(i);
    }

    static void create(String root) {
        DialogueTurns.charset = Charset.forName("x-windows-949");
        expectEq(0, NativeInterface.nativeCreate(DialogueTurns.b(root)), "nativeCreate");
        expectEq(0, NativeInterface.nativeUserDataStringLoad(DialogueTurns.b("엄마\n홍길동\n"), 0), "contacts");
    }

    static void dial(String root) {
        create(root);
        NativeInterface.nativeSetDialConfirm(0);
        expectEq(0, turn(2, MOM, "내일 오후 세시에 엄마에게 전화해줘"), "dial turn");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "dial action: " + neNames());
        // A call keeps only its contact and number entities: the time is heard, not kept.
        expectEq("vc_contact=엄마", neNames(), "the contact");
        expectEq("엄마", annotation("vc_contact"), "the contact's annotation");
        expectEq(5, NativeInterface.nativeGetSystemAction(), "one result, no confirmation: run");
        expectEq(0, NativeInterface.nativeGetMode(), "normal mode after the call");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void yes(String root) {
        create(root);
        expectEq(0, turn(2, MOM, "엄마에게 전화해줘"), "dial turn");
        expectEq(4, NativeInterface.nativeGetSystemAction(), "confirmation on: confirm");
        NativeInterface.nativeBackupSentence();
        expectEq(3, NativeInterface.nativeGetMode(), "next turn answers yes or no");
        expectEq(0, turn(2, MOM, "네"), "yes turn");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "the yes keeps the call");
        expectEq(5, NativeInterface.nativeGetSystemAction(), "the yes runs the call");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void message(String root) {
        create(root);
        expectEq(0, turn(2, MOM, "엄마한테 문자 보내줘"), "message turn");
        expectEq(1083, NativeInterface.nativeGetMainAction(), "message action: " + neNames());
        expectEq("엄마", annotation("vc_contact"), "the addressee: " + neNames());
        expectEq(2, NativeInterface.nativeGetSystemAction(), "asks a question");
        NativeInterface.nativeBackupSentence();
        expectEq(1, NativeInterface.nativeGetMode(), "question mode");
        expectEq(0, turn(2, MOM, "집에 언제 와"), "answer turn");
        expectEq(1083, NativeInterface.nativeGetMainAction(), "the answer continues the message");
        expectEq("집에 언제 와", annotation("vc_contents"), "the answer fills the contents: " + neNames());
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void alarm(String root) {
        create(root);
        expectEq(0, turn(-1, NONE, "내일 오후 세시에 알람 맞춰줘"), "alarm turn");
        expectEq(1001, NativeInterface.nativeGetMainAction(), "alarm action: " + neNames());
        expectEq("15", annotation("tm_hour"), "the afternoon hour: " + neNames());
        expectEq(1, NativeInterface.nativeGetNeAttr(index("tm_hour")), "at three");
        expectEq("+1", annotation("dt_day"), "the day: " + neNames());
        expectEq(0, NativeInterface.nativeGetMode(), "nothing asked");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void cached(String root) {
        create(root);
        expectEq(0, turn(-1, NONE, "안녕"), "cached turn");
        expectEq("안녕하세요, 무엇을 도와드릴까요?", NativeInterface.nativeGetSystemUtterence(), "stored system utterance");
        expectEq(1, NativeInterface.nativeGetNLGFlag(), "generation flag");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void holiday(String root) {
        create(root);
        expectEq(0, turn(-1, NONE, "추석 일정 알려줘"), "holiday turn");
        expect(index("dt_holiday") >= 0, "the holiday: " + neNames());
        expectEq("음력", annotation("dt_lunar"), "lunar: " + neNames());
        expectEq("8", annotation("dt_month"), "its lunar month: " + neNames());
        expectEq("15", annotation("dt_day"), "its lunar day: " + neNames());
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    /** Long and damaged utterances: the turn is refused or runs, and the engine keeps going. */
    static void damaged(String root) {
        create(root);
        StringBuilder longer = new StringBuilder();
        while (longer.length() < 400) longer.append("엄마한테 사랑한다고 문자 보내줘 ");
        int code = turn(2, MOM, longer.toString());
        expect(code == 0 || code < 0, "a long utterance is taken or refused: " + code);
        byte[] whole = DialogueTurns.b("엄마한테 사랑한다고 문자 보내줘");
        byte[] cut = java.util.Arrays.copyOf(whole, whole.length - 1);  // a lost trail byte
        code = DialogueTurns.turnBytes(new DialogueTurns.Search(2, MOM), cut);
        expect(code == 0 || code < 0, "a cut utterance is taken or refused: " + code);
        for (int i = 0; i < NativeInterface.nativeGetNENum(); ++i) {
            byte[] text = NativeInterface.nativeGetNeTxt(i).getBytes(DialogueTurns.charset);
            expect(text.length < 81, "an entity text within its buffer");
        }
        expectEq(0, turn(2, MOM, "엄마에게 전화해줘"), "the next turn");
        expectEq(1011, NativeInterface.nativeGetMainAction(), "the next turn is understood: " + neNames());
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void threads(String root) throws Exception {
        DialogueTurns.hammer(() -> create(root), new DialogueTurns.Search(2, MOM), "엄마에게 전화해줘", "안녕",
                "엄마한테 문자 보내줘", "내일 오후 세시에 알람 맞춰줘", "추석 일정 알려줘");
    }

    /** Every Hangul syllable reaches the engine as CP949 and comes back as itself. */
    static void hangul(String root) {
        create(root);
        final int per = 200;  // 400 bytes, within the 499 of an utterance
        int lost = 0;
        for (int first = 0xAC00; first <= 0xD7A3; first += per) {
            StringBuilder text = new StringBuilder();
            for (int c = first; c < first + per && c <= 0xD7A3; ++c) text.appendCodePoint(c);
            String want = text.toString();
            NativeInterface.nativeInputSpeech(0, DialogueTurns.b(want));
            expectEq(0, NativeInterface.nativeSetSpeechList(0, 0), "syllables from U+" + Integer.toHexString(first));
            NativeInterface.nativeCopyOutput();
            String got = NativeInterface.nativeGetUserUtterence();
            for (int i = 0; i < want.length(); ++i) {
                if (got == null || i >= got.length() || got.charAt(i) != want.charAt(i)) ++lost;
            }
        }
        expectEq(0, lost, "syllables that did not come back");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    /** A reply naming someone else or another action re-asks or is that request; "네" still confirms. */
    static void instead(String root) {
        create(root);
        DialogueTurns.pendingThenReplies(new DialogueTurns.Search(2, MOM), "엄마에게 전화해줘", "엄마",
                new String[] {"홍길동에게 전화해줘", "내일 오후 세시에 알람 맞춰줘"}, "네", "응");
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void recreate(String root) {
        DialogueTurns.recreate(() -> create(root), () -> {
            NativeInterface.nativeSetDialConfirm(0);
            expectEq(0, turn(2, MOM, "엄마에게 전화해줘"), "a call");
            expectEq(1011, NativeInterface.nativeGetMainAction(), "the call is understood");
        });
    }

    /** User data before creation is refused, not taken and then lost. */
    static void early(String root) {
        DialogueTurns.charset = Charset.forName("x-windows-949");
        byte[] contacts = DialogueTurns.b("엄마\n홍길동\n");
        expectEq(-1, NativeInterface.nativeUserDataStringLoad(contacts, 0), "contacts before creation");
        expectEq(-1, NativeInterface.nativeUserDataInsert(DialogueTurns.b("엄마"), 0), "one contact before creation");
        expectEq(-1, NativeInterface.nativeUserDataLoad(DialogueTurns.b("contacts.txt"), 0), "a file before creation");
        expectEq(-1, NativeInterface.nativeUserDataUnload(), "unload before creation");
        create(root);
        NativeInterface.nativeSetDialConfirm(0);
        expectEq(0, turn(2, MOM, "엄마에게 전화해줘"), "the contacts given after creation serve");
        expectEq("엄마", annotation("vc_contact"), "the contact: " + neNames());
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    /** One turn of `row` (utterance, then entity names each with the number its annotation
     * holds, "-" for none of that name) that must reach `action`. */
    static void numbers(int action, String[] row) {
        expectEq(0, turn(-1, NONE, row[0]), row[0]);
        expectEq(action, NativeInterface.nativeGetMainAction(), row[0] + ": " + neNames());
        for (int k = 1; k < row.length; k += 2) {
            String got = annotation(row[k]);
            boolean right = row[k + 1].equals("-") ? got == null
                    : got != null && got.replaceAll("^[+]", "").equals(row[k + 1]);
            expect(right, row[0] + ": " + row[k] + " " + got + " (" + neNames() + ")");
        }
        NativeInterface.nativeBackupSentence();
        NativeInterface.nativeDialogInitialize();
    }

    /** Over the root trained on the Korean corpus: requests of every kind reach their action. */
    static void domains(String root) {
        create(root);
        NativeInterface.nativeSetDialConfirm(0);
        String[][] requests = {
                // utterance, main action the app is given, an entity it carries ("" none)
                {"부산 날씨 어때요", "2011", "lc_city"}, {"빅뱅 노래 틀어 줘", "13001", "music_keyword"},
                {"카메라 좀 켜줘", "1501", "vc_apps"}, {"블루투스 꺼 줘", "1302", "vc_device"},
                {"와이파이 켜 주세요", "1301", "vc_device"}, {"서울역까지 길 안내해줘", "4001", "lc_poi"},
                {"근처 주유소 어디 있어", "6001", "lc_poi"}, 
                {"내일 일정 뭐 있어", "1074", "dt_day"}, {"알람 꺼 줘", "1006", ""},
                // news reaches the app as a web search in the news category
                {"경제 뉴스 보여줘", "12001", "web_category"}, {"다음 곡으로 넘겨줘", "13006", ""},
                // a web search is one when a word asks for the web beside the query
                {"오늘 환율 검색해줘", "12001", "web_contents"}, {"축구 결과 찾아봐", "12001", "web_contents"},
                // the confirmation rules keep requests said in words no training turn has whole
                {"셀카 찍어줘", "1501", ""}, {"할머니께 문자 남겨 드려", "1083", "vc_contact"},
                // the remote control, contacts, a reply, the stopwatch; a memo's delete reaches the
                // app as the memo list it deletes from
                {"티비 소리 좀 줄여줘", "24006", ""}, {"에어컨 온도 내려줘", "25004", ""},
                {"엄마 전화번호 알려줘", "1024", "vc_contact"}, {"엄마한테 답장 보내줘", "1084", "vc_contact"},
                {"스톱워치 시작해줘", "1601", ""}, {"메모 지워줘", "1044", ""},
                // a city of the world clock fills its slot, so the request is not the local time
                {"뉴욕 지금 몇 시야", "1101", "lc_wcity"}};
        for (String[] r : requests) {
            expectEq(0, turn(-1, NONE, r[0]), r[0]);
            expectEq(Integer.parseInt(r[1]), NativeInterface.nativeGetMainAction(), r[0] + ": " + neNames());
            expect(NativeInterface.nativeGetDomain() != DOMAIN_UNKNOWN, r[0] + " is understood");
            if (!r[2].isEmpty()) expect(index(r[2]) >= 0, r[0] + " carries " + r[2] + ": " + neNames());
            NativeInterface.nativeBackupSentence();
            NativeInterface.nativeDialogInitialize();
        }
        // A timer's length, in words or digits, spaced or not, is its units with their numbers.
        String[][] timers = {
                {"삼분 타이머 설정해줘", "tm_minute", "3"}, {"십오 분 타이머 맞춰줘", "tm_minute", "15"},
                {"한 시간 반 타이머 맞춰줘", "tm_hour", "1", "tm_minute", "30"},
                {"30초 타이머 시작해줘", "tm_second", "30"}, {"25분 타이머 맞춰줘", "tm_minute", "25"},
                {"1시간 20분 뒤에 알려줘", "tm_hour", "1", "tm_minute", "20"}};
        for (String[] r : timers) numbers(1091, r);
        // A number word is read whole or not at all, never as the shorter number it ends with
        // (사십오분 is not 15분, 사십초 not 10초); "-" wants no such entity.
        String[][] timesInWords = {
                {"1091", "사십오분 타이머 맞춰줘", "tm_minute", "-"}, {"1091", "사십초 타이머 맞춰줘", "tm_second", "-"},
                {"1091", "십오분 타이머 맞춰줘", "tm_minute", "15"}, {"1091", "이십분 타이머 맞춰줘", "tm_minute", "20"},
                {"1091", "이십오분 타이머 맞춰줘", "tm_minute", "25"}, {"1091", "삼십초 타이머 맞춰줘", "tm_second", "30"},
                {"1091", "45분 타이머 맞춰줘", "tm_minute", "45"},
                {"1001", "한시 사십오분에 알람 맞춰줘", "tm_hour", "1", "tm_minute", "-"},
                {"1001", "오후 세시 이십분에 알람 맞춰줘", "tm_hour", "15", "tm_minute", "20"}};
        for (String[] r : timesInWords) numbers(Integer.parseInt(r[0]), java.util.Arrays.copyOfRange(r, 1, r.length));
        // Help and the battery keep their action in the domain "unknown", once their rule kept
        // it; a post names its network; a share said outside the gallery or the browser is
        // answered with the guide to that application.
        String[][] answered = {
                // utterance, domain, main action, an entity it carries ("" none)
                {"배터리 얼마나 남았어", "1", "1201", ""}, {"너 뭐 할 수 있어", "1", "16001", ""},
                {"도움말 보여 주세요", "1", "16002", ""},
                {"페이스북에 주말에 여행 간다라고 올려줘", "24", "22001", "sns_engine"},
                {"이 사진 문자로 보내줘", "25", "23001", ""}, {"이 페이지 트위터에 공유해줘", "25", "23002", ""}};
        for (String[] r : answered) {
            expectEq(0, turn(-1, NONE, r[0]), r[0]);
            expectEq(Integer.parseInt(r[1]), NativeInterface.nativeGetDomain(), r[0] + ": domain");
            expectEq(Integer.parseInt(r[2]), NativeInterface.nativeGetMainAction(), r[0] + ": " + neNames());
            if (r[1].equals("1")) expectEq(2, NativeInterface.nativeGetClassifyType(), r[0] + " kept by its rule");
            if (!r[3].isEmpty()) expect(index(r[3]) >= 0, r[0] + " carries " + r[3] + ": " + neNames());
            NativeInterface.nativeBackupSentence();
            NativeInterface.nativeDialogInitialize();
        }
        // Inside the gallery a share becomes a message with the picture attached, or a post.
        String[][] shared = {{"이 사진 엄마에게 보내줘", "1083", "vc_contact"}, {"이 사진 페이스북에 올려줘", "22001", "sns_engine"}};
        for (String[] r : shared) {
            expectEq(0, NativeInterface.nativeSetDomain(21), "the gallery");
            expectEq(0, turn(-1, NONE, r[0]), r[0]);
            expectEq(Integer.parseInt(r[1]), NativeInterface.nativeGetMainAction(), r[0] + ": " + neNames());
            expect(index(r[2]) >= 0 && index("attach_type") >= 0, r[0] + " carries " + r[2] + " and the picture: " + neNames());
            NativeInterface.nativeBackupSentence();
            NativeInterface.nativeDialogInitialize();
        }
        // Fillers alone ask for nothing: no rule confirms the classifiers' guess.
        for (String filler : new String[] {"음 저기 그", "아 진짜 모르겠다", "저기요 좀", "어 음 잠깐만"}) {
            expectEq(0, turn(-1, NONE, filler), filler);
            expectEq(DOMAIN_UNKNOWN, NativeInterface.nativeGetDomain(),
                     filler + ": " + NativeInterface.nativeGetMainAction());
            NativeInterface.nativeBackupSentence();
            NativeInterface.nativeDialogInitialize();
        }
        expectEq(0, NativeInterface.nativeTerminate(), "terminate");
    }

    static void broken(String root) throws Exception {
        DialogueTurns.charset = Charset.forName("x-windows-949");
        DialogueTurns.brokenResources(root, "ko_KR", new String[][] {
                {"QZP.db", "missing"}, {"QZP.db", "cut:-100"}, {"QZP.db", "cut:6"}, {"QZP.db", "garbled"},
                {"QZNM.db", "missing"}, {"QZNM.db", "garbled"}, {"QZNM.db", "cut:-8"},
                {"QZXXXXXXX.db", "missing"}, {"QZXXXXXXX.db", "cut:20"}});
    }

    public static void main(String[] args) throws Exception {
        DialogueTurns.run(args, java.util.Map.ofEntries(
                java.util.Map.entry("dial", (DialogueTurns.Case) KoreanTurns::dial),
                java.util.Map.entry("yes", (DialogueTurns.Case) KoreanTurns::yes),
                java.util.Map.entry("message", (DialogueTurns.Case) KoreanTurns::message),
                java.util.Map.entry("alarm", (DialogueTurns.Case) KoreanTurns::alarm),
                java.util.Map.entry("cached", (DialogueTurns.Case) KoreanTurns::cached),
                java.util.Map.entry("holiday", (DialogueTurns.Case) KoreanTurns::holiday),
                java.util.Map.entry("damaged", (DialogueTurns.Case) KoreanTurns::damaged),
                java.util.Map.entry("threads", (DialogueTurns.Case) KoreanTurns::threads),
                java.util.Map.entry("hangul", (DialogueTurns.Case) KoreanTurns::hangul),
                java.util.Map.entry("instead", (DialogueTurns.Case) KoreanTurns::instead),
                java.util.Map.entry("recreate", (DialogueTurns.Case) KoreanTurns::recreate),
                java.util.Map.entry("early", (DialogueTurns.Case) KoreanTurns::early),
                java.util.Map.entry("broken", (DialogueTurns.Case) KoreanTurns::broken),
                java.util.Map.entry("domains", (DialogueTurns.Case) KoreanTurns::domains)));
    }
}
