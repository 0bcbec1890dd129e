package com.qze.systemservice.service;

/** The natives the Bluetooth system service declares; the library registers them on load. */
public class BtQzeExtService {
    static {
        System.loadLibrary("btqzeext_jni");
    }

    public native int changeCPUMinclockNative(int minclock);
    public native int loadBluetoothAddressNative();
    public native int enterBluetoothDUTModeNative(int mode);
    public native int exitBluetoothDUTModeNative();
    public native int isBluetoothDUTModeNative();
    public native int enterBluetoothDUTModeBleNative(int mode);
    public native int exitBluetoothDUTModeBleNative();
    public native int isBluetoothBleDUTModeNative();
    public native int SSPDebugModeEnableNative();
    public native int SSPDebugModeDisableNative();
    public native int startLeTransmitterTestNative(int channel, int length, int payload);
    public native int startLeReceiverTestNative(int channel);
    public native int endLeTxTestNative();
    public native int endLeRxTestNative();
    public native int HCIDumpEnableNative();
    public native int HCIDumpDisableNative();
}
