// The runtime model: building a content from files, its queries, and the conversion to
// and from the file model around every write and read (which decodes pictures, opens
// movie clips and parses effect resources).
#include <content/krv_lib.h>

#include <content/krv_mib.h>
#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <mp4/krv_mp4.h>

#include "content_io.h"

#include <android/log.h>

#include <cstdlib>
#include <cstring>

namespace {

// Written files carry this string as their content version, so it must keep the "2.0.0" prefix
// that marks the layout with sections. It must also stay below 30 bytes with its NUL to fit
// m_szVersion; it now has 21 characters.
constexpr char kLibraryVersion[] = "2.0.0.355.08VOV110819";

// The list stores untyped pointers, so T must be the type the elements were added as; a wrong T
// would run the wrong destructor. The list is emptied afterwards so that no dead pointers stay in
// it.
template <typename T>
void DeleteAll(CKrvPtrArray& list) {
    for (int i = 0; i < list.GetSize(); ++i) delete static_cast<T*>(list[i]);
    list.RemoveAll();
}

// Copies a NUL-terminated string into a field of its size: false when it does not fit.
template <size_t N>
bool CopyField(char (&field)[N], const char* text) {
    // A refused string leaves the field as it was. The terminator needs a byte too, so a 256-byte
    // field takes at most 255 characters.
    if (text == nullptr || std::strlen(text) >= N) return false;
    // Clearing the whole field first keeps no tail of a longer earlier string, which matters
    // because the conversions copy these fields whole with memcpy.
    std::memset(field, 0, N);
    std::strcpy(field, text);
    return true;
}

// Reads a medium file and classifies it: the block (owned by the caller) or null with the
// code (-1001, -1002, -1003, -7000). Media are only read, never opened for writing.
unsigned char* ReadMedium(const char* path, int* length, const char** type, int* code) {
    unsigned char* bytes = krv::ReadWholeFile(path, length, code);
    // Callers decide by the null block and then return the code, so a null block with code 0 would
    // look like success to the application.
    if (*code == 0 && bytes == nullptr) *code = KRV_ERR_FILE_READ;  // an empty file
    *type = bytes == nullptr ? nullptr : Util_CheckMediaType(bytes, *length);
    return bytes;
}

// The strings must match those of Util_CheckMediaType exactly, case included. A null type, as from
// a medium that was not recognised, counts as no match.
bool IsImage(const char* type) {
    return type != nullptr && (std::strcmp(type, "image/jpeg") == 0 || std::strcmp(type, "image/png") == 0);
}
bool IsMovie(const char* type) { return type != nullptr && std::strcmp(type, "video/MPEG4") == 0; }

// Whether the content's read will be able to use the medium: the picture decoded, or the
// movie opened, as the conversion from the file model does it. 0 or that step's code. A
// medium that fails here would make the whole saved content fail to open later.
int CheckUsable(unsigned char* bytes, int length, const char* type, int kind) {
    if (kind == KRV_MEDIUM_IMAGE) {
        char mediumType[sizeof CClip::m_szMediumType] = {};
        // The buffer starts zeroed and the copy stops one byte short of its size, so the type
        // stays NUL-terminated.
        std::strncpy(mediumType, type, sizeof mediumType - 1);
        CKrvGrpBitmap picture;
        int result = picture.Decode(bytes, length, mediumType);
        // Results of 0 and above are folded into 0 because the callers treat anything but 0 as a
        // refusal.
        return result < 0 ? result : 0;
    }
    int rate = 0, frames = 0, width = 0, height = 0;
    int handle = Krv_ImportMp4Init(bytes, length, &rate, &frames, &width, &height);
    if (handle <= 0) return KRV_ERR_MEDIA_TYPE;
    // The handle reads from bytes, so it is closed here, before a caller can free the block.
    Krv_Mp4DestroyDecode(handle);
    return 0;
}

// A clip's medium: a still image or a movie (kind 1 or 2), else null with -5006; a medium
// the content could not decode later is refused now with its decoder's code, the clip
// (index, counted as the application counts visible clips) named in the log.
unsigned char* ReadClipMedium(const char* path, int index, int* length, const char** type, int* kind, int* code) {
    unsigned char* bytes = ReadMedium(path, length, type, code);
    if (bytes == nullptr) return nullptr;
    *kind = IsImage(*type) ? KRV_MEDIUM_IMAGE : IsMovie(*type) ? KRV_MEDIUM_MOVIE : 0;
    *code = *kind == 0 ? KRV_ERR_MEDIA_TYPE : CheckUsable(bytes, *length, *type, *kind);
    // This covers both an unknown kind and a failed trial. The block is freed here, so a caller
    // that gets null has nothing to release.
    if (*code != 0) {
        __android_log_print(ANDROID_LOG_WARN, "[KRV]", "clip %d refused: its medium cannot be decoded (%d)", index, *code);
        std::free(bytes);
        return nullptr;
    }
    return bytes;
}

bool IsSound(const char* type) {
    return type != nullptr && (std::strcmp(type, "audio/MP3") == 0 || std::strcmp(type, "Yamaha_SMAF") == 0);
}

}  // namespace

