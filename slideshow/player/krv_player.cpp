// The frame renderer: prepares a content read from a file for an output size, then
// draws each frame (clip picture, one transition or screen effect, one sticker, the
// background) into a BMP image. Sizes read from a file are checked once here, so the
// per-frame code can divide by them.
#include <content/krv_lib.h>

#include <krv/krv_error.h>
#include <krv/krv_limits.h>
#include <krv/krv_util.h>
#include <mp4/krv_mp4.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned int kOpaqueBlack = 0xFF000000u;

// w x num / den in 64 bits; the caller has refused den == 0.
int Scale(int w, int num, int den) { return static_cast<int>(static_cast<int64_t>(w) * num / den); }

// Resamples picture into a new width x height one (bilinear) and swaps it in: 0 or a code.
int ResampleTo(CKrvGrpBitmap* picture, int width, int height) {
    if (!KrvPictureFits(width, height)) return KRV_ERR_MEMORY;
    CKrvGrpBitmap scaled;
    int rc = scaled.Create(width, height, 32);
    if (rc != 0) return rc;
    rc = picture->Resample(&scaled, KRV_INTERPOLATION_BILINEAR);
    if (rc != 0) return rc;
    *picture = scaled;
    return 0;
}

// A sticker frame scaled by the item's percentages and turned by its angle into out.
int TurnAndScale(CKrvGrpBitmap* frame, const _ST_PLAYITEM* item, CKrvGrpBitmap* out) {
    int64_t w = static_cast<int64_t>(frame->GetWidth()) * item->scaleX / 100;
    int64_t h = static_cast<int64_t>(frame->GetHeight()) * item->scaleY / 100;
    if (w < 1 || h < 1 || !KrvPictureFits(w, h)) return KRV_ERR_NO_PICTURE;
    CKrvGrpBitmap scaled(*frame);
    if (w != frame->GetWidth() || h != frame->GetHeight()) {
        int rc = ResampleTo(&scaled, static_cast<int>(w), static_cast<int>(h));
        if (rc != 0) return rc;
    }
    return scaled.Rotate(out, static_cast<float>(item->angle), 0, 0);
}

CKrvGrpBitmap* ItemFrame(const CKrvEffect* effect, const CStickerCanvas* canvas, const _ST_PLAYITEM* item) {
    if (canvas->m_nImageIndex < 0 || canvas->m_nImageIndex >= effect->m_Images.GetSize()) return nullptr;
    CStickerImage* sheet = effect->Image(canvas->m_nImageIndex);
    if (item->frame < 0 || item->frame >= sheet->m_Frames.GetSize()) return nullptr;
    return sheet->Frame(item->frame);
}

}  // namespace

int CKrvClip::GetGrpBitmap(CKrvGrpBitmap* dst, int t, int width, int height, int last) {
    if (m_nMediumKind == KRV_MEDIUM_IMAGE) {
        if (m_pPicture == nullptr) return KRV_ERR_NO_PICTURE;
        *dst = *m_pPicture;
        return 0;
    }
    if (m_nMediumKind != KRV_MEDIUM_MOVIE) return 0;
    if (m_nMovieHandle < 1) return KRV_ERR_HANDLE;
    if (m_pPicture == nullptr) return KRV_ERR_NO_PICTURE;
    if (last == 1) t = m_nDuration;
    int rc = Krv_ImportMp4Decode(m_nMovieHandle, m_pMovieData, m_nMovieLength, t, m_pPicture);
    if (rc < 0) return rc;
    if (m_pPicture->GetWidth() != width || m_pPicture->GetHeight() != height) {
        int made = dst->Create(width, height, 32);
        if (made != 0) return made;
        return m_pPicture->Resample(dst, KRV_INTERPOLATION_BILINEAR);
    }
    *dst = *m_pPicture;
    return rc;
}

bool CKrvLib::HoldsLoop(const CKrvClip* clip, int loop) const {
    return loop >= clip->m_nLoopFrom && (loop <= clip->m_nLoopTo || clip->m_nLoopTo == -1);
}

namespace {
bool HoldsTime(const CKrvClip* clip, int t) {
    return clip->m_nDuration >= 0 && t >= clip->m_nStart &&
           static_cast<int64_t>(t) < static_cast<int64_t>(clip->m_nStart) + clip->m_nDuration;
}
}  // namespace

