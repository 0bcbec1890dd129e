// The effect base: naming, and the frame bookkeeping every effect class calls from Render.
#include <effects/krv_effect_prototype.h>

#include <krv/krv_grp_bitmap.h>

#include <cstdio>
#include <cstring>

CKrvEffectProtoType::CKrvEffectProtoType()
    : m_szName{}, m_szID{}, m_nWidth(0), m_nHeight(0), m_nProgress(0), m_nLastTime(-1) {}

CKrvEffectProtoType::CKrvEffectProtoType(const char* name, const char* id) : CKrvEffectProtoType() {
    // Longer text is cut to 39 bytes for the name and 19 for the id, always with a terminator.
    std::snprintf(m_szName, sizeof m_szName, "%s", name);
    std::snprintf(m_szID, sizeof m_szID, "%s", id);
}

CKrvEffectProtoType::~CKrvEffectProtoType() = default;

int CKrvEffectProtoType::Render(CKrvGrpBitmap*, CKrvGrpBitmap*, CKrvGrpBitmap*, int, int) { return 0; }

int CKrvEffectProtoType::Start(CKrvGrpBitmap* picture, int t, int duration) {
    if (picture != nullptr) {
        m_nWidth = picture->GetWidth();
        m_nHeight = picture->GetHeight();
    }
    if (duration < 1000) duration = 1000;
    // The product is taken in 64 bits, because t * 100 would overflow an int once t passes about
    // 21 million ms.
    long long progress = static_cast<long long>(t) * 100 / duration;
    // With t = 1000 and duration = 400, the span counts as 1000 and 100 becomes 99. Only the top
    // is limited: a negative t gives zero or negative progress.
    m_nProgress = progress >= 100 ? 99 : static_cast<int>(progress);
    return 0;
}

int CKrvEffectProtoType::Stop(int t) {
    m_nLastTime = t;
    return 0;
}
