// The dated compatibility passes run over the file model after every read and before
// every write, in the one order ModifyContent gives, and the run-time rule.
#include <content/krv_model.h>

#include "krv_format.h"

#include <krv/krv_error.h>

#include <cstring>

namespace {

// The empty effect the passes insert (무효과).
constexpr char kNoEffect[] = "\xB9\xAB\xC8\xBF\xB0\xFA";

// Old transition keys and the names that replaced them.
struct Rename {
    // Compared over the whole key, so a key that merely starts with this text is left as it is.
    const char* from;
    const char* to;
};
// Some literals are split before a digit because a hex escape takes in the hex digits that follow
// it: \xE2 with a 5 right behind it would be read as \xE25. No new name is also an old one, so
// repeating the pass changes nothing more.
const Rename kRenamedTransitions[] = {
    {"\xC1\xC2\xBF\xEC\xB1\xB3\xC2\xF7\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2",  // 좌우교차종이펴기
     "\xB3\xD0\xC0\xBA\xB1\xB3\xC2\xF7\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2" "5-\xC1\xC2\xBF\xEC"},  // 넓은교차종이펴기5-좌우
    {"\xBB\xF3\xC7\xCF\xB1\xB3\xC2\xF7\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2",  // 상하교차종이펴기
     "\xB3\xD0\xC0\xBA\xB1\xB3\xC2\xF7\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2" "5-\xBB\xF3\xC7\xCF"},  // 넓은교차종이펴기5-상하
    {"\xBE\xC6\xB7\xA1\xB7\xCE\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2",  // 아래로종이펴기
     "\xB3\xD0\xC0\xBA\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2" "1-\xC7\xCF"},  // 넓은종이펴기1-하
    {"\xBF\xEC\xC3\xF8\xBC\xF8\xC2\xF7\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2",  // 우측순차종이펴기
     "\xB3\xD0\xC0\xBA\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2" "4-\xBF\xEC"},  // 넓은종이펴기4-우
    {"\xC1\xDF\xBE\xD3\xC0\xB8\xB7\xCE\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2" "2-\xC1\xC2\xBF\xEC",  // 중앙으로종이펴기2-좌우
     "\xC1\xC2\xBF\xEC\xC1\xDF\xBE\xD3\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2"},  // 좌우중앙종이펴기
    {"\xC1\xBE\xC0\xCC\xB8\xBB\xB1\xE2-\xC1\xC2\xBB\xF3",  // 종이말기-좌상
     "\xC1\xC2\xC3\xF8\xBB\xF3\xB4\xDC\xC1\xBE\xC0\xCC\xB8\xBB\xB1\xE2"},  // 좌측상단종이말기
};

constexpr char kOldTarget[] = "\xB0\xFA\xB3\xE1";  // 과녁
// Differs from the old key in its last byte only, E8 in place of E1.
constexpr char kNewTarget[] = "\xB0\xFA\xB3\xE8";  // 과녘

// The array is cleared first, so no tail of a longer old key stays behind when whole key arrays
// are copied. At most size - 1 bytes go in, which keeps a terminator and cuts longer keys.
void SetKey(CEffect* effect, const char* key) {
    std::memset(effect->m_szKey, 0, sizeof effect->m_szKey);
    std::strncpy(effect->m_szKey, key, sizeof effect->m_szKey - 1);
}

// The effect is allocated here and passes to the clip list it is added to. The ID is ten
// characters, so m_szID needs room for eleven with the terminator.
CEffect* EmptyEffect(int type, int start, int duration) {
    auto* effect = new CEffect();
    SetKey(effect, kNoEffect);
    std::strcpy(effect->m_szID, type == KRV_EFFECT_TYPE_SCREEN ? "E000000000" : "T000000000");
    effect->m_nType = type;
    effect->m_nSubType = 1;
    effect->m_nStart = start;
    effect->m_nDuration = duration;
    return effect;
}

}  // namespace

// The order matters. The sound slot is settled first because the later passes start at clip 1, and
// the content type is settled before GetRunTime, which branches on it. A write runs just the last
// pass.
int CKrvCore::ModifyContent(_MODIFY_TYPE mode) {
    if (mode == MODIFY_READ) {
        ModifyTeviran_20080703();
        ModifyEffectName_20090928();
        ModifyContentType_20100520();
        if (std::strncmp(m_szVersion, kKrvFirstLayout, 11) == 0) {
            // Transitions are moved before empty effects are added. The move looks for clips with
            // two effects and strips the first of them, and the next pass then gives that clip an
            // empty transition. In the other order the inserted empty transitions would be moved
            // along as well.
            ModifyEffectPosition_20090402();
            ModifyNonEffect_20090403();
            // Moving transitions changes clip durations, so the stored run time has to be worked
            // out again.
            m_nRunTime = GetRunTime();
        }
    }
    return ModifyTransEffect_20100525();
}

