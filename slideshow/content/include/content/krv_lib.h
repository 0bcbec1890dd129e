// The runtime model of a content: CKrvLib, the object behind every content handle, with
// its clips (CKrvClip), their effects (CKrvEffect) and text items (CKrvText). The flat
// interface builds it, the frame renderer draws it; it converts from and to the file
// model (krv_model.h) around every read and write. Only a content read from a file has
// decoded pictures, open movie clips and parsed sticker resources.
//
// Handles for clips and effects are the records' addresses, valid until the content is
// destroyed; a handle <= 0 is refused with -8000.
#pragma once

#include <content/krv_model.h>
#include <content/krv_sticker.h>
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include <cstdint>

class CKrvMib;

class CKrvEffect : public CEffect {
public:
    CKrvEffect();
    ~CKrvEffect() override;

    int GetEffect(const CEffect* effect);  // from the file model; parses resources
    int SetEffect(CEffect* effect) const;  // into the file model
    // Fills the sticker (type 5) or frame (type 4) model from resource bytes: 0 or a code.
    int ReadAlf(const unsigned char* bytes, int size);
    int DivideSticker(CStickerImage* image);
    CStickerImage* Image(int i) const { return static_cast<CStickerImage*>(m_Images.GetAt(i)); }
    CStickerCanvas* Canvas(int i) const { return static_cast<CStickerCanvas*>(m_Canvases.GetAt(i)); }

    CKrvGrpBitmap* m_pFrame;   // owned frame picture (frame effects)
    int m_nResWidth;           // the space sticker positions refer to
    int m_nResHeight;
    CKrvPtrArray m_Images;     // owned CStickerImage
    CKrvPtrArray m_Canvases;   // owned CStickerCanvas

private:
    int ReadSticker(const unsigned char* bytes, int size);
    int ReadFrame(const unsigned char* bytes, int size);
};

class CKrvClip : public CClip {
public:
    CKrvClip();
    ~CKrvClip() override;

    int GetClip(const CClip* clip);  // from the file model; decodes the medium
    int SetClip(CClip* clip) const;  // into the file model
    // The clip's picture (or its next movie frame) into dst: >= 0 or a code (frame renderer).
    int GetGrpBitmap(CKrvGrpBitmap* dst, int t, int width, int height, int last);
    CKrvEffect* Effect(int i) const { return static_cast<CKrvEffect*>(m_Effects.GetAt(i)); }

    CKrvGrpBitmap* m_pPicture;  // owned: the decoded image or the movie's frame picture
    int m_nWidth, m_nHeight;
    int* m_pEffectInfo;         // owned description block of the content query
    int m_nMovieHandle;         // movie-clip handle, 0 when none
    // The bytes the movie handle reads (the medium, or the old medium after ReplaceClip,
    // kept alive until the handle closes); pass these to Krv_ImportMp4Decode.
    unsigned char* m_pMovieData;
    int m_nMovieLength;
    unsigned char* m_pRetired;  // owned: an old medium an open movie handle still reads
    int m_nFrameRate;           // tenths of frames per second; 200 until a movie opens
    int m_nFrameCount;          // 1 until a movie opens
};

class CKrvText : public CText {
public:
    ~CKrvText() override = default;
    int GetText(const CText* text) { return CopyFrom(*text) ? 0 : -7000; }
    int SetText(CText* text) const { return text->CopyFrom(*this) ? 0 : -7000; }
};

class CKrvLib {
public:
    CKrvLib();
    virtual ~CKrvLib();
    CKrvLib(const CKrvLib&) = delete;
    CKrvLib& operator=(const CKrvLib&) = delete;

    // Building: 0 or a handle on success, negative codes on failure.
    int SetContent(int width, int height, int type, const _ST_KRV_RECT* rect);
    int SetTitle(const char* title);
    intptr_t SetClip(int start, int duration, const char* path, int loopFrom, int loopTo);
    int SetBackgroundClip(const char* path);
    int RemoveBackgroundClip();
    int SetAudioClip(const char* path);
    int RemoveAudioClip();
    int ReplaceClip(int index, const char* path);
    intptr_t SetEffect(intptr_t clip, const char* key, int type, int start, int duration, const char* resourcePath);
    int SetText(const _ST_KRV_RECT* rect, const unsigned char* text, int length, int a, int d, uint32_t colour,
                const char* name, int b);
    CKrvMib* SetMib(CKrvMib* mib) { return m_pMib = mib; }