// ---- effects and clips ----

CKrvEffect::CKrvEffect() : m_pFrame(nullptr), m_nResWidth(0), m_nResHeight(0) {}

// The frame picture, sprite sheets and canvases belong to the effect itself; the resource bytes
// they were parsed from are held by the base class.
CKrvEffect::~CKrvEffect() {
    delete m_pFrame;
    DeleteAll<CStickerImage>(m_Images);
    DeleteAll<CStickerCanvas>(m_Canvases);
}

// Copies the plain fields, then, for frames and stickers only, takes its own copy of the resource
// and parses that. Screen effects and transitions return 0 without looking at a resource.
int CKrvEffect::GetEffect(const CEffect* effect) {
    std::memcpy(m_szKey, effect->m_szKey, sizeof m_szKey);
    std::memcpy(m_szID, effect->m_szID, sizeof m_szID);
    m_nType = effect->m_nType;
    m_nSubType = effect->m_nSubType;
    m_nStart = effect->m_nStart;
    m_nDuration = effect->m_nDuration;
    if ((m_nType == KRV_EFFECT_TYPE_FRAME || m_nType == KRV_EFFECT_TYPE_STICKER) && effect->m_nResourceLength > 0) {
        if (!SetResource(effect->m_pResource, effect->m_nResourceLength, effect->m_bResourceIsPath))
            return KRV_ERR_MEMORY;
        // A negative code here travels through GetClip and GetData to Decode, so one unreadable
        // sticker makes the whole content fail to open.
        return ReadAlf(m_pResource, m_nResourceLength);
    }
    return 0;
}

// The reverse of GetEffect. Parsed pictures and canvases are not handed over, since the resource
// block they came from is enough to rebuild them.
int CKrvEffect::SetEffect(CEffect* effect) const {
    std::memcpy(effect->m_szKey, m_szKey, sizeof m_szKey);
    std::memcpy(effect->m_szID, m_szID, sizeof m_szID);
    effect->m_nType = m_nType;
    effect->m_nSubType = m_nSubType;
    effect->m_nStart = m_nStart;
    effect->m_nDuration = m_nDuration;
    // The path flag goes along with the block: it tells the writer whether to open a file or to
    // store the bytes as they are. Without a resource the target keeps its initial empty state.
    if (m_nResourceLength > 0 && !effect->SetResource(m_pResource, m_nResourceLength, m_bResourceIsPath))
        return KRV_ERR_MEMORY;
    return 0;
}

// A clip made by SetClip keeps these values, including frame rate and count 0 and no picture. Only
// GetClip fills them in.
CKrvClip::CKrvClip()
    : m_pPicture(nullptr), m_nWidth(0), m_nHeight(0), m_pEffectInfo(nullptr), m_nMovieHandle(0),
      m_pMovieData(nullptr), m_nMovieLength(0), m_pRetired(nullptr), m_nFrameRate(0), m_nFrameCount(0) {}

// The movie handle still reads m_pMedium or m_pRetired. It is therefore closed before m_pRetired
// is freed here, and before the base destructor, which runs after this body, disposes of the
// medium.
CKrvClip::~CKrvClip() {
    delete m_pPicture;
    DeleteEffects();
    std::free(m_pEffectInfo);
    if (m_nMovieHandle != 0) Krv_Mp4DestroyDecode(m_nMovieHandle);
    std::free(m_pRetired);
}