int CKrvCore::ModifyTeviran_20080703() {
    if (m_Clips.GetSize() < 2) return 0;
    CClip* slot1 = Clip(1);
    // All four marks must be present: the sound name's first three characters, a duration of -1,
    // no medium bytes and the sound kind. An ordinary clip in this position stays.
    if (std::strncmp(slot1->m_szName, KRV_SOUND_NAME, 3) != 0 || slot1->m_nDuration != -1 ||
        slot1->m_nMediumLength != 0 || slot1->m_nMediumKind != KRV_MEDIUM_SOUND)
        return 0;
    // The list holds bare pointers, so the clip is deleted before its slot is removed. Clip 0 then
    // takes over as the sound clip.
    delete slot1;
    m_Clips.RemoveAt(1);
    Clip(0)->m_nHasMedium = 1;
    Clip(0)->m_nMediumKind = KRV_MEDIUM_SOUND;
    return 0;
}

int CKrvCore::ModifyEffectName_20090928() {
    for (int c = 1; c < m_Clips.GetSize(); ++c) {
        for (int e = 0; e < Clip(c)->m_Effects.GetSize(); ++e) {
            CEffect* effect = Clip(c)->Effect(e);
            if (effect->m_nType != KRV_EFFECT_TYPE_TRANSITION) continue;
            for (const Rename& rename : kRenamedTransitions)
                if (std::strcmp(effect->m_szKey, rename.from) == 0) {
                    SetKey(effect, rename.to);
                    break;
                }
        }
    }
    return 0;
}

int CKrvCore::ModifyContentType_20100520() {
    // Both loop values end up as the newer one. A refused type is kept, so Encode can still turn
    // it down, and other types are set from the geometry: a rectangle as large as the canvas means
    // a slideshow, any other size a background.
    if (m_nType == KRV_CONTENT_LOOP_OLD || m_nType == KRV_CONTENT_LOOP) m_nType = KRV_CONTENT_LOOP;
    else if (m_nType != KRV_CONTENT_REFUSED)
        m_nType = m_nWidth == m_Rect.width && m_nHeight == m_Rect.height ? KRV_CONTENT_SLIDESHOW : KRV_CONTENT_BACKGROUND;
    return 0;
}

// Passes each transition on to the next clip that has one. Take clip A lasting 5000 with
// transition 1000, and B starting at 5000, lasting 6000 with transition 2000. A drops to 4000. B
// starts at 4000, lasts 6000 - 2000 + 1000 = 5000, and its first effect starts at 1000. B's own
// 2000 is carried on, and what is still carried after the last clip is not placed.
int CKrvCore::ModifyEffectPosition_20090402() {
    bool carrying = false;
    char key[kKrvKeySize] = {};
    char id[kKrvEffectIdSize] = {};
    int carried = 0;
    for (int c = 1; c < m_Clips.GetSize(); ++c) {
        CClip* clip = Clip(c);
        // A clip of another shape is passed over, and the carried transition waits for the next
        // one that fits.
        if (clip->m_Effects.GetSize() != 2 || clip->Effect(1)->m_nType != KRV_EFFECT_TYPE_TRANSITION) continue;
        CEffect* transition = clip->Effect(1);
        // The first matching clip has nothing to receive. It loses its transition and that much of
        // its duration, and its remaining effect starts at once.
        if (!carrying) {
            std::memcpy(key, transition->m_szKey, sizeof key);
            std::memcpy(id, transition->m_szID, sizeof id);
            carried = transition->m_nDuration;
            delete transition;
            clip->m_Effects.RemoveAt(1);
            clip->m_nDuration -= carried;
            clip->Effect(0)->m_nStart = 0;
            carrying = true;
            continue;
        }
        // The clip's own values are saved before the carried ones overwrite them, because they are
        // what the next clip receives.
        char ownKey[kKrvKeySize], ownId[kKrvEffectIdSize];
        std::memcpy(ownKey, transition->m_szKey, sizeof ownKey);
        std::memcpy(ownId, transition->m_szID, sizeof ownId);
        int own = transition->m_nDuration;
        std::memcpy(transition->m_szKey, key, sizeof key);
        std::memcpy(transition->m_szID, id, sizeof id);
        transition->m_nDuration = carried;
        transition->m_nStart = 0;
        if (clip->m_nStart != 0) clip->m_nStart -= carried;
        if (carried != own) clip->m_nDuration = clip->m_nDuration - own + carried;
        clip->Effect(0)->m_nStart = carried;
        std::memcpy(key, ownKey, sizeof key);
        std::memcpy(id, ownId, sizeof id);
        carried = own;
    }
    return 0;
}

