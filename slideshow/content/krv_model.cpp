// The file model's records: construction, the owned blocks they copy and release.
#include <content/krv_model.h>

#include <cstdlib>
#include <cstring>

namespace {

// A copy of length bytes (one byte at least, so an empty copy is still a block).
unsigned char* Copy(const unsigned char* bytes, int length) {
    // Null means failure: a negative length, no source for a positive one, or no memory. malloc(0)
    // may itself return null, hence the one-byte minimum.
    if (length < 0 || (length > 0 && bytes == nullptr)) return nullptr;
    auto* copy = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (copy != nullptr && length > 0) std::memcpy(copy, bytes, length);
    return copy;
}

}  // namespace

CEffect::CEffect()
    : m_szKey{}, m_szID{}, m_nType(0), m_nSubType(0), m_nStart(0), m_nDuration(0), m_pResource(nullptr),
      m_nResourceLength(0), m_bResourceIsPath(false) {}

CEffect::~CEffect() { std::free(m_pResource); }

// Replaces the owned resource with a copy. A length of zero or less clears it and still returns
// true; a false return leaves the old resource in place.
bool CEffect::SetResource(const unsigned char* bytes, int length, bool isPath) {
    unsigned char* copy = length > 0 ? Copy(bytes, length) : nullptr;
    if (length > 0 && copy == nullptr) return false;
    // The old block goes only after the copy exists, so bytes may even point into the current
    // resource.
    std::free(m_pResource);
    m_pResource = copy;
    m_nResourceLength = length > 0 ? length : 0;
    // An empty resource is never a path: length 0 with isPath true stores null, 0 and false.
    m_bResourceIsPath = isPath && copy != nullptr;
    return true;
}

CClip::CClip()
    : m_szName{}, m_nStart(0), m_nDuration(0), m_Rect{}, m_nLoopFrom(0), m_nLoopTo(0), m_nHasMedium(0),
      m_szMediumName{}, m_nMediumKind(0), m_szMediumType{}, m_nMediumLength(0), m_pMedium(nullptr) {}

CClip::~CClip() {
    std::free(m_pMedium);
    DeleteEffects();
}

// The list holds plain pointers, so the effects are deleted first and the list emptied after,
// which leaves the clip ready for new effects.
void CClip::DeleteEffects() {
    for (int i = 0; i < m_Effects.GetSize(); ++i) delete Effect(i);
    m_Effects.RemoveAll();
}

// Same contract as CEffect::SetResource; a length of zero or less has the effect of ClearMedium.
// The medium's name, kind and type fields are not touched here.
bool CClip::SetMedium(const unsigned char* bytes, int length) {
    unsigned char* copy = length > 0 ? Copy(bytes, length) : nullptr;
    if (length > 0 && copy == nullptr) return false;
    std::free(m_pMedium);
    m_pMedium = copy;
    m_nMediumLength = length > 0 ? length : 0;
    return true;
}

void CClip::ClearMedium() {
    std::free(m_pMedium);
    m_pMedium = nullptr;
    m_nMediumLength = 0;
}

CText::CText()
    : m_szName{}, m_nTextLength(0), m_pText(nullptr), m_nAttr1(0), m_nAttr2(10), m_nColour(0xFFFFFFFFu),
      m_nAttr3(-1), m_Rect{}, m_nAttr4(0), m_nAttr5(0), m_nTextStart(0), m_nTextDuration(-1) {}

CText::~CText() { std::free(m_pText); }

// Deep copy: this text gets its own block. The fields are assigned after the allocation, so a
// false return leaves this text unchanged.
bool CText::CopyFrom(const CText& other) {
    // Copying onto itself would hand memcpy overlapping name buffers.
    if (this == &other) return true;
    unsigned char* copy = other.m_nTextLength > 0 ? Copy(other.m_pText, other.m_nTextLength) : nullptr;
    if (other.m_nTextLength > 0 && copy == nullptr) return false;
    std::free(m_pText);
    m_pText = copy;
    std::memcpy(m_szName, other.m_szName, sizeof m_szName);
    m_nTextLength = other.m_nTextLength > 0 ? other.m_nTextLength : 0;
    m_nAttr1 = other.m_nAttr1;
    m_nAttr2 = other.m_nAttr2;
    m_nColour = other.m_nColour;
    m_nAttr3 = other.m_nAttr3;
    m_Rect = other.m_Rect;
    m_nAttr4 = other.m_nAttr4;
    m_nAttr5 = other.m_nAttr5;
    m_nTextStart = other.m_nTextStart;
    m_nTextDuration = other.m_nTextDuration;
    return true;
}

CKrvCore::CKrvCore()
    : m_nFileSize(0), m_nType(0), m_szVersion{}, m_szTitle{}, m_szThird{}, m_nWidth(0), m_nHeight(0),
      m_CreateTime{}, m_nSpare(0), m_Rect{}, m_nRunTime(0), m_pMib(nullptr), m_pMibData(nullptr),
      m_nMibLength(0), m_nBodyOffsets{}, m_nBodyCount(0), m_nImageCount(0) {}

CKrvCore::~CKrvCore() {
    for (int i = 0; i < m_Clips.GetSize(); ++i) delete Clip(i);
    m_Clips.RemoveAll();
    for (int i = 0; i < m_Texts.GetSize(); ++i) delete Text(i);
    m_Texts.RemoveAll();
    std::free(m_pMibData);
    ReleaseLists();
}

// Releases the four media and effect lists and resets the image count, leaving clips, texts and
// m_pMibData alone. The casts matter because deleting through an untyped pointer would not run the
// destructors. Emptying the lists allows another call, such as the destructor's, without a double
// delete.
void CKrvCore::ReleaseLists() {
    for (int i = 0; i < m_Images.GetSize(); ++i) delete static_cast<CMediaImage*>(m_Images[i]);
    for (int i = 0; i < m_Movies.GetSize(); ++i) delete static_cast<CMediaMovie*>(m_Movies[i]);
    for (int i = 0; i < m_FrameList.GetSize(); ++i) delete static_cast<CEffectFrameList*>(m_FrameList[i]);
    for (int i = 0; i < m_StickerList.GetSize(); ++i) delete static_cast<CEffectStickerList*>(m_StickerList[i]);
    m_Images.RemoveAll();
    m_Movies.RemoveAll();
    m_FrameList.RemoveAll();
    m_StickerList.RemoveAll();
    m_nImageCount = 0;
}