// Copies the record, then the medium, then opens or decodes it and converts the effects. On
// failure the clip is left half filled; each resource is stored in its member as soon as it
// exists, so deleting the clip releases it.
int CKrvClip::GetClip(const CClip* clip) {
    std::memcpy(m_szName, clip->m_szName, sizeof m_szName);
    m_nStart = clip->m_nStart;
    m_nDuration = clip->m_nDuration;
    m_Rect = clip->m_Rect;
    m_nLoopFrom = clip->m_nLoopFrom;
    m_nLoopTo = clip->m_nLoopTo;
    m_nHasMedium = clip->m_nHasMedium;
    std::memcpy(m_szMediumName, clip->m_szMediumName, sizeof m_szMediumName);
    m_nMediumKind = clip->m_nMediumKind;
    std::memcpy(m_szMediumType, clip->m_szMediumType, sizeof m_szMediumType);
    // Defaults for a clip without a movie: 200 tenths are 20 frames per second, with a single
    // frame. Krv_ImportMp4Init overwrites both for a movie.
    m_nFrameRate = 200;
    m_nFrameCount = 1;
    if (clip->m_nMediumLength > 0) {
        // Decoding works on the clip's own copy, because the file model it came from is destroyed
        // at the end of CKrvLib::Decode.
        if (!SetMedium(clip->m_pMedium, clip->m_nMediumLength)) return KRV_ERR_MEMORY;
        if (m_nMediumKind == KRV_MEDIUM_IMAGE) {
            m_pPicture = new CKrvGrpBitmap();
            int result = m_pPicture->Decode(m_pMedium, m_nMediumLength, m_szMediumType);
            if (result < 0) return result;
            m_nWidth = m_pPicture->GetWidth();
            m_nHeight = m_pPicture->GetHeight();
        } else if (m_nMediumKind == KRV_MEDIUM_MOVIE) {
            int handle = Krv_ImportMp4Init(m_pMedium, m_nMediumLength, &m_nFrameRate, &m_nFrameCount, &m_nWidth,
                                           &m_nHeight);
            // A clip without usable video is refused here rather than decoded later.
            if (handle <= 0) return KRV_ERR_MEDIA_TYPE;
            // The handle is stored before the frame picture is created, so a failing Create still
            // leaves it for the destructor to close.
            m_nMovieHandle = handle;
            // m_pMovieData remembers which block the handle reads. It equals m_pMedium until
            // ReplaceClip puts another medium there.
            m_pMovieData = m_pMedium;
            m_nMovieLength = m_nMediumLength;
            // The movie gets one 32-bit picture in its own size, reused for its frames, instead of
            // a decoded picture as for an image.
            m_pPicture = new CKrvGrpBitmap();
            int result = m_pPicture->Create(m_nWidth, m_nHeight, 32);
            if (result < 0) return result;
        }
    }
    for (int i = 0; i < clip->m_Effects.GetSize(); ++i) {
        auto* effect = new CKrvEffect();
        int result = effect->GetEffect(clip->Effect(i));
        // An effect that failed to convert or could not be added is in no list yet, so it must be
        // deleted here. Those added earlier belong to the clip.
        if (result < 0 || m_Effects.Add(effect) < 0) {
            delete effect;
            return result < 0 ? result : KRV_ERR_MEMORY;
        }
    }
    return 0;
}

// The reverse of GetClip. Decoded pictures, sizes, frame rate and the movie handle stay behind, as
// they are derived again from the medium on reading.
int CKrvClip::SetClip(CClip* clip) const {
    std::memcpy(clip->m_szName, m_szName, sizeof m_szName);
    clip->m_nStart = m_nStart;
    clip->m_nDuration = m_nDuration;
    clip->m_Rect = m_Rect;
    clip->m_nLoopFrom = m_nLoopFrom;
    clip->m_nLoopTo = m_nLoopTo;
    clip->m_nHasMedium = m_nHasMedium;
    std::memcpy(clip->m_szMediumName, m_szMediumName, sizeof m_szMediumName);
    clip->m_nMediumKind = m_nMediumKind;
    std::memcpy(clip->m_szMediumType, m_szMediumType, sizeof m_szMediumType);
    if (!clip->SetMedium(m_pMedium, m_nMediumLength)) return KRV_ERR_MEMORY;
    for (int i = 0; i < m_Effects.GetSize(); ++i) {
        auto* effect = new CEffect();
        int result = Effect(i)->SetEffect(effect);
        if (result < 0 || clip->m_Effects.Add(effect) < 0) {
            delete effect;
            return result < 0 ? result : KRV_ERR_MEMORY;
        }
    }
    return 0;
}

// ---- the content object ----

CKrvLib::CKrvLib()
    : m_nFileSize(0), m_nType(0), m_szVersion{}, m_szTitle{}, m_nWidth(0), m_nHeight(0), m_CreateTime{}, m_Rect{},
      m_nRunTime(0), m_pEffectMgr(new CKrvEffectMgr()), m_pMib(nullptr), m_pMibData(nullptr), m_nMibLength(0) {}

