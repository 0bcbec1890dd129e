// The "$KRV" reader: header, the three header sections and the body blocks of the current
// layout, the first-layout "@METI" of version "001.000.001" and both older "@7" forms.
// Every count, length and offset is checked against the buffer and the model's fields.
#include <content/krv_model.h>

#include "content_io.h"
#include "krv_format.h"

#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <krv/krv_zip.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Every corruption of a read passes here: one breakpoint catches them all.
int Damaged(int code) { return code; }

bool Begins(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Lengths are read as signed 32-bit values, so one of 0x80000000 or more arrives negative and is
// caught here before it can serve as a size.
bool TopBit(int32_t v) { return v < 0; }

// A str4 tag equal to want; the reader stays where it was when it is not.
bool Str4Tag(krv::Reader& in, const char* want) {
    // The length is compared before any tag byte is read. If the reader fails on the way, the
    // position is not restored, since Seek would not clear the failure.
    int at = in.Pos();
    int n = in.I32();
    const unsigned char* tag = n == static_cast<int>(std::strlen(want)) ? in.Bytes(n) : nullptr;
    if (tag != nullptr && std::memcmp(tag, want, n) == 0) return true;
    if (!in.Failed()) in.Seek(at);
    return false;
}

// A packed block at the reader's position, unpacked into *data (release with free()).
int Unpack(krv::Reader& in, unsigned char** data, int* length) {
    int occupied = -1;
    *length = -1;
    *data = Krv_ZipUncompressBufToBuf(in.Here(), in.Remaining(), length, &occupied);
    if (*data == nullptr) {
        // A stored block of length 0 holds nothing to read.
        if (occupied == kKrvZipStoredHeader && *length <= 0) return Damaged(KRV_ERR_MEMORY);
        return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    }
    // occupied is the packed size at the reader's position, which Skip steps over so that the next
    // item can be read. If it does not fit the buffer, the unpacked block is freed here and the
    // caller gets null.
    if (occupied <= 0 || !in.Skip(occupied)) {
        std::free(*data);
        *data = nullptr;
        return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    }
    return 0;
}

// A section tag "@1" … "@3" (str2, at most 2 bytes).
bool SectionTag(krv::Reader& in, const char* tag) {
    int n = in.U16();
    const unsigned char* bytes = n <= 2 ? in.Bytes(n) : nullptr;
    return bytes != nullptr && n == 2 && std::memcmp(bytes, tag, 2) == 0;
}

// Slot 0 is the place of the sound, so pictures and movies start at index 1. The caller owns the
// new clip until Add accepts it.
CClip* NewSlot0(const CKrvCore& core) {
    auto* slot = new CClip();
    std::memcpy(slot->m_szName, KRV_SLOT0_NAME, sizeof KRV_SLOT0_NAME);
    slot->m_nDuration = -1;
    slot->m_Rect = core.m_Rect;
    return slot;
}

bool AcceptedSound(const char* type) {
    return type != nullptr && (std::strcmp(type, "audio/MP3") == 0 || std::strcmp(type, "Yamaha_SMAF") == 0);
}

bool AcceptedImage(const char* type) {
    return type != nullptr && (std::strcmp(type, "image/jpeg") == 0 || std::strcmp(type, "image/png") == 0);
}

void SetType(CClip* clip, const char* type) {
    std::memset(clip->m_szMediumType, 0, sizeof clip->m_szMediumType);
    std::snprintf(clip->m_szMediumType, sizeof clip->m_szMediumType, "%s", type);
}

// Items of this list carry no times, so they are derived from the clip's duration: a transition
// takes the first half and a screen effect the second. With a duration of 3000 both last 1500,
// starting at 0 and 1500; with 3001 the division rounds down and the values stay the same. A count
// larger than the data ends at the first string that runs past the buffer.
int ReadEffectList(krv::Reader& in, CClip* clip, int type, int duration) {
    int count = in.I32();
    if (in.Failed() || count < 0) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    for (int i = 0; i < count; ++i) {
        auto* effect = new CEffect();
        int result = in.String(4, effect->m_szKey, sizeof effect->m_szKey);
        if (result == 0) result = in.String(4, effect->m_szID, sizeof effect->m_szID);
        effect->m_nType = type;
        effect->m_nSubType = 1;
        effect->m_nStart = type == KRV_EFFECT_TYPE_SCREEN ? duration / 2 : 0;
        effect->m_nDuration = duration / 2;
        if (result != 0 || clip->m_Effects.Add(effect) < 0) {
            delete effect;
            return result != 0 ? Damaged(result) : KRV_ERR_MEMORY;
        }
    }
    return 0;
}

}  // namespace

