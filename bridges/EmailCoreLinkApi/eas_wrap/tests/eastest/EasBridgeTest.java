// Drives EmailEASJNI as the e-mail application does, against the engine stand-in: what
// reaches the engine for each native, the guarded natives before the engine starts, the
// texts in both encodings, the HTTP-queue callbacks (stopCB's monitor from two threads),
// the result converters and every record field. Exits non-zero on any failure.
package eastest;

import com.qze.email.data.EASValidateCertRespElements;
import com.qze.email.jni.eas.EmailEASJNI;
import com.qze.email.jni.eas.stEASResolveRecipientElements_t;

import java.util.List;

public final class EasBridgeTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    /** What one action made the engine record. */
    static String engine(Runnable action) {
        Engine.clear();
        action.run();
        return Engine.calls();
    }

    static String logOf(Runnable action) {
        Engine.startLog();
        action.run();
        return Engine.stopLog();
    }

    // U+1F600: 4 bytes in true UTF-8, a surrogate pair of 3 bytes each in modified UTF-8.
    static final String FACE = "a\uD83D\uDE00";
    static final String FACE_TRUE = "\"a\\xf0\\x9f\\x98\\x80\"";
    static final String FACE_MODIFIED = "\"a\\xed\\xa0\\xbd\\xed\\xb8\\x80\"";

    static void service() {
        // Before the engine starts, the four guarded natives refuse.
        String log = logOf(() -> {
            check(EmailEASJNI.getEASProtocolVersion(1) == -1, "protocol version refused before start");
            check(EmailEASJNI.getClassCollectionID(1, 2) == null, "collection id refused before start");
            check(EmailEASJNI.get_EASSettingData(3) == 0, "settings read refused before start");
            EmailEASJNI.set_EASSettingData(3, EmailEASJNI.new_stEASSettingData_t());
        });
        for (String n : new String[] {"getEASProtocolVersion", "getClassCollectionID", "get_EASSettingData",
                                      "set_EASSettingData"})
            check(log.contains("[eas_wrap] JVM null EAS is not initialized.  " + n + " Fail"), n + " logs its refusal");
        check(log.contains("-- called from") && log.contains("jni/EmailCoreLinkApi/eas_wrap"),
              "each line is followed by where it was called from");
        check(Engine.calls().isEmpty(), "nothing reached the engine");

        String[][] kinds = {
            {"1", "JNI_StartEAS()"}, {"3", "EAS_ProcessEvent(50, 70, 132)"}, {"4", "EAS_ProcessNWSigChange(50)"},
            {"5", "EAS_ProcessHttpEvent(50)"}, {"6", "EAS_ProcessCallEvent(6)"}, {"7", "EAS_ProcessCallEvent(7)"},
            {"8", "EAS_ProcessEvent(35, 70, 50)"}, {"0", ""}, {"9", ""},
        };
        for (String[] k : kinds) {
            String got = engine(() -> EmailEASJNI.requestEASService(11, Integer.parseInt(k[0]), 50, 60, 70));
            check(got.equals(k[1].isEmpty() ? "" : k[1] + "\n"), "kind " + k[0] + " gives " + got.trim());
        }
        check(engine(() -> EmailEASJNI.requestEASService(11, 8, 0, 60, 70)).isEmpty(), "kind 8 with x5 0 does nothing");

        check(EmailEASJNI.getEASProtocolVersion(1) == 141, "protocol version once started");
        int frees = Engine.textFrees();
        check("collection 4:5".equals(EmailEASJNI.getClassCollectionID(4, 5)) && Engine.textFrees() == frees + 1,
              "collection id, its text freed by the engine");
        check(EmailEASJNI.getClassCollectionID(-1, 0) == null, "no collection id gives null");
        check("SEC".equals(EmailEASJNI.getDeviceIdPrefix()), "device id prefix");
        long settings = EmailEASJNI.get_EASSettingData(3);
        check(settings != 0 && EmailEASJNI.stEASSettingData_t_bAutoPush_get(settings, null) == 1 &&
              EmailEASJNI.stEASSettingData_t_nMaxAttachSize_get(settings, null) == 5 << 20,
              "settings read into a new record");
        EmailEASJNI.stEASSettingData_t_nMaxAttachSize_set(settings, null, 77);
        check(engine(() -> EmailEASJNI.set_EASSettingData(3, settings))
                  .equals("ProcessEASUpdateSettingData(3, push 1, attach 77)\n"), "settings written back");
        EmailEASJNI.delete_stEASSettingData_t(settings);
        check(logOf(() -> EmailEASJNI.set_EASSettingData(3, 0)).contains("jarg2 is null."), "a null settings handle");
        check(EmailEASJNI.ProcessEASResetSyncStatus(2, 3) == 5, "reset sync status passes the result");
        check(engine(() -> EmailEASJNI.LoggingEnableEAS(true)).equals("EAS_LOG_ENABLE(1)\n"), "logging on");
        check(engine(() -> EmailEASJNI.progressCB(9, 1, 2, 3, 4)).equals("EASHttpQ_PROGRESS_JAVA_CB(1, 2, 3, 4)\n"),
              "progress callback");
        byte[] data = {1, 2, 3};
        String got = engine(() -> check(EmailEASJNI.dataCB(9, 5, data, 0x100000003L, 6) == 3, "data callback result"));
        check(got.equals("EASHttpQ_DATA_JAVA_CB(5, 010203, 3, 6)\n") && data[0] == 2,
              "data callback: the low 32 bits of the length, the engine's writes copied back");
        check(engine(() -> EmailEASJNI.destroyCB(9, 1, 2)).equals("EASHttpQ_DESTROY_JAVA_CB(1, 2)\n"), "destroy");
        check(engine(() -> EmailEASJNI.enablePkgLog(9, 1)).equals("EASHttpQ_enablePkgLog(1)\n"), "package log");
    }

    static void stopCallback() throws Exception {
        Object lock = new Object();
        check(engine(() -> EmailEASJNI.stopCB(lock, 1, 2, null, 3, 4)).equals("EASHttpQ_STOP_JAVA_CB(1, 2, null, 3, 4)\n"),
              "stop callback with a null text reaches the engine");
        check(engine(() -> EmailEASJNI.stopCB(lock, 1, 2, FACE, 3, 4))
                  .equals("EASHttpQ_STOP_JAVA_CB(1, 2, " + FACE_MODIFIED + ", 3, 4)\n"), "stop callback text");
        // The monitor is left: another thread can take it at once.
        Thread other = new Thread(() -> {
            synchronized (lock) {
                lock.notifyAll();
            }
        });
        other.start();
        other.join(5000);
        check(!other.isAlive(), "stopCB left the monitor");
        // And while another thread holds it, stopCB waits.
        final boolean[] done = {false};
        Thread caller;
        synchronized (lock) {
            caller = new Thread(() -> {
                EmailEASJNI.stopCB(lock, 1, 2, "x", 3, 4);
                done[0] = true;
            });
            caller.start();
            Thread.sleep(200);
            check(!done[0], "stopCB waits for the monitor");
        }
        caller.join(5000);
        check(done[0], "...and runs once it is free");
    }

    static void itemOperations() {
        long list = EmailEASJNI.new_EASRequestData();
        check(Engine.zeroFilled(list, 16), "a new request list is zero-filled");
        String got = engine(() -> EmailEASJNI.EASRequestData_fetchData(list, "a", null, "c", "d", FACE, 0x700000009L,
                                                                       "g", "h", "i"));
        check(got.equals("ItemOpAddList_Fetch(\"a\", null, \"c\", \"d\", " + FACE_MODIFIED +
                         ", 9, \"g\", \"h\", \"i\")\nItemOp_AppendList(list, fetch, 1)\n"), "fetch: " + got);
        got = engine(() -> EmailEASJNI.EASRequestData_severSearchValues_set(list, FACE, "2", "3", "4", FACE, "6", 7, 8,
                                                                            9, 10, 11));
        check(got.equals("ItemOp_CreateItem_Search(" + FACE_MODIFIED + ", \"2\", \"3\", \"4\", " + FACE_TRUE +
                         ", \"6\", 7, 8, 9, 10, 11)\nItemOp_AppendList(list, search, 3)\n"),
              "search: only the fifth text as true UTF-8: " + got);
        check(engine(() -> EmailEASJNI.EASRequestData_moveData(list, 4, true, false, "dest"))
                  .equals("ItemOpAddList_Move(4, 1, 0, \"dest\")\nItemOp_AppendList(list, move, 4)\n"), "move");
        check(engine(() -> EmailEASJNI.EASResolveRecipientRequestData_Values_set(list, "to", null, "x", 1, 2, 3))
                  .equals("ItemOpAddList_RR(\"to\", null, \"x\", 1, 2, 3)\nItemOp_AppendList(list, rr, 5)\n"),
              "resolve recipients");
        check(engine(() -> EmailEASJNI.EASValidateCertRequestData_Values_set(list, 2))
                  .equals("ItemOpAddList_ValidateCert(2)\nItemOp_AppendList(list, cert, 6)\n"), "validate certificate");
        check(engine(() -> EmailEASJNI.EASValidateCertRequestData_Values_set(list, 0)).isEmpty(),
              "validate certificate 0 does nothing");
        check(engine(() -> EmailEASJNI.EASValidateCertRequestData_Values_set(list, -1))
                  .equals("ItemOpAddList_ValidateCert(-1)\n"), "an item the engine could not build is not appended");
        check(engine(() -> EmailEASJNI.EASRequestData_removeIRMProtection_set(list, "m", "n"))
                  .equals("ItemOpAddList_RemoveIRMProtection(\"m\", \"n\")\nItemOp_AppendList(list, irm, 7)\n"),
              "remove IRM protection");
        check(engine(() -> EmailEASJNI.EASRequestData_emptyFolderContent(list, "f", 2))
                  .equals("ItemOpAddList_EmptyFolder(list, \"f\", 2)\n"), "empty folder");
        Engine.setListWord(list, 99);
        check(engine(() -> EmailEASJNI.EASRequestData_emptyFolderContent(list, null, 2)).isEmpty() &&
              Engine.listWord(list) == 0, "empty folder without a folder clears the list's first word");
        EmailEASJNI.delete_EASRequestData(list);
        check(logOf(() -> EmailEASJNI.delete_EASRequestData(0)).contains("jarg1 is null."), "a null list is logged");

        long request = EmailEASJNI.new_stEASRequestData_t();
        EmailEASJNI.stEASRequestData_t_uiIrmTemplateID_set(request, "tmpl-\u00e9");
        check(Engine.irmLength(request) == 7, "IRM template id and its length in bytes");
        EmailEASJNI.stEASRequestData_t_uiIrmTemplateID_set(request, null);
        check(Engine.irmLength(request) == 7, "a null template id leaves the length");
        EmailEASJNI.EASRequestData_RightManagementTemplateSettings_set(request, true);
        check(Engine.irmSetting(request) == 1, "rights-management setting");
        check(logOf(() -> EmailEASJNI.EASRequestData_RightManagementTemplateSettings_set(0, true))
                  .contains("jarg1 is null."), "a null record is logged");
        EmailEASJNI.delete_stEASRequestData_t(request);
    }

    static void converters() {
        check(EmailEASJNI.getEASResolceRcipientElements_t(Engine.resolveRecipients(0)) == null,
              "no results give null");
        stEASResolveRecipientElements_t e = EmailEASJNI.getEASResolceRcipientElements_t(Engine.resolveRecipients(2));
        check(e != null && e.count == 2 && e.resultList.length == 2, "two results");
        stEASResolveRecipientElements_t.ResolveResult r = e.resultList[0];
        check("kim@example.org".equals(r.to) && r.status.swigValue() == 1 && r.recipientCount == 2 &&
              r.recipientList.length == 2, "the first result");
        stEASResolveRecipientElements_t.Recipient full = r.recipientList[0], bare = r.recipientList[1];
        check(full.type.swigValue() == 1 && "Kim Minji".equals(full.displayName) && full.pictureCount == 2 &&
              full.pictureList.length == 2 && "d29ybGQ=".equals(full.pictureList[1].data) &&
              full.pictureList[1].status.swigValue() == 2, "a recipient with pictures");
        check(full.certificate != null && full.certificate.certCount == 2 && "MINI".equals(full.certificate.miniCert) &&
              full.certificate.certList.length == 2 && "MIIB2".equals(full.certificate.certList[1]) &&
              full.certificate.status.swigValue() == 1, "its certificates");
        check(full.availability != null && "0022".equals(full.availability.mergedFreeBusy), "its availability");
        check(bare.pictureList == null && bare.certificate == null && bare.availability == null &&
              "lee@example.org".equals(bare.emailAddress), "a recipient with nothing keeps those fields null");
        check(e.resultList[1].recipientCount == 0 && e.resultList[1].recipientList.length == 0 &&
              e.resultList[1].status.swigValue() == 2, "a result without recipients");

        int frees = Engine.certFrees();
        EASValidateCertRespElements v = EmailEASJNI.getEASValidateCertRespElements(Engine.validateCertResponse(3));
        check(v.mValidationStatus == 7 && v.mTotStatus == 3 && v.mCertStatus.length == 3 && v.mCertStatus[2] == 12,
              "validate-certificate response");
        check(Engine.certFrees() == frees + 1, "its native response freed once");
    }

    static void records() {
        for (String name : new String[] {"stEASRequestData_t", "stEASSettingData_t", "stEASPolicyData_t"}) {
            long h = name.equals("stEASRequestData_t") ? EmailEASJNI.new_stEASRequestData_t()
                     : name.equals("stEASSettingData_t") ? EmailEASJNI.new_stEASSettingData_t()
                                                         : EmailEASJNI.new_stEASPolicyData_t();
            check(Engine.zeroFilled(h, Engine.recordSize(name)), "new " + name + " is zero-filled");
        }
        List<String> wrong = RecordRoundTrip.run();
        check(wrong.isEmpty(), "every field of every record reads back what was set " + wrong);

        long req = EmailEASJNI.new_stEASRequestData_t();
        EmailEASJNI.stEASRequestData_t_pcFolderType_set(req, null, "Inbox");
        long first = Engine.folderTypeAddress(req);
        EmailEASJNI.stEASRequestData_t_pcDisplayName_set(req, null, "Caf\u00e9");
        EmailEASJNI.stEASRequestData_t_pcFolderType_set(req, null, "Outbox");
        int freed = Engine.freed(first);
        check(freed != 0 && "Outbox".equals(EmailEASJNI.stEASRequestData_t_pcFolderType_get(req, null)),
              "setting pcFolderType twice releases the first copy (" + freed + ")");
        // Getters read modified UTF-8: the same bytes as true UTF-8 below U+10000.
        check("Caf\u00e9".equals(EmailEASJNI.stEASRequestData_t_pcDisplayName_get(req, null)),
              "a true UTF-8 field reads back as the same text");
        EmailEASJNI.stEASRequestData_t_ulItemOpAttchmntSize_set(req, null, 4096);
        String log = logOf(() -> EmailEASJNI.stEASRequestData_t_ulItemOpAttchmntSize_set(req, null, 0));
        check(log.contains("jarg2 is null."), "an attachment size of 0 is refused");
        // The whole address is kept, where the low half alone would be another pointer.
        EmailEASJNI.stEASRequestData_t_pvCmd_set(req, null, 0x7f0000000000L);
        check(Engine.cmdAddress(req) == 0x7f0000000000L, "a command address is stored whole");
        log = logOf(() -> check(EmailEASJNI.stEASRequestData_t_pcServerId_get(0, null) == null &&
                                EmailEASJNI.stEASRequestData_t_nUIReqID_get(0, null) == 0, "null handles give 0"));
        check(log.contains("jarg1 is null."), "...and log it");
        EmailEASJNI.delete_stEASRequestData_t(req);

        long resp = EmailEASJNI.new_stEASResponseData_t();
        EmailEASJNI.stEASResponseData_t_enEASOperation_set(resp, null, 0);
        check(EmailEASJNI.stEASResponseData_t_pcToAddress_get(resp, null) == null &&
              EmailEASJNI.stEASResponseData_t_pcSmsBody_get(resp, null) == null,
              "the text-message getters read the operation and success words");
        EmailEASJNI.stEASResponseData_t_pcAttachFileName_set(resp, null, "a.txt");
        EmailEASJNI.delete_stEASResponseData_t(resp);
        check(logOf(() -> EmailEASJNI.delete_stOofMsgToExternalKnown_t(0)).isEmpty(), "some deletes take null quietly");
    }

    public static void main(String[] args) throws Exception {
        service();
        stopCallback();
        itemOperations();
        converters();
        records();
        check(engine(() -> EmailEASJNI.requestEASService(11, 2, 0, 0, 0)).equals("JNI_TerminateEAS(11)\n"), "kind 2");
        check(EmailEASJNI.getEASProtocolVersion(1) == -1, "refused again once stopped");
        if (failures > 0) {
            System.out.println(failures + " failures");
            System.exit(1);
        }
    }
}