// Deleting the clips also closes their open movie handles. m_pMib is left alone because the
// content does not own it.
CKrvLib::~CKrvLib() {
    DeleteAll<CKrvClip>(m_Clips);
    DeleteAll<CKrvText>(m_Texts);
    delete m_pEffectMgr;
    std::free(m_pMibData);
}

const char* CKrvLib::GetLibraryVersion() { return kLibraryVersion; }

// Must come before the other building calls: it makes slot 0, whose presence they test. Slot 0
// stands for the whole content (duration -1) and later holds the sound.
int CKrvLib::SetContent(int width, int height, int type, const _ST_KRV_RECT* rect) {
    m_nWidth = width;
    m_nHeight = height;
    m_nType = type;
    // Only the background type uses the caller's rectangle. Other types, or a null rectangle, get
    // the full content area.
    if (type == KRV_CONTENT_BACKGROUND && rect != nullptr) m_Rect = *rect;
    else m_Rect = {0, 0, width, height};
    auto* slot = new CKrvClip();
    // sizeof counts the NUL as well, so five bytes are copied for the four-byte name.
    std::memcpy(slot->m_szName, KRV_SLOT0_NAME, sizeof KRV_SLOT0_NAME);
    slot->m_nDuration = -1;
    slot->m_Rect = m_Rect;
    m_Clips.InsertAt(0, slot);
    return 0;
}

int CKrvLib::SetTitle(const char* title) { return CopyField(m_szTitle, title) ? 0 : KRV_ERR_NAME; }

intptr_t CKrvLib::SetClip(int start, int duration, const char* path, int loopFrom, int loopTo) {
    if (m_Clips.IsEmpty()) return KRV_ERR_NO_SLOTS;
    // The limit is tighter than the 260-byte name fields, so the two copies of the path below
    // cannot fail.
    if (path == nullptr || std::strlen(path) >= 256) return KRV_ERR_NAME;
    int length = 0, code = 0, kind = 0;
    const char* type = nullptr;
    // The number of visible clips so far is the zero-based index the new clip will get, which is
    // what the log message names.
    unsigned char* bytes = ReadClipMedium(path, GetClipCount(), &length, &type, &kind, &code);
    if (bytes == nullptr) return code;
    auto* clip = new CKrvClip();
    CopyField(clip->m_szName, path);
    CopyField(clip->m_szMediumName, path);
    clip->m_nStart = start;
    clip->m_nDuration = duration;
    clip->m_Rect = m_Rect;
    clip->m_nHasMedium = 1;
    // From here the clip owns the block, so deleting the clip after a failed Add is enough.
    clip->m_pMedium = bytes;
    clip->m_nMediumLength = length;
    clip->m_nMediumKind = kind;
    CopyField(clip->m_szMediumType, type);
    clip->m_nLoopFrom = static_cast<int16_t>(loopFrom);
    clip->m_nLoopTo = static_cast<int16_t>(loopTo);
    if (m_Clips.Add(clip) < 0) {
        delete clip;
        return KRV_ERR_MEMORY;
    }
    // The handle is the record's address and not its slot, so it stays valid when
    // SetBackgroundClip later shifts the slots.
    return reinterpret_cast<intptr_t>(clip);
}

int CKrvLib::SetBackgroundClip(const char* path) {
    if (m_Clips.IsEmpty()) return KRV_ERR_NO_SLOTS;
    if (m_nType != KRV_CONTENT_BACKGROUND) return KRV_ERR_NOT_BACKGROUND;
    if (path == nullptr) return KRV_ERR_FILE_OPEN;
    int length = 0, code = 0;
    const char* type = nullptr;
    unsigned char* bytes = ReadMedium(path, &length, &type, &code);
    if (bytes == nullptr) return code;
    // Only a still image is accepted as background, and it goes through the same trial decoding as
    // a clip's picture.
    code = IsImage(type) ? CheckUsable(bytes, length, type, KRV_MEDIUM_IMAGE) : KRV_ERR_MEDIA_TYPE;
    if (code != 0) {
        std::free(bytes);
        return code;
    }
    auto* slot = new CKrvClip();
    CopyField(slot->m_szName, KRV_BACKGROUND_NAME);
    CopyField(slot->m_szMediumName, KRV_BACKGROUND_NAME);
    slot->m_nDuration = -1;
    // The background covers the whole content area, while the clips are drawn into m_Rect on top
    // of it.
    slot->m_Rect = {0, 0, m_nWidth, m_nHeight};
    slot->m_nHasMedium = 1;
    slot->m_nMediumKind = KRV_MEDIUM_IMAGE;
    CopyField(slot->m_szMediumType, type);
    slot->m_pMedium = bytes;
    slot->m_nMediumLength = length;
    // Slot 1 is reserved for the background in this type, and FirstVisibleSlot relies on it. Clips
    // added earlier move up by one slot.
    m_Clips.InsertAt(1, slot);
    return 0;
}