int CKrvLib::InitPlay(int width, int height, int mode) {
    m_bPrepared = false;
    if (width < 1 || height < 1 || !KrvPictureFits(width, height) ||
        !KrvPictureFits(static_cast<int64_t>(width) + 14, height))  // header plus pixels in one int
        return KRV_ERR_MEMORY;
    if (m_nWidth <= 0 || m_nHeight <= 0) return KRV_ERR_NEGATIVE_LENGTH;
    if (m_nType == KRV_CONTENT_BACKGROUND) {
        if (m_Clips.GetSize() < 2) return KRV_ERR_MEMORY;
        if (Clip(1)->m_Rect.width <= 0 || Clip(1)->m_Rect.height <= 0) return KRV_ERR_NEGATIVE_LENGTH;
    }
    m_nOutWidth = width;
    m_nOutHeight = height;
    int result = m_Output.Create(width, height, 32);
    if (result == 0) result = m_Work.Create(width, height, 32);
    if (result != 0) return result;
    m_Work.Clear(kOpaqueBlack);

    for (int slot = 1; slot < m_Clips.GetSize(); ++slot) {
        CKrvClip* clip = Clip(slot);
        if (clip == nullptr) return KRV_ERR_MEMORY;
        int sw = Scale(width, clip->m_Rect.width, m_nWidth);
        int sh = Scale(height, clip->m_Rect.height, m_nHeight);
        if (clip->m_nMediumKind == KRV_MEDIUM_IMAGE && clip->m_pPicture != nullptr && sw > 0 && sh > 0 &&
            (clip->m_pPicture->GetWidth() != sw || clip->m_pPicture->GetHeight() != sh))
            result = ResampleTo(clip->m_pPicture, sw, sh);
        for (int i = 0; i < clip->m_Effects.GetSize(); ++i) {
            CKrvEffect* effect = clip->Effect(i);
            if (effect == nullptr) return KRV_ERR_MEMORY;
            if (effect->m_nType == KRV_EFFECT_TYPE_FRAME && effect->m_pFrame != nullptr && sw > 0 && sh > 0 &&
                effect->m_pFrame->GetWidth() != sw && effect->m_pFrame->GetHeight() != sh)
                result = ResampleTo(effect->m_pFrame, sw, sh);
            if (effect->m_nType != KRV_EFFECT_TYPE_STICKER) continue;
            if (effect->m_nResWidth <= 0 || effect->m_nResHeight <= 0) return KRV_ERR_NEGATIVE_LENGTH;
            for (int s = 0; s < effect->m_Images.GetSize(); ++s) {
                CStickerImage* sheet = effect->Image(s);
                for (int f = 0; f < sheet->m_Frames.GetSize(); ++f) {
                    CKrvGrpBitmap* frame = sheet->Frame(f);
                    int fw = Scale(frame->GetWidth(), width, effect->m_nResWidth);
                    int fh = Scale(frame->GetHeight(), height, effect->m_nResHeight);
                    if (fw > 0 && fh > 0 && frame->GetWidth() != fw && frame->GetHeight() != fh)
                        result = ResampleTo(frame, fw, fh);
                }
            }
            if (mode != 1) continue;
            m_nStickerPrepared = 1;
            for (int c = 0; c < effect->m_Canvases.GetSize(); ++c) {
                CStickerCanvas* canvas = effect->Canvas(c);
                for (int k = 0; k < canvas->m_Items.GetSize(); ++k) {
                    // An item that cannot be prepared keeps its place with an empty picture,
                    // so prepared picture p still belongs to item p.
                    CKrvGrpBitmap* prepared = new CKrvGrpBitmap();
                    CKrvGrpBitmap* frame = ItemFrame(effect, canvas, canvas->Item(k));
                    if (frame != nullptr) result = TurnAndScale(frame, canvas->Item(k), prepared);
                    canvas->m_Prepared.Add(prepared);
                }
            }
        }
    }
    Util_CreateBitmapHeader(m_Header, width, height);
    m_bPrepared = true;
    return result;
}

CKrvClip* CKrvLib::GetCurClip(int t, int loop) const {
    if (m_nRunTime < 1) return nullptr;
    int tc = t % m_nRunTime;
    for (int slot = 0; slot < m_Clips.GetSize(); ++slot) {
        CKrvClip* clip = Clip(slot);
        if (HoldsLoop(clip, loop) && HoldsTime(clip, tc)) return clip;
    }
    return nullptr;
}

