package orbanteka.tavrin;

/** The sharing application's view of the engine: four management natives and 32 request natives. */
public class TavrinManager {
    static {
        System.loadLibrary("tavrin2_jni");
    }

    public native int Start(int count, String arguments);
    public native int Stop();
    public native int SetSignalCb(Object callback, String method);
    public native int UnsetSignalCb();

    public native byte[] AppReg(byte[] message);
    public native byte[] AppUnreg(byte[] message);
    public native byte[] AppSetting(byte[] message);
    public native byte[] AppStatus(byte[] message);
    public native byte[] AutoAppHeartBeatNoack(byte[] message);
    public native byte[] ManualNeighbor(byte[] message);
    public native byte[] ManualProgress(byte[] message);
    public native byte[] AddMeta(byte[] message);
    public native byte[] DelMeta(byte[] message);
    public native byte[] ResumeMeta(byte[] message);
    public native byte[] PauseMeta(byte[] message);
    public native byte[] CancelMeta(byte[] message);
    public native byte[] SendToTCPMsg(byte[] message);
    public native byte[] TCPMsgErrorAck(byte[] message);
    public native byte[] LocalProgressCompletedAck(byte[] message);
    public native byte[] RemoteProgressCompletedAck(byte[] message);
    public native byte[] ActiveApp(byte[] message);
    public native byte[] InactiveApp(byte[] message);
    public native byte[] GetEngineVersion(byte[] message);
    public native byte[] ScanAPList(byte[] message);
    public native byte[] SelectAPInfoAck(byte[] message);
    public native byte[] ConnectedAP(byte[] message);
    public native byte[] StreamingProgressNoti(byte[] message);
    public native byte[] ConnectDevice(byte[] message);
    public native byte[] DisConnectDevice(byte[] message);
    public native byte[] DeviceScanList(byte[] message);
    public native byte[] RecvFromTCPMsgAck(byte[] message);
    public native byte[] SetStorage(byte[] message);
    public native byte[] GetStorage(byte[] message);
    public native byte[] SetChannel(byte[] message);
    public native byte[] GetChannel(byte[] message);
    public native byte[] DebugOut(byte[] message);
}