int CKrvLib::RemoveBackgroundClip() {
    if (m_Clips.IsEmpty()) return KRV_ERR_NO_SLOTS;
    for (int i = 0; i < m_Clips.GetSize(); ++i) {
        // Six characters are the whole name without its NUL, so this compares a prefix. The first
        // match is deleted and the later slots move down by one.
        if (std::strncmp(Clip(i)->m_szName, KRV_BACKGROUND_NAME, 6) == 0) {
            delete Clip(i);
            m_Clips.RemoveAt(i);
            return 0;
        }
    }
    return KRV_ERR_NO_CLIP_AT;
}

int CKrvLib::SetAudioClip(const char* path) {
    if (m_Clips.IsEmpty()) return KRV_ERR_NO_SLOTS;
    CKrvClip* slot = Clip(0);
    slot->m_nHasMedium = 1;
    CopyField(slot->m_szMediumName, KRV_SOUND_NAME);
    int length = 0, code = 0;
    const char* type = nullptr;
    unsigned char* bytes = ReadMedium(path, &length, &type, &code);
    if (bytes == nullptr) return code;
    std::free(slot->m_pMedium);
    slot->m_pMedium = bytes;
    slot->m_nMediumLength = length;
    if (IsSound(type)) {
        CopyField(slot->m_szMediumType, type);
        slot->m_nMediumKind = KRV_MEDIUM_SOUND;
        return 0;
    }
    // The new bytes have already taken the place of the earlier sound, so a file that is no sound
    // leaves slot 0 with no sound at all.
    slot->m_nHasMedium = 0;
    std::memset(slot->m_szMediumName, 0, sizeof slot->m_szMediumName);
    slot->ClearMedium();
    return KRV_ERR_MEDIA_TYPE;
}

int CKrvLib::RemoveAudioClip() {
    if (m_Clips.IsEmpty()) return KRV_ERR_NO_SLOTS;
    CKrvClip* slot = Clip(0);
    // Without a sound there is nothing to do and the result is still 0. The slot itself stays,
    // since the numbering of all other clips builds on it.
    if (slot->m_nHasMedium) {
        slot->m_nHasMedium = 0;
        std::memset(slot->m_szMediumName, 0, sizeof slot->m_szMediumName);
        std::memset(slot->m_szMediumType, 0, sizeof slot->m_szMediumType);
        slot->ClearMedium();
        slot->m_nMediumKind = 0;
    }
    return 0;
}

// Swaps the medium and names of a visible clip and keeps its handle, times, rectangle and effects.
// The decoded picture, size and movie handle still belong to the old medium until the content is
// read again.
int CKrvLib::ReplaceClip(int index, const char* path) {
    if (m_Clips.GetSize() < 2) return KRV_ERR_NO_CLIPS;
    // index counts visible clips only: index 0 is slot 1, or slot 2 in a background content.
    int slotIndex = index + FirstVisibleSlot();
    if (index < 0 || slotIndex >= m_Clips.GetSize()) return KRV_ERR_NO_CLIPS;
    if (path == nullptr || std::strlen(path) >= kKrvNameSize) return KRV_ERR_NAME;
    int length = 0, code = 0, kind = 0;
    const char* type = nullptr;
    // The new medium is read and tried before the clip is touched, so a refused file leaves the
    // clip unchanged.
    unsigned char* bytes = ReadClipMedium(path, index, &length, &type, &kind, &code);
    if (bytes == nullptr) return code;
    CKrvClip* clip = Clip(slotIndex);
    CopyField(clip->m_szName, path);
    CopyField(clip->m_szMediumName, path);
    CopyField(clip->m_szMediumType, type);
    clip->m_nMediumKind = kind;
    // The open movie handle reads the old bytes until the content is read again.
    if (clip->m_nMovieHandle != 0 && clip->m_pMovieData == clip->m_pMedium) clip->m_pRetired = clip->m_pMedium;
    else std::free(clip->m_pMedium);
    // After a first replacement m_pMovieData no longer equals m_pMedium, so a second one frees the
    // intermediate block and m_pRetired keeps the one the handle reads.
    clip->m_pMedium = bytes;
    clip->m_nMediumLength = length;
    return 0;
}