int CKrvLib::IsFirstClip(int t, int loop) const {
    if (m_nRunTime < 1) return 0;
    int tc = t % m_nRunTime;
    bool loopContent = m_nType == KRV_CONTENT_LOOP || m_nType == KRV_CONTENT_LOOP_OLD;
    for (int slot = FirstVisibleSlot(); slot < m_Clips.GetSize(); ++slot) {
        CKrvClip* clip = Clip(slot);
        if (loopContent && !HoldsLoop(clip, loop)) continue;
        if (!loopContent && !HoldsLoop(clip, loop)) return 0;
        return HoldsTime(clip, tc) ? 1 : 0;
    }
    return 0;
}

CKrvClip* CKrvLib::GetLastClip(int, int loop) const {
    CKrvClip* last = nullptr;
    for (int slot = FirstVisibleSlot(); slot < m_Clips.GetSize(); ++slot)
        if (HoldsLoop(Clip(slot), loop)) last = Clip(slot);
    return last;
}

CKrvClip* CKrvLib::GetPrevClip(int t, int loop) const {
    if (m_nRunTime < 1) return nullptr;
    if (t >= m_nRunTime && IsFirstClip(t, loop) == 1) return GetLastClip(t, loop);
    int tc = t % m_nRunTime;
    CKrvClip* before = nullptr;
    for (int slot = FirstVisibleSlot(); slot < m_Clips.GetSize(); ++slot) {
        CKrvClip* clip = Clip(slot);
        if (!HoldsLoop(clip, loop)) continue;
        if (HoldsTime(clip, tc)) return before;
        before = clip;
    }
    return before;
}

// A clip picture smaller (or larger) than the output goes into an opaque black picture
// of the output size at its top-left corner, so every frame fills exactly the header's size.
bool CKrvLib::PlaceAtOrigin(CKrvGrpBitmap* picture) const {
    if (picture->GetWidth() == m_nOutWidth && picture->GetHeight() == m_nOutHeight) return true;
    CKrvGrpBitmap placed;
    if (placed.Create(m_nOutWidth, m_nOutHeight, 32) != 0) return false;
    placed.Clear(kOpaqueBlack);
    if (picture->GetBuffer() != nullptr) {
        int w = std::min(picture->GetWidth(), m_nOutWidth);
        int h = std::min(picture->GetHeight(), m_nOutHeight);
        for (int y = 0; y < h; ++y)  // y from the top; rows are stored bottom-up
            std::memcpy(placed.GetBuffer(static_cast<int>((static_cast<int64_t>(m_nOutHeight) - 1 - y) * m_nOutWidth)),
                        picture->GetBuffer(static_cast<int>(
                            (static_cast<int64_t>(picture->GetHeight()) - 1 - y) * picture->GetWidth())),
                        static_cast<size_t>(w) * 4);
    }
    *picture = placed;
    return true;
}

int CKrvLib::GetFrame(int t, unsigned char* buffer, int loop) {
    if (m_nRunTime < 1 || !m_bPrepared || !m_bDecoded || buffer == nullptr) return KRV_ERR_NO_RUN_TIME;
    if (t < 0) t = 0;
    if (m_nType != KRV_CONTENT_LOOP && m_nType != KRV_CONTENT_LOOP_OLD) loop = 0;
    CKrvClip* clip = GetCurClip(t, loop);
    if (clip == nullptr) return KRV_ERR_NO_CLIP_AT;
    int d = t % m_nRunTime - clip->m_nStart;
    int result = clip->GetGrpBitmap(&m_Output, d, m_nOutWidth, m_nOutHeight, 0);
    bool background = m_nType == KRV_CONTENT_BACKGROUND;
    if (!background && !PlaceAtOrigin(&m_Output)) return KRV_ERR_MEMORY;

    bool drewEffect = false, drewSticker = false;
    for (int i = 0; i < clip->m_Effects.GetSize(); ++i) {
        CKrvEffect* effect = clip->Effect(i);
        int64_t e = static_cast<int64_t>(d) - effect->m_nStart;
        if (e < 0 || e >= effect->m_nDuration) continue;
        int ei = static_cast<int>(e);
        if (!drewEffect && effect->m_nType == KRV_EFFECT_TYPE_TRANSITION) {
            result = ApplyEffectTrans(&m_Output, effect, ei, t, loop);
            drewEffect = true;
        } else if (!drewEffect && effect->m_nType == KRV_EFFECT_TYPE_SCREEN) {
            result = ApplyEffectScreen(&m_Output, effect, ei);
            drewEffect = true;
        } else if (!drewSticker && effect->m_nType == KRV_EFFECT_TYPE_STICKER) {
            result = ApplyEffectSticker(&m_Output, effect, ei);
            drewSticker = true;
        }
    }
    if (background) result = ApplyBackgroundClip(&m_Output);
    // Whatever an effect did to the picture's size, the buffer gets exactly the header's.
    if (!PlaceAtOrigin(&m_Output)) return KRV_ERR_MEMORY;
    std::memcpy(buffer, m_Header, sizeof m_Header);
    std::memcpy(buffer + sizeof m_Header, m_Output.GetBuffer(), static_cast<size_t>(m_Output.GetBufferLength()));
    return result;
}

