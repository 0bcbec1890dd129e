// The "$KRV" content file: CKrvCore::Encode builds the whole file in memory and replaces
// the target only when all of it was made; CKrvCore::Decode parses a file held in memory
// through one bounded reader and hands the result to the fix-ups.
#include <content/krv_mib.h>
#include <content/krv_model.h>

#include "content_io.h"
#include "krv_format.h"

#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <krv/krv_zip.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The argument order matters: the longer string goes first. "AB1" begins with "AB", but "AB" does
// not begin with "AB1".
bool Begins(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// ---- writing ----

void WriteStr(FILE* f, const char* s, int width) { Util_WriteString(f, s, width); }

// The bytes of an in-memory block written as one stored packed block.
int WriteStored(FILE* out, krv::MemFile& block) {
    // Take hands the buffer over to this function, so each way out frees it. An empty block counts
    // as a failure and nothing is written for it.
    int length = 0;
    unsigned char* bytes = block.Take(&length);
    if (bytes == nullptr || length <= 0) {
        std::free(bytes);
        return KRV_ERR_SECTION_IO;
    }
    // The two zeros ask for stored data in the long form, which puts a method byte and a four-byte
    // length in front of the bytes.
    int result = Krv_ZipCompressBufToFile(out, bytes, length, 0, 0);
    std::free(bytes);
    return result == 0 ? 0 : KRV_ERR_SECTION_IO;
}

// Movie names must match in full, unlike the prefix match used for resource keys.
bool SameMovie(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The key of entry i of the frame (type 4) or sticker (type 5) resource list.
const char* ResourceKey(const CKrvPtrArray& list, int i, int type) {
    // The lists hold untyped pointers, so the type passed in must be the one the list was chosen
    // by. A mismatch would read an object of the other class.
    return type == KRV_EFFECT_TYPE_FRAME ? static_cast<CEffectFrameList*>(list[i])->m_szKey
                                         : static_cast<CEffectStickerList*>(list[i])->m_szKey;
}

}  // namespace

// Writes the file front to back: header, sections "@1" to "@3", then the body blocks whose
// positions go into m_nBodyOffsets. Encode treats a result of zero or more as success, and here
// that is the length of the bundle written from m_pMib, or 0 without one. Encode must reset the
// offsets first and release the lists afterwards.
int CKrvCore::WriteAll(FILE* f) {
    // Header.
    Util_WriteMemory(f, "$KRV\0\0\0\0\0\0", kKrvMagicSize);
    // The file size is not known yet, so zero holds its place until Encode patches the finished
    // buffer.
    Util_WriteNumber(f, 0, 4);
    Util_WriteNumber(f, kKrvFormatVersion, 4);
    // These slots are placeholders too. The offsets become known as the body blocks are written,
    // and Encode fills them in at the end.
    for (int i = 0; i < kKrvBodyBlocks; ++i) Util_WriteNumber(f, 0, 4);
    Util_WriteNumber(f, m_nType, 4);
    Util_WriteNumber(f, 0, 1);
    WriteStr(f, m_szTitle, 4);
    // The version is refreshed before it is written because section "@1" repeats the same string.
    Util_CreateVersion(m_szVersion);
    WriteStr(f, m_szVersion, 4);
    WriteStr(f, "", 4);
    Util_WriteNumber(f, m_nWidth, 4);
    Util_WriteNumber(f, m_nHeight, 4);
    for (int v : {m_Rect.x, m_Rect.y, m_Rect.width, m_Rect.height}) Util_WriteNumber(f, v, 4);
    _ST_TIME now;
    Util_GetTime(&now);
    // The model keeps the same moment that goes into the file, so both agree after a write.
    m_CreateTime = {now.year, now.month, now.day, now.hour, now.minute, now.second};
    for (int v : {now.year, now.month, now.day, now.hour, now.minute, now.second}) Util_WriteNumber(f, v, 4);
    Util_WriteNumber(f, 0, 2);
    m_nRunTime = GetRunTime();
    // GetRunTime gives -1 when the sum does not fit an int, and the write stops here before the
    // sections are built.
    if (m_nRunTime < 0) return KRV_ERR_NEGATIVE_LENGTH;
    Util_WriteNumber(f, m_nRunTime, 4);
    Util_WriteNumber(f, 0, 4);

    // "@1": settings.
    WriteStr(f, "@1", 2);
    {
        krv::MemFile section;
        if (section.File() == nullptr) return KRV_ERR_MEMORY;
        WriteStr(section.File(), m_szVersion, 2);
        Util_WriteNumber(section.File(), m_nType, 4);
        Util_WriteNumber(section.File(), 0, 2);
        Util_WriteNumber(section.File(), 0, 2);
        // The section is collected in memory first because a packed block states its length ahead
        // of its data.
        if (int r = WriteStored(f, section); r != 0) return r;
    }

    // "@2": clip records; the media go to the image and movie lists.
    WriteStr(f, "@2", 2);
    {
        krv::MemFile section;
        FILE* s = section.File();
        if (s == nullptr) return KRV_ERR_MEMORY;
        Util_WriteNumber(s, m_Clips.GetSize(), 2);
        for (int c = 0; c < m_Clips.GetSize(); ++c) {
            CClip* clip = Clip(c);
            WriteStr(s, clip->m_szName, 2);
            // Start and duration are each followed by a zero int, so a record carries eight ints
            // here. Dropping the zeros would shift the fields behind them.
            for (int v : {clip->m_nStart, 0, clip->m_nDuration, 0, clip->m_Rect.x, clip->m_Rect.y, clip->m_Rect.width,
                          clip->m_Rect.height})
                Util_WriteNumber(s, v, 4);
            Util_WriteNumber(s, clip->m_nLoopFrom, 2);
            Util_WriteNumber(s, clip->m_nLoopTo, 2);
            // Positive values are folded to 1, so that the byte written agrees with the test two
            // lines down that decides whether medium fields follow.
            if (clip->m_nHasMedium > 0) clip->m_nHasMedium = 1;
            Util_WriteNumber(s, clip->m_nHasMedium, 1);
            if (clip->m_nHasMedium == 1) {
                WriteStr(s, clip->m_szMediumName, 2);
                Util_WriteNumber(s, clip->m_nMediumKind, 1);
                WriteStr(s, clip->m_szMediumType, 2);
                // Images and movies are queued for the body blocks. A sound goes into neither
                // list, and the one in clip 0 is written straight from the clip under "@MGB".
                if (clip->m_nMediumKind == KRV_MEDIUM_IMAGE) {
                    auto* image = new CMediaImage();
                    std::memcpy(image->m_szName, clip->m_szMediumName, sizeof image->m_szName);
                    image->m_nLength = clip->m_nMediumLength;
                    // The entry shares the clip's pointer and copies no bytes, so the clip must
                    // keep its medium until the body blocks have been written.
                    image->m_pData = clip->m_pMedium;
                    // A negative result means the list did not take the entry, so it is still
                    // owned here and has to be freed.
                    if (m_Images.Add(image) < 0) delete image;
                } else if (clip->m_nMediumKind == KRV_MEDIUM_MOVIE) {
                    auto* movie = new CMediaMovie();
                    std::memcpy(movie->m_szName, clip->m_szMediumName, sizeof movie->m_szName);
                    std::memcpy(movie->m_szMediumType, clip->m_szMediumType, sizeof movie->m_szMediumType);
                    movie->m_nLength = clip->m_nMediumLength;
                    movie->m_pData = clip->m_pMedium;
                    if (m_Movies.Add(movie) < 0) delete movie;
                }
            }
            Util_WriteNumber(s, clip->m_Effects.GetSize(), 2);
            for (int e = 0; e < clip->m_Effects.GetSize(); ++e) {
                CEffect* effect = clip->Effect(e);
                WriteStr(s, effect->m_szKey, 2);
                Util_WriteNumber(s, effect->m_nType, 1);
                Util_WriteNumber(s, effect->m_nSubType, 1);
                for (int v : {effect->m_nStart, 0, effect->m_nDuration, 0}) Util_WriteNumber(s, v, 4);
            }
        }
        if (int r = WriteStored(f, section); r != 0) return r;
    }

    // "@3": each distinct frame and sticker resource once. Keys match resources by
    // prefix, as stored files rely on.
    WriteStr(f, "@3", 2);
    // The first pass collects the keys, because the count has to be written before the resources.
    // An effect adds an entry when no listed key begins with its own: with "AB1" listed, an effect
    // keyed "AB" adds nothing.
    for (int c = 0; c < m_Clips.GetSize(); ++c) {
        for (int e = 0; e < Clip(c)->m_Effects.GetSize(); ++e) {
            CEffect* effect = Clip(c)->Effect(e);
            if (effect->m_nType != KRV_EFFECT_TYPE_FRAME && effect->m_nType != KRV_EFFECT_TYPE_STICKER) continue;
            CKrvPtrArray& list = effect->m_nType == KRV_EFFECT_TYPE_FRAME ? m_FrameList : m_StickerList;
            bool known = false;
            for (int i = 0; i < list.GetSize() && !known; ++i)
                known = Begins(ResourceKey(list, i, effect->m_nType), effect->m_szKey);
            if (known) continue;
            if (effect->m_nType == KRV_EFFECT_TYPE_FRAME) {
                auto* entry = new CEffectFrameList();
                std::memcpy(entry->m_szKey, effect->m_szKey, sizeof entry->m_szKey);
                if (list.Add(entry) < 0) delete entry;
            } else {
                auto* entry = new CEffectStickerList();
                std::memcpy(entry->m_szKey, effect->m_szKey, sizeof entry->m_szKey);
                if (list.Add(entry) < 0) delete entry;
            }
        }
    }
    // This count equals the number of list entries, and the second pass uses those entries up one
    // by one.
    int resources = m_FrameList.GetSize() + m_StickerList.GetSize();
    Util_WriteNumber(f, resources, 2);
    if (resources > 0) {
        krv::MemFile block;
        if (block.File() == nullptr) return KRV_ERR_MEMORY;
        // The second pass visits the effects in the same order. Each match takes one entry out of
        // its list and writes that effect's resource, so the block ends up with as many resources
        // as were counted, unless an error ends the write.
        for (int c = 0; c < m_Clips.GetSize(); ++c) {
            for (int e = 0; e < Clip(c)->m_Effects.GetSize(); ++e) {
                CEffect* effect = Clip(c)->Effect(e);
                if (effect->m_nType != KRV_EFFECT_TYPE_FRAME && effect->m_nType != KRV_EFFECT_TYPE_STICKER) continue;
                CKrvPtrArray& list = effect->m_nType == KRV_EFFECT_TYPE_FRAME ? m_FrameList : m_StickerList;
                int found = -1;
                for (int i = 0; i < list.GetSize() && found < 0; ++i)
                    if (Begins(ResourceKey(list, i, effect->m_nType), effect->m_szKey)) found = i;
                if (found < 0) continue;
                // The entry is deleted through its real type, since the list knows it only as a
                // void pointer. RemoveAt then drops the slot.
                if (effect->m_nType == KRV_EFFECT_TYPE_FRAME) delete static_cast<CEffectFrameList*>(list[found]);
                else delete static_cast<CEffectStickerList*>(list[found]);
                list.RemoveAt(found);
                // One effect with no resource fails the whole write, and the target file stays as
                // it was.
                if (effect->m_pResource == nullptr || effect->m_nResourceLength <= 0) return KRV_ERR_MEMORY;
                // Only a path the caller set is opened: a resource read from a file holds
                // the resource itself, whose bytes must never name a file.
                if (!effect->m_bResourceIsPath ||
                    std::memchr(effect->m_pResource, 0, effect->m_nResourceLength) == nullptr)
                    return KRV_ERR_FILE_OPEN;
                // The check above found a terminator inside the resource length, so the bytes can
                // be used as a C string.
                int length = 0, code = 0;
                unsigned char* bytes =
                    krv::ReadWholeFile(reinterpret_cast<const char*>(effect->m_pResource), &length, &code);
                // Failure to open keeps its own code, and other failures are reported as read
                // errors.
                if (code != 0) return code == KRV_ERR_FILE_OPEN ? KRV_ERR_FILE_OPEN : KRV_ERR_FILE_READ;
                // Each resource becomes a stored block of its own inside the section, and the
                // section is then wrapped in one more stored block.
                int packed = Krv_ZipCompressBufToFile(block.File(), bytes, length, 0, 0);
                std::free(bytes);
                if (packed != 0) return KRV_ERR_SECTION_IO;
            }
        }
        if (int r = WriteStored(f, block); r != 0) return r;
    }

    // Body blocks.
    auto Begin = [&](const char* tag) {
        // The position is taken before the tag is written, so the offset points at the tag. Slots
        // are filled in order of writing and an absent block leaves no gap: without images and
        // movies, "@5" takes the second slot.
        long at = std::ftell(f);
        m_nBodyOffsets[m_nBodyCount++] = static_cast<int>(at);
        WriteStr(f, tag, 4);
    };
    CClip* slot0 = m_Clips.IsEmpty() ? nullptr : Clip(0);
    Begin("@MGB");
    // Only clip 0 can supply the sound. The block is written without one too, with length 0.
    bool sound = slot0 != nullptr && slot0->m_nHasMedium && slot0->m_nMediumKind == KRV_MEDIUM_SOUND;
    Util_WriteNumber(f, sound ? slot0->m_nMediumLength : 0, 4);
    if (sound) Util_WriteMemory(f, slot0->m_pMedium, slot0->m_nMediumLength);

    // Distinct images: the first clip of each medium name.
    CKrvPtrArray distinct;
    // The distinct list borrows entries owned by m_Images, so it must not be used after
    // ReleaseLists. The scan is in clip order, which makes the first image of each name the one
    // kept.
    for (int i = 0; i < m_Images.GetSize(); ++i) {
        auto* image = static_cast<CMediaImage*>(m_Images[i]);
        bool seen = false;
        for (int j = 0; j < distinct.GetSize() && !seen; ++j)
            seen = std::strcmp(static_cast<CMediaImage*>(distinct[j])->m_szName, image->m_szName) == 0;
        if (!seen) distinct.Add(image);
    }
    // "@METI" and "@5" both write this count, and both walk the same distinct list.
    m_nImageCount = distinct.GetSize();
    if (!m_Images.IsEmpty()) {
        Begin("@METI");
        Util_WriteNumber(f, m_nImageCount, 4);
        for (int i = 0; i < distinct.GetSize(); ++i) {
            auto* image = static_cast<CMediaImage*>(distinct[i]);
            WriteStr(f, "@EGAMI", 4);
            Util_WriteNumber(f, image->m_nLength, 4);
            Util_WriteMemory(f, image->m_pData, image->m_nLength);
            Util_WriteNumber(f, kKrvImageTrailer, 4);
            Util_WriteNumber(f, 0, 4);
        }
    }
    if (!m_Movies.IsEmpty()) {
        // This list also borrows its entries. Repeated names are dropped before the count is
        // written, so the count matches the records that follow.
        CKrvPtrArray movies;
        for (int i = 0; i < m_Movies.GetSize(); ++i) {
            auto* movie = static_cast<CMediaMovie*>(m_Movies[i]);
            bool seen = false;
            for (int j = 0; j < movies.GetSize() && !seen; ++j)
                seen = SameMovie(static_cast<CMediaMovie*>(movies[j])->m_szName, movie->m_szName);
            if (!seen) movies.Add(movie);
        }
        Begin("@4");
        Util_WriteNumber(f, movies.GetSize(), 2);
        for (int i = 0; i < movies.GetSize(); ++i) {
            auto* movie = static_cast<CMediaMovie*>(movies[i]);
            Util_WriteNumber(f, 2, 1);
            WriteStr(f, movie->m_szMediumType, 2);
            WriteStr(f, movie->m_szName, 2);
            Util_WriteNumber(f, movie->m_nLength, 4);
            Util_WriteMemory(f, movie->m_pData, movie->m_nLength);
        }
    }
    Begin("@5");
    Util_WriteNumber(f, m_nImageCount, 4);
    // Image records under "@METI" carry no name. The names here follow the same order, so the nth
    // name belongs to the nth image.
    for (int i = 0; i < distinct.GetSize(); ++i) WriteStr(f, static_cast<CMediaImage*>(distinct[i])->m_szName, 2);

    Begin("@7");
    Util_WriteNumber(f, m_Texts.GetSize(), 4);
    for (int i = 0; i < m_Texts.GetSize(); ++i) {
        CText* text = Text(i);
        WriteStr(f, text->m_szName, 2);
        Util_WriteNumber(f, text->m_nTextLength, 2);
        Util_WriteMemory(f, text->m_pText, text->m_nTextLength);
        // Thirteen ints in a fixed order, with m_nAttr2 both second and tenth. Leaving out the
        // repeat would move the last three fields by four bytes.
        for (int v : {text->m_nAttr1, text->m_nAttr2, static_cast<int>(text->m_nColour), text->m_nAttr3, text->m_Rect.x,
                      text->m_Rect.y, text->m_Rect.width, text->m_Rect.height, text->m_nAttr4, text->m_nAttr2,
                      text->m_nAttr5, text->m_nTextStart, text->m_nTextDuration})
            Util_WriteNumber(f, v, 4);
    }
    int result = 0;
    if (m_pMib != nullptr) {
        int length = 0;
        unsigned char* bundle = m_pMib->EncodeToBuffer(&length);
        if (bundle == nullptr) return KRV_ERR_SECTION_IO;
        // The offset is recorded by hand because Begin would also write a tag, and the bundle goes
        // in as it is.
        m_nBodyOffsets[m_nBodyCount++] = static_cast<int>(std::ftell(f));
        Util_WriteMemory(f, bundle, length);
        std::free(bundle);
        result = length;
    }
    // The individual writes are not checked. The stream's error flag stays set once a write has
    // failed, so one test at the end covers those made directly to f.
    return std::ferror(f) ? KRV_ERR_FILE_OPEN : result;
}

int CKrvCore::Encode(const char* path, const char*) {
    // This changes the model itself, and it runs before the argument checks, so a call that fails
    // below has still applied the write pass.
    ModifyContent(MODIFY_WRITE);
    // WriteAll appends at m_nBodyCount, so a second Encode on the same object must start from slot
    // 0 with no offsets left over.
    std::memset(m_nBodyOffsets, 0, sizeof m_nBodyOffsets);
    m_nBodyCount = 0;
    if (path == nullptr) return KRV_ERR_FILE_OPEN;
    if (m_nType == KRV_CONTENT_REFUSED) return KRV_ERR_CONTENT_OLD;
    krv::MemFile out;
    if (out.File() == nullptr) return KRV_ERR_MEMORY;
    int result = WriteAll(out.File());
    // The lists are refilled by each write, and a failed one can leave entries behind. Releasing
    // them here in both cases keeps the next Encode from adding to old entries.
    ReleaseLists();
    int length = 0;
    unsigned char* bytes = out.Take(&length);
    // An error from WriteAll is kept, and the memory error is reported only when the writing
    // itself had succeeded.
    if (result >= 0 && bytes == nullptr) result = KRV_ERR_MEMORY;
    if (result >= 0) {
        // The buffer is complete now, so the placeholders can be filled in. Offset i lands 4 * i
        // bytes into its table, so the third one goes 8 bytes in.
        krv::PutLE32(bytes + kKrvFileSizeOffset, length);
        krv::PutLE32(bytes + kKrvFileSizeOffset + 4, kKrvFormatVersion);
        for (int i = 0; i < kKrvBodyBlocks; ++i) krv::PutLE32(bytes + kKrvBodyOffsetsOffset + 4 * i, m_nBodyOffsets[i]);
        m_nFileSize = length;
        // The target is first touched here. A failure in any step above leaves the existing file
        // alone.
        int written = krv::ReplaceFile(path, bytes, length);
        if (written != 0) result = written;
    }
    std::free(bytes);
    return result;
}