intptr_t CKrvLib::SetEffect(intptr_t clipHandle, const char* key, int type, int start, int duration,
                            const char* resourcePath) {
    if (clipHandle <= 0) return KRV_ERR_HANDLE;
    // A positive handle that matches no clip is reported with KRV_ERR_MEMORY, not with the handle
    // code.
    CKrvClip* clip = ClipOf(clipHandle);
    if (clip == nullptr) return KRV_ERR_MEMORY;
    auto* effect = new CKrvEffect();
    if (!CopyField(effect->m_szKey, key)) {
        delete effect;
        return KRV_ERR_NAME;
    }
    effect->m_nType = type;
    effect->m_nStart = start;
    effect->m_nDuration = duration;
    // The subtype follows from the type. A resource path given for a screen effect or transition
    // is ignored.
    if (type == KRV_EFFECT_TYPE_SCREEN || type == KRV_EFFECT_TYPE_TRANSITION) {
        effect->m_nSubType = 1;
    } else if (type == KRV_EFFECT_TYPE_FRAME || type == KRV_EFFECT_TYPE_STICKER) {
        effect->m_nSubType = 3;
        // The stored length includes the NUL, so the block can be used as a C string. The last
        // argument marks it as a path, which lets the writer open the file when the content is
        // saved.
        if (resourcePath != nullptr &&
            !effect->SetResource(reinterpret_cast<const unsigned char*>(resourcePath),
                                 static_cast<int>(std::strlen(resourcePath)) + 1, true)) {
            delete effect;
            return KRV_ERR_MEMORY;
        }
    }
    if (clip->m_Effects.Add(effect) < 0) {
        delete effect;
        return KRV_ERR_MEMORY;
    }
    return reinterpret_cast<intptr_t>(effect);
}

int CKrvLib::SetText(const _ST_KRV_RECT* rect, const unsigned char* text, int length, int a, int d, uint32_t colour,
                     const char* name, int b) {
    if (length < 1 || text == nullptr) return KRV_ERR_EMPTY_TEXT;
    // The length is kept in a 16-bit field, so 32767 bytes is the most a text can have.
    if (length > INT16_MAX) return KRV_ERR_NAME;
    auto* item = new CKrvText();
    if (name != nullptr && !CopyField(item->m_szName, name)) {
        delete item;
        return KRV_ERR_NAME;
    }
    item->m_pText = static_cast<unsigned char*>(std::malloc(length));
    if (item->m_pText == nullptr) {
        delete item;
        return KRV_ERR_MEMORY;
    }
    // The text is a counted block: no NUL is added, so readers must go by m_nTextLength.
    std::memcpy(item->m_pText, text, length);
    item->m_nTextLength = static_cast<int16_t>(length);
    if (rect != nullptr) item->m_Rect = *rect;
    // The letters do not follow the order of the attributes: a goes to 1, d to 4 and b to 2. They
    // replace the defaults 0, 0 and 10.
    item->m_nAttr1 = a;
    item->m_nAttr4 = d;
    item->m_nColour = colour;
    item->m_nAttr2 = b;
    if (m_Texts.Add(item) < 0) {
        delete item;
        return KRV_ERR_MEMORY;
    }
    return 0;
}

// Compares addresses without following the handle, so a value that is no clip of this content
// gives null instead of being read.
CKrvClip* CKrvLib::ClipOf(intptr_t handle) const {
    for (int i = 0; i < m_Clips.GetSize(); ++i)
        if (reinterpret_cast<intptr_t>(m_Clips[i]) == handle) return Clip(i);
    return nullptr;
}

int CKrvLib::GetCreateTime(_ST_KRV_TIME* time) const {
    if (time != nullptr) *time = m_CreateTime;
    return 1;
}

int CKrvLib::GetClipCount() const {
    // Slot 0 is never counted, nor is slot 1 in a background content: five slots there mean 5 - 1
    // - 1 = 3 clips. This relies on the background being set.
    return m_Clips.GetSize() - 1 - (m_nType == KRV_CONTENT_BACKGROUND ? 1 : 0);
}

intptr_t CKrvLib::GetClipHandle(int slot) const {
    // Takes a raw slot, with 0 for the sound slot, unlike the index of ReplaceClip, which starts
    // at the first visible clip.
    if (slot < 0 || slot >= m_Clips.GetSize()) return KRV_ERR_MEMORY;
    return reinterpret_cast<intptr_t>(m_Clips[slot]);
}