// Fills clips up to a screen effect at index 0 and a transition at index 1. A clip lasting 4000
// with no effects gets a transition from 0 to 2000 and a screen effect from 2000 to 4000.
int CKrvCore::ModifyNonEffect_20090403() {
    for (int c = 1; c < m_Clips.GetSize(); ++c) {
        CClip* clip = Clip(c);
        int d = clip->m_nDuration;
        if (clip->m_Effects.IsEmpty()) {
            clip->m_Effects.Add(EmptyEffect(KRV_EFFECT_TYPE_SCREEN, d / 2, d / 2));
            clip->m_Effects.Add(EmptyEffect(KRV_EFFECT_TYPE_TRANSITION, 0, d / 2));
        } else if (clip->m_Effects.GetSize() == 1 && clip->Effect(0)->m_nType == KRV_EFFECT_TYPE_SCREEN) {
            // The transition gets the time the screen effect leaves over: 5000 with a screen
            // effect of 3000 gives 2000.
            clip->m_Effects.Add(EmptyEffect(KRV_EFFECT_TYPE_TRANSITION, 0, d - clip->Effect(0)->m_nDuration));
        } else if (clip->m_Effects.GetSize() == 1 && clip->Effect(0)->m_nType == KRV_EFFECT_TYPE_TRANSITION) {
            int r = clip->Effect(0)->m_nDuration;
            // The screen effect goes in front to keep the index order. With a clip of 5000 and a
            // transition of 1000, it starts at 1000 and lasts 4000.
            clip->m_Effects.InsertAt(0, EmptyEffect(KRV_EFFECT_TYPE_SCREEN, r, d - r));
        }
    }
    return 0;
}

// Runs for reads and writes alike, so keys set after loading are converted too. A key already
// converted no longer matches, which makes repeats harmless.
int CKrvCore::ModifyTransEffect_20100525() {
    for (int c = 1; c < m_Clips.GetSize(); ++c)
        for (int e = 0; e < Clip(c)->m_Effects.GetSize(); ++e) {
            CEffect* effect = Clip(c)->Effect(e);
            if (effect->m_nType == KRV_EFFECT_TYPE_SCREEN && std::strcmp(effect->m_szKey, kOldTarget) == 0)
                SetKey(effect, kNewTarget);
        }
    return 0;
}

int CKrvCore::GetRunTime() const {
    if (m_nType == KRV_CONTENT_SLIDESHOW || m_nType == KRV_CONTENT_BACKGROUND || m_nType == 1) {
        // The sum is kept in 64 bits so that adding many clips cannot overflow before the range
        // check. Clips with a duration of -1 are left out, since adding them would shorten the
        // total.
        long long sum = 0;
        for (int c = 0; c < m_Clips.GetSize(); ++c)
            if (Clip(c)->m_nDuration != -1) sum += Clip(c)->m_nDuration;
        // A sum outside the int range becomes -1, which WriteAll reports as an error.
        return sum > INT32_MAX || sum < INT32_MIN ? -1 : static_cast<int>(sum);
    }
    if (m_nType == KRV_CONTENT_LOOP_OLD || m_nType == KRV_CONTENT_LOOP) {
        if (m_Clips.GetSize() < 2) return 0;
        long long sum = Clip(1)->m_nDuration;
        // One loop group is measured, starting at clip 1 and ending where m_nLoopTo changes.
        // Durations 100, 200, 400 with loop ends 3, 3, 5 give 300.
        for (int c = 2; c < m_Clips.GetSize() && Clip(c)->m_nLoopTo == Clip(c - 1)->m_nLoopTo; ++c)
            sum += Clip(c)->m_nDuration;
        return sum > INT32_MAX || sum < INT32_MIN ? -1 : static_cast<int>(sum);
    }
    return 0;
}
