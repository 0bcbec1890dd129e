package com.draso.krv;

/** The slide-show application's view of libkrv-lib. Texts and paths are raw bytes. */
public class KrvCodec {
    static {
        System.loadLibrary("krv-lib");
    }

    public native int KRVSetContent(byte[] title, int width, int height);
    public native int KRVSetClip(int content, int start, int duration, byte[] path);
    public native int KRVSetEffectTrans(int content, int clip, int start, int duration, byte[] key);
    public native int KRVSetEffectScreen(int content, int clip, int start, int duration, byte[] key);
    public native int KRVSetEffectSticker(int content, int clip, int start, int duration, byte[] key, byte[] resource);
    public native int KRVEncodeContent(int content, byte[] path);
    public native int KRVDecodeContent(byte[] path);
    public native int KRVDestroyContent(int content);
    public native int KRVInitPlayer(int content, int width, int height, int mode);
    public native int KRVGetFrame(int content, int time, int loop, byte[] buffer);
    public native int KRVGetType(int content);
    public native int KRVGetWidth(int content);
    public native int KRVGetHeight(int content);
    public native int KRVGetRuntime(int content);
    public native byte[] KRVGetTitle(int content);
    public native byte[] KRVGetContentVersion(int content);
    public native byte[] KRVGetLibraryVersion();
    public native int KRVGetClipCount(int content);
    public native int KRVGetClipHandle(int content, int index);
    public native int KRVGetClipMimeType(int content, int clip);
    public native int KRVGetClipMedia(int content, int clip, byte[] path);
    public native int KRVGetEffectCount(int content, int clip);
    public native int KRVGetEffectHandle(int content, int clip, int index);
    public native int KRVGetEffectType(int content, int clip, int effect);
    public native byte[] KRVGetEffectName(int content, int clip, int effect);
    public native int KRVGetMibCount(int content);
    public native int KRVGetMibRevision(int content);
    public native byte[] KRVGetMibTitle(int content);
    public native byte[] KRVGetMibContentName(int content, int index);
    public native int KRVGetMibContent(int content, int index, byte[] path);
    public native int KRVDecodeEffectReosurce(byte[] path);
    public native int KRVDestroyEffectReosurce(int resource);
    public native int KRVGetEffectResourceWidth(int resource);
    public native int KRVGetEffectResourceHeight(int resource);
    public native int KRVGetEffectResourceStartPointX(int resource);
    public native int KRVGetEffectResourceStartPointY(int resource);
    public native byte[] KRVGetEffectResourceName(int resource);
    public native int KRVGetEffectResourceImage(int resource, byte[] path);
    public native int KRVCreateEffectResource(byte[] source, byte[] output, byte[] name, int dx, int dy, byte[] image);
}