int CKrvLib::GetEffectCount(intptr_t handle) const {
    CKrvClip* clip = ClipOf(handle);
    return clip == nullptr ? 0 : clip->m_Effects.GetSize();
}

intptr_t CKrvLib::GetEffectHandle(intptr_t handle, int index) const {
    CKrvClip* clip = ClipOf(handle);
    if (clip == nullptr || index < 0 || index >= clip->m_Effects.GetSize()) return 0;
    return reinterpret_cast<intptr_t>(clip->Effect(index));
}

int CKrvLib::GetEffect(intptr_t handle, int index, char** key, int* type, int* start, int* duration,
                       unsigned char** resource, int* resourceLength) const {
    // GetEffectHandle gives 0 for an unknown clip or an index out of range, which becomes the null
    // tested next.
    auto* effect = reinterpret_cast<CKrvEffect*>(GetEffectHandle(handle, index));
    if (effect == nullptr) return KRV_ERR_MEMORY;
    // Each output may be null when the caller does not need it. The key and resource pointers lead
    // into the effect and are not copies.
    if (key != nullptr) *key = effect->m_szKey;
    if (type != nullptr) *type = effect->m_nType;
    if (start != nullptr) *start = effect->m_nStart;
    if (duration != nullptr) *duration = effect->m_nDuration;
    if (resource != nullptr) *resource = effect->m_pResource;
    if (resourceLength != nullptr) *resourceLength = effect->m_nResourceLength;
    return 0;
}

int CKrvLib::GetEffectType(intptr_t handle) const {
    return handle <= 0 ? KRV_ERR_HANDLE : reinterpret_cast<CKrvEffect*>(handle)->m_nType;
}

const char* CKrvLib::GetEffectName(intptr_t handle) const {
    return handle <= 0 ? nullptr : reinterpret_cast<CKrvEffect*>(handle)->m_szKey;
}

int CKrvLib::GetClipFrameRate(intptr_t handle) const {
    CKrvClip* clip = ClipOf(handle);
    if (clip == nullptr) return KRV_ERR_MEMORY;
    // Example: 299 tenths give 29 + 1 = 30, while 295 give 29, because a remainder of exactly 5 is
    // not rounded up.
    return clip->m_nFrameRate / 10 + (clip->m_nFrameRate % 10 > 5 ? 1 : 0);
}

const char* CKrvLib::GetClipMimeType(intptr_t handle) const {
    CKrvClip* clip = ClipOf(handle);
    return clip == nullptr ? nullptr : clip->m_szMediumType;
}

const unsigned char* CKrvLib::GetClipMedia(intptr_t handle) const {
    CKrvClip* clip = ClipOf(handle);
    // Points at the clip's own bytes; ReplaceClip on the same clip may free them.
    return clip == nullptr ? nullptr : clip->m_pMedium;
}

int CKrvLib::GetClipMediaLength(intptr_t handle) const {
    CKrvClip* clip = ClipOf(handle);
    return clip == nullptr ? KRV_ERR_MEMORY : clip->m_nMediumLength;
}

const CKrvText* CKrvLib::GetText(int index, int* code) const {
    *code = m_Texts.IsEmpty() ? KRV_ERR_NO_TEXTS : (index < 0 || index >= m_Texts.GetSize()) ? KRV_ERR_MEMORY : 0;
    return *code == 0 ? static_cast<CKrvText*>(m_Texts[index]) : nullptr;
}

namespace {

int SlotMedium(const CKrvLib& lib, int slot, int kind, const unsigned char** bytes, int* length, const char** type) {
    if (slot >= lib.m_Clips.GetSize()) return -1;
    const CKrvClip* clip = lib.Clip(slot);
    // A slot of another kind or without bytes gives -1 and leaves the caller's outputs untouched.
    if (clip->m_nMediumKind != kind || clip->m_nMediumLength <= 0) return -1;
    *bytes = clip->m_pMedium;
    *length = clip->m_nMediumLength;
    *type = clip->m_szMediumType;
    return 0;
}

}  // namespace

int CKrvLib::GetBackgroundClip(const unsigned char** bytes, int* length, const char** type) const {
    return SlotMedium(*this, 1, KRV_MEDIUM_IMAGE, bytes, length, type);
}

int CKrvLib::GetAudioClip(const unsigned char** bytes, int* length, const char** type) const {
    return SlotMedium(*this, 0, KRV_MEDIUM_SOUND, bytes, length, type);
}

