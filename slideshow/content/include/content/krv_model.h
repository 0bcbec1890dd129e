// The file model of a content: what the "$KRV" reader fills and the writer writes
// (CKrvCore with its clips, effects and text items), plus the writer's work lists. The
// runtime model (krv_lib.h) derives its records from these and converts both ways.
#pragma once

#include <krv/krv_ptr_array.h>

#include <cstdint>
#include <cstdio>

class CKrvMib;

// Content types.
enum {
    KRV_CONTENT_SLIDESHOW = 4,     // clips one after another
    KRV_CONTENT_LOOP_OLD = 512,    // older loop form, normalised to 1024 when read
    KRV_CONTENT_LOOP = 1024,       // clips chosen by time and loop number
    KRV_CONTENT_REFUSED = 2048,    // refused (-2001)
    KRV_CONTENT_BACKGROUND = 4096, // clips drawn into a rectangle over a background picture
};

// Medium kinds of a clip.
enum {
    KRV_MEDIUM_IMAGE = 1,  // JPEG or PNG
    KRV_MEDIUM_MOVIE = 2,  // MPEG-4 file
    KRV_MEDIUM_SOUND = 3,  // MP3 or SMAF
};

enum _KRV_EFFECT_TYPE {
    KRV_EFFECT_TYPE_NONE = 0,
    KRV_EFFECT_TYPE_SCREEN = 2,
    KRV_EFFECT_TYPE_TRANSITION = 3,
    KRV_EFFECT_TYPE_FRAME = 4,
    KRV_EFFECT_TYPE_STICKER = 5,
};

struct _ST_KRV_RECT {
    int32_t x, y, width, height;
};

struct _ST_KRV_TIME {
    int32_t year, month, day, hour, minute, second;
};

// Field sizes, NUL included.
constexpr int kKrvNameSize = 260;        // clip and medium names
constexpr int kKrvMediumTypeSize = 20;
constexpr int kKrvKeySize = 256;         // effect keys
constexpr int kKrvEffectIdSize = 20;
constexpr int kKrvTextNameSize = 50;
constexpr int kKrvTitleSize = 256;
constexpr int kKrvVersionSize = 30;
constexpr int kKrvBodyBlocks = 7;

// Names of the fixed slots (EUC-KR for slot 0: "global").
#define KRV_SLOT0_NAME "\xC0\xFC\xBF\xAA"
#define KRV_BACKGROUND_NAME "@GMIKB"
#define KRV_SOUND_NAME "BGM"

class CEffect {
public:
    CEffect();
    virtual ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Replaces the resource block with a copy of length bytes; false without memory.
    bool SetResource(const unsigned char* bytes, int length, bool isPath);

    char m_szKey[kKrvKeySize];     // display name (EUC-KR) or id, as the caller gave it
    char m_szID[kKrvEffectIdSize]; // set by fix-ups and the oldest layout; never written
    int m_nType;                   // _KRV_EFFECT_TYPE
    int m_nSubType;                // 1 screen effects and transitions, 3 frames and stickers
    int m_nStart;                  // ms from the start of the clip
    int m_nDuration;               // ms
    unsigned char* m_pResource;    // owned: a NUL-terminated path, or the resource itself
    int m_nResourceLength;
    // True only while the block is the path SetEffect was given: a resource read from a
    // file is never opened as a path by the writer.
    bool m_bResourceIsPath;
};

class CClip {
public:
    CClip();
    virtual ~CClip();
    CClip(const CClip&) = delete;
    CClip& operator=(const CClip&) = delete;

    bool SetMedium(const unsigned char* bytes, int length);  // a copy; false without memory
    void ClearMedium();
    void DeleteEffects();
    CEffect* Effect(int i) const { return static_cast<CEffect*>(m_Effects.GetAt(i)); }

    char m_szName[kKrvNameSize];       // for a clip from a file, the path as given
    int m_nStart;                      // ms from the start of the content
    int m_nDuration;                   // ms; -1 = whole content
    _ST_KRV_RECT m_Rect;               // content coordinates
    int16_t m_nLoopFrom, m_nLoopTo;    // loop numbers; loop-to -1 = no upper bound
    int m_nHasMedium;                  // 0 or 1
    char m_szMediumName[kKrvNameSize]; // medium path, "BGM" or "@GMIKB"
    int m_nMediumKind;                 // KRV_MEDIUM_*
    char m_szMediumType[kKrvMediumTypeSize];  // Util_CheckMediaType's strings
    int m_nMediumLength;
    unsigned char* m_pMedium;          // owned
    CKrvPtrArray m_Effects;            // owned CEffect (CKrvEffect at run time)
};