namespace krv {

// The reader's steps, each over the one bounded reader of the whole file.
class ContentReader {
public:
    // The reader keeps a pointer into bytes, not a copy, so the buffer must outlive this object.
    ContentReader(CKrvCore& core, const unsigned char* bytes, int size) : m(core), in(bytes, size) {}

    // Header comes first, because it stores the version that picks the layout and the offsets for
    // Body. Sections reads on from where Header stopped; Body jumps to its offset.
    int Header();
    int Sections();
    int Body(int offset);

private:
    int Settings();
    int Clips();
    int Resources();
    int Sound();
    int Images();
    int FirstLayoutImages();
    int Movies();
    int Texts();
    int Bundle(int offset);
    int Background();
    // This test and the next look at m_szVersion at the moment of the call. Header fills it and
    // Settings overwrites it, so the answer can differ before and after the "@1" section.
    bool Current() const { return Begins(m.m_szVersion, kKrvCurrentPrefix); }
    bool FirstLayout() const { return std::strncmp(m.m_szVersion, kKrvFirstLayout, 11) == 0; }

    CKrvCore& m;
    Reader in;
};

int ContentReader::Header() {
    if (!in.Tag(kKrvMagic)) return Damaged(KRV_ERR_TAG);
    in.Seek(kKrvFileSizeOffset);
    // The stored size must equal the buffer's, so a file cut short or with bytes appended stops
    // here.
    if (in.I32() != in.Size()) return Damaged(KRV_ERR_FILE_READ);
    if (in.I32() != kKrvFormatVersion) return Damaged(KRV_ERR_VERSION);
    for (int i = 0; i < kKrvBodyBlocks; ++i) m.m_nBodyOffsets[i] = in.I32();
    m.m_nType = in.I32();
    in.Skip(1);
    int result = in.String(4, m.m_szTitle, sizeof m.m_szTitle);
    if (result == 0) result = in.String(4, m.m_szVersion, sizeof m.m_szVersion);
    if (result == 0) result = in.String(4, m.m_szThird, sizeof m.m_szThird);
    if (result != 0) return Damaged(result);
    m.m_nWidth = in.I32();
    m.m_nHeight = in.I32();
    // Braced initialisers are evaluated from left to right, so the four reads fill the rectangle
    // in file order; arguments of an ordinary function call would give no such guarantee.
    m.m_Rect = {in.I32(), in.I32(), in.I32(), in.I32()};
    m.m_CreateTime.year = in.I32();
    m.m_CreateTime.month = in.I32();
    m.m_CreateTime.day = in.I32();
    m.m_CreateTime.hour = in.I32();
    m.m_CreateTime.minute = in.I32();
    m.m_CreateTime.second = in.I32();
    if (Current()) {
        in.Skip(2);
        m.m_nRunTime = in.I32();
        in.Skip(4);
    }
    // Fields read past the end are zero and the failure sticks, so this one test covers the
    // numbers above.
    return in.Failed() ? Damaged(KRV_ERR_NEGATIVE_LENGTH) : 0;
}

int ContentReader::Sections() {
    // Older layouts have no such sections; their clips are built by the body blocks alone.
    if (!Current()) return 0;
    int result = Settings();
    if (result == 0) result = Clips();
    if (result == 0) result = Resources();
    return result;
}

int ContentReader::Settings() {
    if (!SectionTag(in, "@1")) return Damaged(KRV_ERR_TAG);
    unsigned char* data = nullptr;
    int length = 0;
    int result = Unpack(in, &data, &length);
    if (result != 0) return result;
    Reader s(data, length);
    // This version replaces the one from Header and decides the layout for the later steps.
    result = s.String(2, m.m_szVersion, sizeof m.m_szVersion);
    m.m_nType = s.I32();
    int first = s.U16();
    for (int i = 0; i < first && !s.Failed(); ++i) {
        s.SkipString(2);
        s.SkipString(2);
        s.Skip(4);
    }
    int second = s.U16();
    for (int i = 0; i < second && !s.Failed(); ++i) {
        s.SkipString(2);
        s.SkipString(2);
    }
    if (result == 0 && s.Failed()) result = KRV_ERR_NEGATIVE_LENGTH;
    std::free(data);
    return result == 0 ? 0 : Damaged(result);
}

int ContentReader::Clips() {
    if (!SectionTag(in, "@2")) return Damaged(KRV_ERR_TAG);
    unsigned char* data = nullptr;
    int length = 0;
    int result = Unpack(in, &data, &length);
    if (result != 0) return result;
    Reader s(data, length);
    int count = s.U16();
    bool loops = Current();
    for (int c = 0; c < count && result == 0; ++c) {
        auto* clip = new CClip();
        result = s.String(2, clip->m_szName, sizeof clip->m_szName);
        clip->m_nStart = s.I32();
        s.Skip(4);
        clip->m_nDuration = s.I32();
        s.Skip(4);
        clip->m_Rect = {s.I32(), s.I32(), s.I32(), s.I32()};
        if (loops) {
            clip->m_nLoopFrom = static_cast<int16_t>(s.I16());
            clip->m_nLoopTo = static_cast<int16_t>(s.I16());
            // One clip with both loop values above 0 turns the whole content into a loop, over the
            // type that Settings stored.
            if (clip->m_nLoopFrom > 0 && clip->m_nLoopTo > 0) m.m_nType = KRV_CONTENT_LOOP;
        }
        clip->m_nHasMedium = s.U8();
        // Only the medium's name, kind and type stand here; the bytes are attached later by the
        // body blocks, where Images and Movies pick their clips by these fields.
        if (result == 0 && clip->m_nHasMedium == 1) {
            result = s.String(2, clip->m_szMediumName, sizeof clip->m_szMediumName);
            clip->m_nMediumKind = s.U8();
            if (result == 0) result = s.String(2, clip->m_szMediumType, sizeof clip->m_szMediumType);
        }
        int effects = s.U16();
        for (int e = 0; e < effects && result == 0; ++e) {
            auto* effect = new CEffect();
            result = s.String(2, effect->m_szKey, sizeof effect->m_szKey);
            effect->m_nType = s.U8();
            effect->m_nSubType = s.U8();
            effect->m_nStart = s.I32();
            s.Skip(4);
            effect->m_nDuration = s.I32();
            s.Skip(4);
            if (result == 0 && s.Failed()) result = KRV_ERR_NEGATIVE_LENGTH;
            if (result != 0 || clip->m_Effects.Add(effect) < 0) {
                delete effect;
                if (result == 0) result = KRV_ERR_MEMORY;
            }
        }
        if (result == 0 && s.Failed()) result = KRV_ERR_NEGATIVE_LENGTH;
        // A clip joins the model only when its fields and effects were all read; otherwise it is
        // deleted here and the first error is kept.
        if (result != 0 || m.m_Clips.Add(clip) < 0) {
            delete clip;
            if (result == 0) result = KRV_ERR_MEMORY;
        }
    }
    std::free(data);
    return result == 0 ? 0 : Damaged(result);
}

int ContentReader::Resources() {
    if (!SectionTag(in, "@3")) return Damaged(KRV_ERR_TAG);
    int count = in.U16();
    if (in.Failed()) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    if (count == 0) return 0;
    unsigned char* outer = nullptr;
    int length = 0;
    int result = Unpack(in, &outer, &length);
    if (result != 0) return result;
    Reader s(outer, length);
    // Packing is twofold: the outer block holds resources that are packed one by one. A count
    // above the number present ends with the data, and a positive result from SaveAlfToClip does
    // not stop the loop.
    for (int i = 0; i < count && result >= 0 && s.Remaining() > 0; ++i) {
        unsigned char* resource = nullptr;
        int size = 0;
        result = Unpack(s, &resource, &size);
        if (result != 0) break;
        // The first two bytes form a little-endian kind, so 0x24 0x41 gives 0x4124. A resource
        // shorter than 2 bytes counts as kind 0; kinds of 0 or below are passed over, while
        // unknown positive ones are an error.
        int kind = size >= 2 ? static_cast<int16_t>(resource[0] | resource[1] << 8) : 0;
        if (kind == 0x4124) result = m.SaveAlfToClip(resource, size, KRV_EFFECT_TYPE_STICKER);
        else if (kind == 2) result = m.SaveAlfToClip(resource, size, KRV_EFFECT_TYPE_FRAME);
        else if (kind > 0) result = Damaged(KRV_ERR_TYPE);
        std::free(resource);
    }
    std::free(outer);
    return result;
}

int ContentReader::Body(int offset) {
    // An offset of 0 or outside the file means there is no block, and this is not an error.
    if (offset == 0 || offset < 0 || offset >= in.Size()) return 0;
    // Each block is found by its own offset, so it does not matter where the previous one stopped
    // reading. Seek keeps an earlier failure, however, and then the tag below comes back null.
    in.Seek(offset);
    int tagLength = in.I32();
    if (tagLength > kKrvMaxBodyTag) return Damaged(KRV_ERR_MEMORY);
    const unsigned char* tag = in.Bytes(tagLength);
    if (tag == nullptr) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    // Tags are compared by prefix, with the length tested first because the tag bytes have no
    // terminator. "@5" and unknown tags are accepted without reading their content.
    auto Is = [&](const char* name, int n) { return tagLength >= n && std::memcmp(tag, name, n) == 0; };
    if (Is("@GMIKB", 6)) return Background();
    if (Is("@MGB", 4)) return Sound();
    if (Is("@METI", 5)) return Images();
    if (Is("@4", 2)) return Movies();
    if (Is("@5", 2)) return 0;
    if (Is("@7", 2)) return Texts();
    if (Is("@MIB", 4)) return Bundle(offset);
    return 0;
}

int ContentReader::Sound() {
    int length = in.I32();
    if (in.Failed()) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    bool none = length == 0 || TopBit(length);
    const unsigned char* bytes = none ? nullptr : in.Bytes(length);
    if (!none && bytes == nullptr) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    const char* type = bytes == nullptr ? nullptr : Util_CheckMediaType(bytes, length);
    if (Current()) {
        if (none) return 0;
        if (m.m_Clips.IsEmpty()) return Damaged(KRV_ERR_MEMORY);
        CClip* slot = m.Clip(0);
        if (!AcceptedSound(type)) {
            // The flag set by the clip table is withdrawn along with the bytes, so the slot does
            // not claim a medium it lacks.
            slot->m_nHasMedium = 0;
            slot->ClearMedium();
            return KRV_ERR_MEDIA_TYPE;
        }
        if (!slot->SetMedium(bytes, length)) return KRV_ERR_MEMORY;
        slot->m_nMediumKind = KRV_MEDIUM_SOUND;
        SetType(slot, type);
        return 0;
    }
    if (!FirstLayout()) return Damaged(KRV_ERR_BODY_VERSION);
    // created records whether this block had to build slot 0 itself. That decides what a missing
    // sound means: in a new slot it is accepted and the slot stays empty, with clips already
    // present it is an error.
    bool created = m.m_Clips.IsEmpty();
    if (!created && none) return Damaged(KRV_ERR_NO_SOUND);
    if (created) {
        CClip* slot = NewSlot0(m);
        if (m.m_Clips.Add(slot) < 0) {
            delete slot;
            return KRV_ERR_MEMORY;
        }
    }
    CClip* slot = m.Clip(0);
    if (none || !AcceptedSound(type)) return created && none ? 0 : KRV_ERR_MEDIA_TYPE;
    if (!slot->SetMedium(bytes, length)) return KRV_ERR_MEMORY;
    slot->m_nHasMedium = 1;
    std::snprintf(slot->m_szMediumName, sizeof slot->m_szMediumName, "%s", KRV_SOUND_NAME);
    slot->m_nMediumKind = KRV_MEDIUM_SOUND;
    SetType(slot, type);
    return 0;
}

int ContentReader::Images() {
    if (FirstLayout()) return FirstLayoutImages();
    if (!Current()) return Damaged(KRV_ERR_BODY_VERSION);
    in.I32();  // distinct count: the clips say which records to take
    for (int c = 1; c < m.m_Clips.GetSize(); ++c) {
        CClip* clip = m.Clip(c);
        if (clip->m_nMediumKind != KRV_MEDIUM_IMAGE) continue;
        CClip* earlier = nullptr;
        // Clips with the same medium name share one stored record: for names a, b, a the file
        // holds two, and the third clip takes its bytes from the first. The reader must not move
        // for such a clip, or the following records would go to the wrong clips.
        for (int e = 1; e < c && earlier == nullptr; ++e)
            if (m.Clip(e)->m_nMediumKind == KRV_MEDIUM_IMAGE &&
                std::strcmp(m.Clip(e)->m_szMediumName, clip->m_szMediumName) == 0)
                earlier = m.Clip(e);
        if (earlier != nullptr) {
            if (!clip->SetMedium(earlier->m_pMedium, earlier->m_nMediumLength)) return KRV_ERR_MEMORY;
            continue;
        }
        if (!Str4Tag(in, "@EGAMI")) continue;  // a record of another kind gives this clip no bytes
        int length = in.I32();
        if (TopBit(length)) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        const unsigned char* bytes = in.Bytes(length);
        if (bytes == nullptr) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        const char* type = Util_CheckMediaType(bytes, length);
        if (type == nullptr) return KRV_ERR_MEDIA_TYPE;
        if (std::strcmp(type, clip->m_szMediumType) != 0) SetType(clip, type);
        if (!clip->SetMedium(bytes, length)) return KRV_ERR_MEMORY;
        in.Skip(8);
    }
    return 0;
}

int ContentReader::FirstLayoutImages() {
    // Without an earlier sound block there is no slot 0 yet; adding it keeps the pictures at index
    // 1 and up.
    if (m.m_Clips.IsEmpty()) {
        CClip* slot = NewSlot0(m);
        if (m.m_Clips.Add(slot) < 0) {
            delete slot;
            return KRV_ERR_MEMORY;
        }
    }
    int count = in.I32();
    int start = 0;
    for (int i = 0; i < count && in.Remaining() > 0; ++i) {
        if (!Str4Tag(in, "@EGAMI")) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        int length = in.I32();
        if (TopBit(length)) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        const unsigned char* bytes = in.Bytes(length);
        if (bytes == nullptr) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        const char* type = Util_CheckMediaType(bytes, length);
        if (!AcceptedImage(type)) return KRV_ERR_MEDIA_TYPE;
        int duration = in.I32();
        // Clips follow one another: a negative duration or a start past the 32-bit
        // range is damage, not a time.
        if (in.Failed() || duration < 0 || duration > INT32_MAX - start) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        auto* clip = new CClip();
        std::snprintf(clip->m_szName, sizeof clip->m_szName, "%02d", i + 1);
        std::memcpy(clip->m_szMediumName, clip->m_szName, sizeof clip->m_szName);
        clip->m_nStart = start;
        clip->m_nDuration = duration;
        clip->m_Rect = m.m_Rect;
        clip->m_nHasMedium = 1;
        clip->m_nMediumKind = KRV_MEDIUM_IMAGE;
        SetType(clip, type);
        // Once Add succeeds the model owns the clip, so the error returns further down leave it in
        // place.
        if (!clip->SetMedium(bytes, length) || m.m_Clips.Add(clip) < 0) {
            delete clip;
            return KRV_ERR_MEMORY;
        }
        // Durations of 3000, 2000 and 1000 give starts of 0, 3000 and 5000. The range test above
        // keeps this sum within 32 bits.
        start += duration;
        // Effect lists follow until a tag of another kind, which starts the next clip.
        for (;;) {
            int at = in.Pos();
            if (in.Remaining() < 4) break;
            int n = in.I32();
            const unsigned char* tag = n >= 5 ? in.Bytes(n) : nullptr;
            int result = 0;
            if (tag != nullptr && std::memcmp(tag, "@RCSE", 5) == 0)
                result = ReadEffectList(in, clip, KRV_EFFECT_TYPE_SCREEN, duration);
            else if (tag != nullptr && std::memcmp(tag, "@XRTE", 5) == 0)
                result = ReadEffectList(in, clip, KRV_EFFECT_TYPE_TRANSITION, duration);
            else if (tag != nullptr && std::memcmp(tag, "@KTSE", 5) == 0)
                return Damaged(KRV_ERR_TYPE);
            else {
                in = Reader(in.Data(), in.Size());
                // A length running past the end leaves the reader failed, and Seek alone would not
                // undo that. Hence the fresh reader, which returns to at so that the outer loop
                // reads these bytes as the next clip.
                in.Seek(at);
                break;
            }
            if (result != 0) return result;
        }
    }
    return 0;
}

int ContentReader::Movies() {
    in.U16();  // distinct count: the clips say which records to take
    for (int c = 1; c < m.m_Clips.GetSize(); ++c) {
        CClip* clip = m.Clip(c);
        if (clip->m_nMediumKind != KRV_MEDIUM_MOVIE) continue;
        // Movies are shared by clips of exactly the same name (a longer name sharing a
        // prefix, "a.mp4.tmp" after "a.mp4", is a movie of its own).
        CClip* earlier = nullptr;
        for (int e = 1; e < c && earlier == nullptr; ++e)
            if (m.Clip(e)->m_nMediumKind == KRV_MEDIUM_MOVIE &&
                std::strcmp(m.Clip(e)->m_szMediumName, clip->m_szMediumName) == 0)
                earlier = m.Clip(e);
        if (earlier != nullptr) {
            if (!clip->SetMedium(earlier->m_pMedium, earlier->m_nMediumLength)) return KRV_ERR_MEMORY;
            continue;
        }
        // The record's strings are stepped over and not compared: records are matched to clips
        // purely by order. Images lets a clip go without bytes, but a record cut short here is an
        // error.
        in.Skip(1);
        in.SkipString(2);
        int nameLength = in.I16();
        if (in.Failed()) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        if (nameLength <= 0) return Damaged(KRV_ERR_NAME);
        in.Skip(nameLength);
        int length = in.I32();
        if (TopBit(length)) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        const unsigned char* bytes = in.Bytes(length);
        if (bytes == nullptr) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
        if (!clip->SetMedium(bytes, length)) return KRV_ERR_MEMORY;
    }
    return 0;
}

int ContentReader::Texts() {
    int count = in.I32();
    if (in.Failed() || count < 0) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    // Versions are compared as text, which follows their numeric order only while the parts keep a
    // fixed width with leading zeros, as in "001.000.001".
    bool shortItems = std::strncmp(m.m_szVersion, kKrvShortTextsUpTo, kKrvTextLayoutCompare) <= 0;
    bool cutLast = std::strcmp(m.m_szVersion, kKrvCutLastText) == 0;
    for (int i = 0; i < count; ++i) {
        auto* text = new CText();
        int result = in.String(2, text->m_szName, sizeof text->m_szName);
        int length = in.I16();
        const unsigned char* bytes = length >= 0 ? in.Bytes(length) : nullptr;
        if (result == 0 && bytes == nullptr) result = KRV_ERR_NEGATIVE_LENGTH;
        if (result == 0 && length > 0) {
            text->m_pText = static_cast<unsigned char*>(std::malloc(length));
            if (text->m_pText == nullptr) result = KRV_ERR_MEMORY;
            else std::memcpy(text->m_pText, bytes, length);
            text->m_nTextLength = static_cast<int16_t>(length);
        }
        text->m_nAttr1 = in.I32();
        text->m_nAttr2 = in.I32();
        text->m_nColour = static_cast<uint32_t>(in.I32());
        text->m_nAttr3 = in.I32();
        text->m_Rect = {in.I32(), in.I32(), in.I32(), in.I32()};
        text->m_nAttr4 = in.I32();
        if (shortItems) {
            // Short items store no times, so the text gets start 0 and duration -1, the duration
            // slot 0 also has.
            text->m_nAttr5 = 0;
            text->m_nTextStart = 0;
            text->m_nTextDuration = -1;
        } else {
            in.I32();  // the second attribute again
            text->m_nAttr5 = in.I32();
            // In one version the last item lacks its start and duration. With a count of 3, items
            // 0 and 1 have them and item 2 gets the defaults; reading them there would take bytes
            // beyond the list.
            if (cutLast && i == count - 1) {
                text->m_nTextStart = 0;
                text->m_nTextDuration = -1;
            } else {
                text->m_nTextStart = in.I32();
                text->m_nTextDuration = in.I32();
            }
        }
        if (result == 0 && in.Failed()) result = KRV_ERR_NEGATIVE_LENGTH;
        if (result != 0 || m.m_Texts.Add(text) < 0) {
            delete text;
            return result != 0 ? Damaged(result) : KRV_ERR_MEMORY;
        }
    }
    return 0;
}

int ContentReader::Bundle(int offset) {
    int total = in.I32();
    // total counts from the start of the block, not from the current position. Body has already
    // checked that offset lies inside the file, so the subtraction stays positive: at offset 900
    // of 1000 bytes, total may be up to 100.
    if (in.Failed() || TopBit(total) || total > in.Size() - offset) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    auto* copy = static_cast<unsigned char*>(std::malloc(total > 0 ? total : 1));
    if (copy == nullptr) return KRV_ERR_MEMORY;
    std::memcpy(copy, in.Data() + offset, total);
    // The old bundle is released only once the copy exists, so it survives a failed allocation,
    // and a second bundle block replaces the first.
    std::free(m.m_pMibData);
    m.m_pMibData = copy;
    m.m_nMibLength = total;
    return 0;
}

int ContentReader::Background() {
    // Slot 0 and the background must become clips 0 and 1, which works only in an empty list, so
    // this block has to come before others that add clips.
    if (!m.m_Clips.IsEmpty()) return Damaged(KRV_ERR_BACKGROUND_AFTER_CLIPS);
    int length = in.I32();
    if (in.Failed() || TopBit(length)) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    if (length == 0) return Damaged(KRV_ERR_MEMORY);
    const unsigned char* bytes = in.Bytes(length);
    if (bytes == nullptr) return Damaged(KRV_ERR_NEGATIVE_LENGTH);
    const char* type = Util_CheckMediaType(bytes, length);
    int kind = AcceptedImage(type) ? KRV_MEDIUM_IMAGE
               : (type != nullptr && std::strcmp(type, "video/MPEG4") == 0) ? KRV_MEDIUM_MOVIE : 0;
    CClip* slot0 = NewSlot0(m);
    slot0->m_Rect = {0, 0, m.m_nWidth, m.m_nHeight};
    if (m.m_Clips.Add(slot0) < 0) {
        delete slot0;
        return KRV_ERR_MEMORY;
    }
    // Slot 0 is already in the model when a type is turned down, and the content type remains as
    // it was.
    if (kind == 0) return KRV_ERR_MEDIA_TYPE;
    auto* slot = new CClip();
    std::snprintf(slot->m_szName, sizeof slot->m_szName, "%s", KRV_BACKGROUND_NAME);
    std::snprintf(slot->m_szMediumName, sizeof slot->m_szMediumName, "%s", KRV_BACKGROUND_NAME);
    slot->m_nDuration = -1;
    slot->m_Rect = {0, 0, m.m_nWidth, m.m_nHeight};
    slot->m_nHasMedium = 1;
    slot->m_nMediumKind = kind;
    SetType(slot, type);
    if (!slot->SetMedium(bytes, length) || m.m_Clips.Add(slot) < 0) {
        delete slot;
        return KRV_ERR_MEMORY;
    }
    m.m_nType = KRV_CONTENT_BACKGROUND;
    return 0;
}

}  // namespace krv

int CKrvCore::Decode(const unsigned char* bytes, int size) {
    if (bytes == nullptr) return KRV_ERR_MEMORY;
    if (size < 0) return KRV_ERR_NEGATIVE_LENGTH;
    // Content starting with the 16-bit little-endian value 5 gets an error code of its own, before
    // Header tests the tag.
    if (size >= 2 && (bytes[0] | bytes[1] << 8) == 5) return KRV_ERR_CONTENT_OLD;
    krv::ContentReader reader(*this, bytes, size);
    int result = reader.Header();
    if (result == 0) result = reader.Sections();
    // Blocks run in the order of the offset table, which matters: Sound and FirstLayoutImages add
    // slot 0 only to an empty list, and Background refuses a list that has clips. Only a negative
    // result stops the loop.
    for (int i = 0; i < kKrvBodyBlocks && result >= 0; ++i) result = reader.Body(m_nBodyOffsets[i]);
    // On an error the parts read so far stay in the model, and ModifyContent is not reached.
    if (result < 0) return result;
    return ModifyContent(MODIFY_READ);
}