int CKrvLib::ApplyEffectTrans(CKrvGrpBitmap* out, CKrvEffect* effect, int e, int t, int loop) {
    CKrvEffectProtoType* proto = m_pEffectMgr->GetEffect(KRV_EFFECT_TRANSITION, effect->m_szKey);
    if (proto == nullptr) return 0;
    CKrvGrpBitmap from;
    CKrvClip* prev = GetPrevClip(t, loop);
    if (prev != nullptr) prev->GetGrpBitmap(&from, e, m_nOutWidth, m_nOutHeight, 0);
    if (prev == nullptr || from.GetBuffer() == nullptr) {
        from.Create(out->GetWidth(), out->GetHeight(), 32);
        from.Clear(kOpaqueBlack);
    }
    if (m_nType != KRV_CONTENT_BACKGROUND) {
        if (!PlaceAtOrigin(&from)) return KRV_ERR_MEMORY;
    } else if (from.GetWidth() != out->GetWidth() || from.GetHeight() != out->GetHeight()) {
        // Effects read both pictures at the output picture's size.
        int rc = ResampleTo(&from, out->GetWidth(), out->GetHeight());
        if (rc != 0) return rc;
    }
    return proto->Render(&from, out, &m_Work, e, effect->m_nDuration);
}

int CKrvLib::ApplyEffectScreen(CKrvGrpBitmap* out, CKrvEffect* effect, int e) {
    CKrvEffectProtoType* proto = m_pEffectMgr->GetEffect(KRV_EFFECT_SCREEN, effect->m_szKey);
    if (proto == nullptr) return 0;
    return proto->Render(nullptr, out, &m_Work, e, effect->m_nDuration);
}

int CKrvLib::ApplyEffectSticker(CKrvGrpBitmap* out, CKrvEffect* effect, int e) {
    if (effect->m_nDuration < 1 || effect->m_nResWidth <= 0 || effect->m_nResHeight <= 0) return 0;
    int p = static_cast<int>(static_cast<int64_t>(e) * 100 / effect->m_nDuration);
    int result = 0;
    for (int c = 0; c < effect->m_Canvases.GetSize(); ++c) {
        CStickerCanvas* canvas = effect->Canvas(c);
        int count = canvas->m_Items.GetSize();
        if (count == 0 || p < canvas->Item(0)->time || p > canvas->Item(count - 1)->time || p >= count) continue;
        const _ST_PLAYITEM* item = canvas->Item(p);
        if (item->opacity <= 0 || item->scaleX <= 0 || item->scaleY <= 0) continue;
        CKrvGrpBitmap turned;
        CKrvGrpBitmap* picture = &turned;
        if (m_nStickerPrepared == 1) {
            if (p >= canvas->m_Prepared.GetSize()) continue;
            picture = static_cast<CKrvGrpBitmap*>(canvas->m_Prepared[p]);
        } else {
            CKrvGrpBitmap* frame = ItemFrame(effect, canvas, item);
            if (frame == nullptr || TurnAndScale(frame, item, &turned) != 0) continue;
        }
        if (picture->GetBuffer() == nullptr) continue;
        int opacity = std::min(item->opacity, 100) * 255 / 100;
        result = picture->BlendBitmap(out, Scale(item->x, m_nOutWidth, effect->m_nResWidth),
                                      Scale(item->y, m_nOutHeight, effect->m_nResHeight),
                                      static_cast<unsigned char>(opacity));
    }
    return result;
}

int CKrvLib::ApplyBackgroundClip(CKrvGrpBitmap* out) {
    CKrvClip* back = Clip(1);
    if (back == nullptr || back->m_pPicture == nullptr) return 0;
    CKrvGrpBitmap copy(*back->m_pPicture);
    int x = std::max(0, Scale(m_Rect.x, copy.GetWidth(), back->m_Rect.width)) + out->GetWidth() / 2;
    int y = std::max(0, Scale(m_Rect.y, copy.GetHeight(), back->m_Rect.height)) + out->GetHeight() / 2;
    out->BlendBitmap(&copy, x, y, 255);
    *out = copy;
    return 0;
}