class CText {
public:
    CText();
    virtual ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    bool CopyFrom(const CText& other);  // deep copy; false without memory

    char m_szName[kKrvTextNameSize];
    int16_t m_nTextLength;
    unsigned char* m_pText;  // owned
    int m_nAttr1;            // default 0
    int m_nAttr2;            // default 10
    uint32_t m_nColour;      // default 0xFFFFFFFF
    int m_nAttr3;            // default -1
    _ST_KRV_RECT m_Rect;
    int m_nAttr4;            // default 0
    int m_nAttr5;            // default 0
    int m_nTextStart;        // default 0
    int m_nTextDuration;     // default -1
};

// The writer's lists of distinct media and resources; bytes point into the clips.
class CMediaImage {
public:
    virtual ~CMediaImage() = default;
    char m_szName[kKrvNameSize] = {};
    int m_nLength = 0;
    const unsigned char* m_pData = nullptr;
};

class CMediaMovie {
public:
    virtual ~CMediaMovie() = default;
    char m_szName[kKrvNameSize] = {};
    char m_szMediumType[kKrvMediumTypeSize] = {};
    int m_nLength = 0;
    const unsigned char* m_pData = nullptr;
};

class CEffectFrameList {
public:
    virtual ~CEffectFrameList() = default;
    char m_szKey[kKrvKeySize] = {};
};

class CEffectStickerList {
public:
    virtual ~CEffectStickerList() = default;
    char m_szKey[kKrvKeySize] = {};
    char m_Reserved[512] = {};
};

class CKrvCore {
public:
    enum _MODIFY_TYPE { MODIFY_READ = 1, MODIFY_WRITE = 2 };

    CKrvCore();
    virtual ~CKrvCore();
    CKrvCore(const CKrvCore&) = delete;
    CKrvCore& operator=(const CKrvCore&) = delete;

    // Writes the content to path (replaced only by a complete file). >= 0 on success (the
    // bundle's byte count when one was written), else a negative code. The directory is
    // kept for the interface; nothing is written there.
    int Encode(const char* path, const char* directory);
    // Parses a whole file held in memory and runs the fix-ups: 0 or a negative code.
    int Decode(const unsigned char* bytes, int size);

    int ModifyContent(_MODIFY_TYPE mode);
    int ModifyTeviran_20080703();
    int ModifyEffectName_20090928();
    int ModifyContentType_20100520();
    int ModifyEffectPosition_20090402();
    int ModifyNonEffect_20090403();
    int ModifyTransEffect_20100525();
    int GetRunTime() const;

    // Attaches copies of a resource read from "@3" to the effects whose key starts its name.
    int SaveAlfToClip(const unsigned char* bytes, int size, _KRV_EFFECT_TYPE type);

    CClip* Clip(int i) const { return static_cast<CClip*>(m_Clips.GetAt(i)); }
    CText* Text(int i) const { return static_cast<CText*>(m_Texts.GetAt(i)); }

    int m_nFileSize;
    int m_nType;
    char m_szVersion[kKrvVersionSize];
    char m_szTitle[kKrvTitleSize];
    char m_szThird[kKrvTitleSize];     // third header string, read only
    int m_nWidth, m_nHeight;
    _ST_KRV_TIME m_CreateTime;
    int32_t m_nSpare;                  // kept zero
    _ST_KRV_RECT m_Rect;
    int m_nRunTime;                    // ms
    CKrvPtrArray m_Clips;              // owned CClip, slot order
    CKrvPtrArray m_Texts;              // owned CText
    CKrvMib* m_pMib;                   // the bundle to write, not owned
    unsigned char* m_pMibData;         // owned copy of a read "@MIB" block
    int m_nMibLength;
    int m_nBodyOffsets[kKrvBodyBlocks];
    int m_nBodyCount;
    int m_nImageCount;                 // distinct images
    CKrvPtrArray m_Images;             // CMediaImage
    CKrvPtrArray m_Movies;             // CMediaMovie
    CKrvPtrArray m_FrameList;          // CEffectFrameList
    CKrvPtrArray m_StickerList;        // CEffectStickerList

private:
    int WriteAll(FILE* file);
    void ReleaseLists();
};