    // Queries.
    int GetType() const { return m_nType; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetRunTime() const { return m_nRunTime; }
    const char* GetTitle() const { return m_szTitle; }
    const char* GetContentVersion() const { return m_szVersion; }
    static const char* GetLibraryVersion();
    int GetCreateTime(_ST_KRV_TIME* time) const;
    int GetClipCount() const;
    intptr_t GetClipHandle(int slot) const;
    int GetEffectCount(intptr_t clip) const;
    intptr_t GetEffectHandle(intptr_t clip, int index) const;
    int GetEffect(intptr_t clip, int index, char** key, int* type, int* start, int* duration,
                  unsigned char** resource, int* resourceLength) const;
    int GetEffectType(intptr_t effect) const;
    const char* GetEffectName(intptr_t effect) const;
    int GetClipFrameRate(intptr_t clip) const;  // tenths / 10, rounded up past .5
    const char* GetClipMimeType(intptr_t clip) const;
    const unsigned char* GetClipMedia(intptr_t clip) const;
    int GetClipMediaLength(intptr_t clip) const;
    int GetTextCount() const { return m_Texts.GetSize(); }
    const CKrvText* GetText(int index, int* code) const;
    int GetBackgroundClip(const unsigned char** bytes, int* length, const char** type) const;
    int GetAudioClip(const unsigned char** bytes, int* length, const char** type) const;

    // Playback (frame renderer): prepare for an output size, then draw frames into a
    // buffer of 54 + 4 x width x height bytes.
    int InitPlay(int width, int height, int mode);
    int GetFrame(int t, unsigned char* buffer, int loop);
    int GetFrameSize() const { return m_bPrepared ? 54 + 4 * m_nOutWidth * m_nOutHeight : 0; }
    CKrvClip* GetCurClip(int t, int loop) const;
    int IsFirstClip(int t, int loop) const;
    CKrvClip* GetLastClip(int t, int loop) const;
    CKrvClip* GetPrevClip(int t, int loop) const;
    int ApplyEffectTrans(CKrvGrpBitmap* out, CKrvEffect* effect, int e, int t, int loop);
    int ApplyEffectScreen(CKrvGrpBitmap* out, CKrvEffect* effect, int e);
    int ApplyEffectSticker(CKrvGrpBitmap* out, CKrvEffect* effect, int e);
    int ApplyBackgroundClip(CKrvGrpBitmap* out);

    // Conversion.
    int Decode(const unsigned char* bytes, int size);
    int Encode(const char* path, const char* directory);
    int GetData(CKrvCore* core);
    int SetData(CKrvCore* core) const;

    // Summarises a frame or sticker resource: 0 or a code; info is released with
    // KrvFreeStickerInfo.
    static int DecodeExternEffect(const unsigned char* bytes, int size, _KRV_EFFECT_TYPE* type, char* name,
                                  int nameSize, int* width, int* height, _ST_KRV_STICKER_INFO* info);

    CKrvClip* Clip(int i) const { return static_cast<CKrvClip*>(m_Clips.GetAt(i)); }
    CKrvEffectMgr* EffectManager() const { return m_pEffectMgr; }
    const unsigned char* MibData(int* length) const {
        *length = m_nMibLength;
        return m_pMibData;
    }

    int m_nFileSize;
    int m_nType;
    char m_szVersion[kKrvVersionSize];
    char m_szTitle[kKrvTitleSize];
    int m_nWidth, m_nHeight;
    _ST_KRV_TIME m_CreateTime;
    _ST_KRV_RECT m_Rect;          // where clips are drawn
    int m_nRunTime;               // ms
    CKrvPtrArray m_Clips;         // owned CKrvClip, slot order
    CKrvPtrArray m_Texts;         // owned CKrvText

    // Playback state.
    int m_nOutWidth = 0, m_nOutHeight = 0;
    CKrvGrpBitmap m_Output;       // the frame being drawn
    CKrvGrpBitmap m_Work;         // handed to the running effect, kept between frames
    unsigned char m_Header[54] = {};
    int m_nStickerPrepared = 0;   // 1 once mode 1 turned and scaled the sticker frames
    bool m_bPrepared = false;     // InitPlay succeeded
    bool m_bDecoded = false;      // read from a file: pictures decoded, movies open

private:
    bool HoldsLoop(const CKrvClip* clip, int loop) const;
    bool PlaceAtOrigin(CKrvGrpBitmap* picture) const;

    CKrvClip* ClipOf(intptr_t handle) const;
    int FirstVisibleSlot() const { return m_nType == KRV_CONTENT_BACKGROUND ? 2 : 1; }

    CKrvEffectMgr* m_pEffectMgr;  // owned, made with the object
    CKrvMib* m_pMib;              // not owned (the flat interface destroys it first)
    unsigned char* m_pMibData;    // owned copy of a read "@MIB" block
    int m_nMibLength;
};