// ---- conversion ----

int CKrvLib::GetData(CKrvCore* core) {
    // Meant for a new object: clips and texts are appended to those already present. Everything is
    // copied deeply, so the file model can be destroyed afterwards.
    m_nFileSize = core->m_nFileSize;
    m_nType = core->m_nType;
    std::memcpy(m_szVersion, core->m_szVersion, sizeof m_szVersion);
    std::memcpy(m_szTitle, core->m_szTitle, sizeof m_szTitle);
    m_nWidth = core->m_nWidth;
    m_nHeight = core->m_nHeight;
    m_CreateTime = core->m_CreateTime;
    if (core->m_pMibData != nullptr && core->m_nMibLength > 0) {
        auto* copy = static_cast<unsigned char*>(std::malloc(core->m_nMibLength));
        if (copy == nullptr) return KRV_ERR_MEMORY;
        std::memcpy(copy, core->m_pMibData, core->m_nMibLength);
        // The old block is released only once the new copy exists, so running out of memory keeps
        // the previous bundle.
        std::free(m_pMibData);
        m_pMibData = copy;
        m_nMibLength = core->m_nMibLength;
    }
    // The check comes after the header fields and the bundle, so these are filled in even for a
    // refused content, while its clips and texts are not.
    if (m_nType == KRV_CONTENT_REFUSED) return KRV_ERR_CONTENT_OLD;
    m_Rect = core->m_Rect;
    m_nRunTime = core->m_nRunTime;
    for (int i = 0; i < core->m_Clips.GetSize(); ++i) {
        auto* clip = new CKrvClip();
        int result = clip->GetClip(core->Clip(i));
        // One failing clip ends the conversion. The clips added before it stay in the list and are
        // released with the content.
        if (result < 0 || m_Clips.Add(clip) < 0) {
            delete clip;
            return result < 0 ? result : KRV_ERR_MEMORY;
        }
    }
    int result = 0;
    for (int i = 0; i < core->m_Texts.GetSize() && result >= 0; ++i) {
        auto* text = new CKrvText();
        result = text->GetText(core->Text(i));
        if (result < 0 || m_Texts.Add(text) < 0) delete text;
    }
    return result;
}

int CKrvLib::SetData(CKrvCore* core) const {
    // Version, creation time and run time are not passed on, because Encode takes them back from
    // the file model after writing. Only the m_pMib pointer is handed over, not the m_pMibData of
    // a content that was read.
    core->m_nType = m_nType;
    std::memcpy(core->m_szTitle, m_szTitle, sizeof m_szTitle);
    core->m_nWidth = m_nWidth;
    core->m_nHeight = m_nHeight;
    core->m_pMib = m_pMib;
    if (m_nType == KRV_CONTENT_REFUSED) return 0;
    core->m_Rect = m_Rect;
    for (int i = 0; i < m_Clips.GetSize(); ++i) {
        auto* clip = new CClip();
        // Each clip copies its medium, so during a save all media are in memory twice.
        int result = Clip(i)->SetClip(clip);
        if (result < 0 || core->m_Clips.Add(clip) < 0) {
            delete clip;
            return result < 0 ? result : KRV_ERR_MEMORY;
        }
    }
    int result = 0;
    for (int i = 0; i < m_Texts.GetSize() && result >= 0; ++i) {
        auto* text = new CText();
        result = static_cast<CKrvText*>(m_Texts[i])->SetText(text);
        if (result < 0 || core->m_Texts.Add(text) < 0) delete text;
    }
    return result;
}

int CKrvLib::Encode(const char* path, const char* directory) {
    CKrvCore core;
    int result = SetData(&core);
    if (result >= 0) result = core.Encode(path, directory);
    // Success can be a positive byte count when a bundle was written, so the test is >= 0. After a
    // failure the content keeps its earlier size, version and times.
    if (result >= 0) {
        m_nFileSize = core.m_nFileSize;
        std::memcpy(m_szVersion, core.m_szVersion, sizeof m_szVersion);
        m_CreateTime = core.m_CreateTime;
        m_nRunTime = core.m_nRunTime;
    }
    return result;
}

int CKrvLib::Decode(const unsigned char* bytes, int size) {
    CKrvCore core;
    int result = core.Decode(bytes, size);
    if (result == 0) result = GetData(&core);
    // The flag is set only when parsing and conversion both returned 0, so a half-converted
    // content does not count as decoded.
    m_bDecoded = result == 0;
    return result;
}
