// The flat interface over the content object, the renderer, the bundle and the sticker
// builder. Objects live in handle tables; a content's clip and effect handles, its
// bundle and its query blocks are kept in its entry and retired with it.
#include <api/krv_api.h>

#include <content/krv_lib.h>
#include <content/krv_mib.h>
#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <platform/handle_table.h>

#include "../content/content_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Everything that lives and dies with one content handle. The blocks are members because
// KRV_GetContent hands out their addresses: they must outlast the call, and the next query refills
// them in place.
struct ContentEntry {
    CKrvLib* lib = nullptr;
    std::vector<int32_t> children;  // clip and effect handles, retired with the content
    int32_t mib = 0;                // bundle handle attached to the content, owned here
    std::vector<intptr_t> clipBlock, textBlock, mibBlock;
    std::vector<std::vector<intptr_t>> effectBlocks;
};

// A clip, effect or canvas: the owner's handle and the address its owner knows it by.
struct Child {
    // Compared on each lookup, so a handle of one content or sticker is refused when it is passed
    // together with another.
    int32_t owner;
    intptr_t address;
    // kClip or kEffect in g_children, which holds both; canvases have their own table and carry 0.
    int kind;
};
enum { kClip = 1, kEffect = 2 };

// Owns its bundle. An attached one is also known to the content entry through its mib handle, and
// DestroyMib undoes both sides of that link.
struct MibEntry {
    CKrvMib* mib;
    int32_t content;  // the content it is attached to, 0 when free-standing
};

struct StickerEntry {
    CSticker* builder;
    // Canvas handles given out for this builder, kept so that KRV_StickerDestroy can retire them.
    std::vector<int32_t> canvases;
};

platform::TypedHandleTable<ContentEntry> g_contents;
platform::TypedHandleTable<Child> g_children;  // clips and effects
platform::TypedHandleTable<MibEntry> g_mibs;
platform::TypedHandleTable<StickerEntry> g_stickers;
platform::TypedHandleTable<Child> g_canvases;

// Registers an entry and the object it holds: the handle, or -7000 with both freed.
template <class Entry, class Object>
int Register(platform::TypedHandleTable<Entry>& table, Entry* entry, Object* object) {
    // Ownership passes to this function whatever the result: after a failure both pointers are
    // already freed, and the caller must not touch them again.
    int32_t h = table.Add(entry);
    if (h > 0) return h;
    delete object;
    delete entry;
    return KRV_ERR_MEMORY;
}

ContentEntry* Content(int handle) { return handle > 0 ? g_contents.Get(handle) : nullptr; }

// Yields the child only when owner and kind both match, so an effect handle passed as a clip, or a
// clip of another content, is treated like an unknown handle.
const Child* ChildOf(int owner, int handle, int kind) {
    const Child* child = handle > 0 ? g_children.Get(handle) : nullptr;
    return child != nullptr && child->owner == owner && child->kind == kind ? child : nullptr;
}

// Gives an address one handle for the content's lifetime: a second request for the same address
// and kind finds the first handle instead of adding another. Returns 0 for an unknown content or
// an address that is not positive.
int ChildHandle(int owner, intptr_t address, int kind) {
    ContentEntry* entry = Content(owner);
    if (entry == nullptr || address <= 0) return 0;
    for (int32_t h : entry->children) {
        const Child* c = g_children.Get(h);
        // The kind is compared as well as the address, so a clip and an effect are kept apart even
        // if their addresses were equal.
        if (c != nullptr && c->address == address && c->kind == kind) return h;
    }
    int32_t h = g_children.Add(new Child{owner, address, kind});
    if (h > 0) entry->children.push_back(h);
    return h;
}

// Deletes only the table records; the clips and effects they point at are left to the content
// object.
void RetireChildren(ContentEntry* entry) {
    for (int32_t h : entry->children) delete g_children.Remove(h);
    entry->children.clear();
}

// Removes the handle first, then breaks the link from the content, then frees the bundle, so the
// content object is told to drop its pointer while the bundle still exists. A handle that is
// unknown or not positive does nothing.
void DestroyMib(int32_t handle) {
    MibEntry* m = handle > 0 ? g_mibs.Remove(handle) : nullptr;
    if (m == nullptr) return;
    if (ContentEntry* owner = Content(m->content)) {
        // The content may already hold a different bundle; its link is cleared only if it still
        // names this one.
        if (owner->mib == handle) {
            owner->mib = 0;
            owner->lib->SetMib(nullptr);
        }
    }
    delete m->mib;
    delete m;
}

// Attaches a bundle to a content, destroying the one it replaces: the bundle's handle.
int AttachMib(int content, ContentEntry* entry, CKrvMib* mib) {
    // The new bundle is registered before the old one goes, so a full table leaves the content
    // with the bundle it had. The new one has then been freed by Register.
    int h = Register(g_mibs, new MibEntry{mib, content}, mib);
    if (h <= 0) return h;
    // Must come before the two assignments below: DestroyMib sees the old handle still in the
    // entry and resets the link to 0 and null, which would otherwise wipe out the new bundle.
    if (entry->mib != 0) DestroyMib(entry->mib);
    entry->mib = h;
    entry->lib->SetMib(mib);
    return h;
}

// Taking the entry out of the table first means DestroyMib no longer finds the owner and skips the
// unlinking. The content object is deleted after its children and bundle, and the entry last.
void DestroyEntry(int32_t handle) {
    ContentEntry* entry = g_contents.Remove(handle);
    if (entry == nullptr) return;
    RetireChildren(entry);
    if (entry->mib != 0) DestroyMib(entry->mib);
    delete entry->lib;
    delete entry;
}

// Takes ownership of lib; when no handle can be had, Register has deleted it along with the entry.
int AddContent(CKrvLib* lib) {
    auto* entry = new ContentEntry;
    entry->lib = lib;
    return Register(g_contents, entry, lib);
}

// The reverse of the mapping in KRV_SetContent, except that both loop types are reported as 3. An
// unknown type gives 0.
int CallerType(int type) {
    switch (type) {
        case KRV_CONTENT_SLIDESHOW: return 1;
        case KRV_CONTENT_BACKGROUND: return 2;
        case KRV_CONTENT_LOOP:
        case KRV_CONTENT_LOOP_OLD: return 3;
        default: return 0;
    }
}

// Internal effect types 2, 3, 4, 5 as the caller numbers them (2, 1, 3, 4), else 0.
int CallerEffectType(int type) {
    switch (type) {
        case KRV_EFFECT_TYPE_SCREEN: return 2;
        case KRV_EFFECT_TYPE_TRANSITION: return 1;
        case KRV_EFFECT_TYPE_FRAME: return 3;
        case KRV_EFFECT_TYPE_STICKER: return 4;
        default: return 0;
    }
}

// Stores an address in a description word without copying; the memory stays with its owner and the
// word is good only as long as that lasts.
intptr_t Word(const void* p) { return reinterpret_cast<intptr_t>(p); }

// The directory of a path: up to and including its last "/", empty without one.
std::string DirectoryOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? std::string() : std::string(path, slash + 1);
}

// Encodes a content into a private temporary file and reads it back: the bytes (free())
// or null with the code. The file is removed on every path.
unsigned char* EncodeToMemory(CKrvLib* lib, int* length, int* code) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/krv-encode-XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X characters in the string
    // itself, so path names the real file from here on.
    int fd = mkstemp(path.data());
    if (fd < 0) {
        *code = KRV_ERR_FILE_OPEN;
        return nullptr;
    }
    // Only the name is needed from here on, because both the encoder and the reader take a path.
    close(fd);
    unsigned char* bytes = nullptr;
    int rc = lib->Encode(path.c_str(), "");
    if (rc < 0) {
        *code = rc;
    } else {
        *code = 0;
        bytes = krv::ReadWholeFile(path.c_str(), length, code);
        // Keeps the promise that null comes with a non-zero code; otherwise KRV_EncodeContent
        // would return 0 for a failed read.
        if (bytes == nullptr && *code == 0) *code = KRV_ERR_FILE_READ;
    }
    unlink(path.c_str());
    return bytes;
}

}  // namespace

namespace krv {
// The pointer is borrowed: it ends with KRV_DestroyContent, and also with KRV_EncodeContent
// without a path, which replaces the content.
CKrvLib* ContentOf(int content) {
    ContentEntry* e = Content(content);
    return e == nullptr ? nullptr : e->lib;
}
intptr_t ClipOf(int content, int clip) {
    const Child* c = ChildOf(content, clip, kClip);
    return c == nullptr ? 0 : c->address;
}
intptr_t EffectOf(int content, int effect) {
    const Child* c = ChildOf(content, effect, kEffect);
    return c == nullptr ? 0 : c->address;
}
int ClipHandle(int content, intptr_t clip) { return ChildHandle(content, clip, kClip); }
// Prefers the attached bundle and decodes the content's stored bytes only when there is none. The
// result belongs to the content entry, and a later KRV_GetContent or KRV_SetMib may replace it, so
// callers should not keep or delete it.
CKrvMib* ContentMib(int content) {
    ContentEntry* e = Content(content);
    if (e == nullptr) return nullptr;
    if (e->mib != 0) {
        MibEntry* m = g_mibs.Get(e->mib);
        if (m != nullptr) return m->mib;
    }
    int length = 0;
    const unsigned char* bytes = e->lib->MibData(&length);
    if (bytes == nullptr || length <= 0) return nullptr;
    auto* mib = new CKrvMib();
    // Decode gets a writable copy, so whatever it does to its buffer, the content's own bytes stay
    // as they are.
    std::vector<unsigned char> copy(bytes, bytes + length);
    if (mib->Decode(copy.data(), length) != 0) {
        delete mib;
        return nullptr;
    }
    // No delete is needed on failure, since AttachMib has then already freed the bundle through
    // Register.
    return AttachMib(content, e, mib) > 0 ? mib : nullptr;
}
int EffectHandle(int content, intptr_t effect) { return ChildHandle(content, effect, kEffect); }
}  // namespace krv

extern "C" {

// Type 1 is a slideshow, 2 a background and 3 a loop; any other is refused before anything is
// allocated. Only type 2 insists on a rectangle, but one given with another type is passed on as
// well.
int KRV_SetContent(int type, const char* title, int width, int height, const int32_t* rect) {
    int internal = type == 1 ? KRV_CONTENT_SLIDESHOW : type == 2 ? KRV_CONTENT_BACKGROUND : type == 3 ? KRV_CONTENT_LOOP : 0;
    if (internal == 0) return KRV_ERR_TYPE;
    if (type == 2 && rect == nullptr) return KRV_ERR_NO_RECT;
    _ST_KRV_RECT r{};
    if (rect != nullptr) r = {rect[0], rect[1], rect[2], rect[3]};
    auto* lib = new CKrvLib();
    int rc = lib->SetContent(width, height, internal, rect != nullptr ? &r : nullptr);
    // The title is tried only after the content was set up, so rc keeps the first error. Until
    // AddContent takes it over, the object has to be deleted here.
    if (rc >= 0 && title != nullptr) rc = lib->SetTitle(title);
    if (rc < 0) {
        delete lib;
        return rc;
    }
    return AddContent(lib);
}

// The library answers with the new clip's address or, when not positive, a code. Codes are passed
// through, while an address is exchanged for a handle, so callers never receive it as a truncated
// int.
int KRV_SetClip(int content, const intptr_t* clip) {
    ContentEntry* e = Content(content);
    if (e == nullptr || clip == nullptr) return KRV_ERR_HANDLE;
    const char* path = reinterpret_cast<const char*>(clip[KRV_CLIP_NAME]);
    // The longest accepted path is 255 bytes, which leaves room for the terminator in 256.
    if (path == nullptr || std::strlen(path) >= 256) return KRV_ERR_NAME;
    intptr_t rc = e->lib->SetClip(static_cast<int>(clip[KRV_CLIP_START]), static_cast<int>(clip[KRV_CLIP_DURATION]),
                                  path, static_cast<int>(clip[KRV_CLIP_LOOP_FROM]),
                                  static_cast<int>(clip[KRV_CLIP_LOOP_TO]));
    if (rc <= 0) return static_cast<int>(rc);
    int h = ChildHandle(content, rc, kClip);
    return h > 0 ? h : KRV_ERR_MEMORY;
}

int KRV_SetAudio(int content, const char* path) {
    ContentEntry* e = Content(content);
    return e == nullptr ? KRV_ERR_HANDLE : e->lib->SetAudioClip(path);
}

int KRV_SetBackgroundImage(int content, const char* path) {
    ContentEntry* e = Content(content);
    return e == nullptr ? KRV_ERR_HANDLE : e->lib->SetBackgroundClip(path);
}

// The result is that of setting the new image alone; what the removal returns is not looked at.
int KRV_ReplaceBackgroundImage(int content, const char* path) {
    ContentEntry* e = Content(content);
    if (e == nullptr) return KRV_ERR_HANDLE;
    e->lib->RemoveBackgroundClip();
    return e->lib->SetBackgroundClip(path);
}

int KRV_ReplaceClip(int content, int index, const char* path) {
    ContentEntry* e = Content(content);
    return e == nullptr ? KRV_ERR_HANDLE : e->lib->ReplaceClip(index, path);
}

int KRV_RemoveAudio(int content) {
    ContentEntry* e = Content(content);
    return e == nullptr ? KRV_ERR_HANDLE : e->lib->RemoveAudioClip();
}

// Checks run in a fixed order: handle and record, then content type, then clip count. A bad handle
// is reported as KRV_ERR_MEMORY here, not as KRV_ERR_HANDLE.
int KRV_SetText(int content, const intptr_t* text) {
    ContentEntry* e = Content(content);
    if (e == nullptr || text == nullptr) return KRV_ERR_MEMORY;
    if (e->lib->GetType() != KRV_CONTENT_BACKGROUND) return KRV_ERR_NOT_BACKGROUND;
    if (e->lib->GetClipCount() < 0) return KRV_ERR_NO_CLIPS;
    _ST_KRV_RECT r{static_cast<int32_t>(text[KRV_TEXT_X]), static_cast<int32_t>(text[KRV_TEXT_Y]),
                   static_cast<int32_t>(text[KRV_TEXT_WIDTH]), static_cast<int32_t>(text[KRV_TEXT_HEIGHT])};
    return e->lib->SetText(&r, reinterpret_cast<const unsigned char*>(text[KRV_TEXT_BYTES]),
                           static_cast<int>(text[KRV_TEXT_LENGTH]), static_cast<int>(text[KRV_TEXT_ATTR1]),
                           static_cast<int>(text[KRV_TEXT_ATTR4]), static_cast<uint32_t>(text[KRV_TEXT_COLOUR]),
                           reinterpret_cast<const char*>(text[KRV_TEXT_NAME]), static_cast<int>(text[KRV_TEXT_ATTR2]));
}

// Attaches an effect to a clip named by its handle. As with clips, a positive result of the
// library is an address and is turned into a handle owned by the content.
int KRV_SetEffect(int content, int clip, const intptr_t* effect) {
    ContentEntry* e = Content(content);
    if (e == nullptr || effect == nullptr) return KRV_ERR_MEMORY;
    // Indexed by the caller's kind, so the range check below must precede its use. Kind 1 selects
    // the transition type and kind 2 the screen type; CallerEffectType turns them back when the
    // content is queried.
    static const int kInternal[] = {0, KRV_EFFECT_TYPE_TRANSITION, KRV_EFFECT_TYPE_SCREEN, KRV_EFFECT_TYPE_FRAME,
                                    KRV_EFFECT_TYPE_STICKER};
    intptr_t kind = effect[KRV_EFFECT_KIND];
    if (kind < 1 || kind > 4) return KRV_ERR_TYPE;
    if (clip <= 0) return KRV_ERR_HANDLE;
    // Looks the clip up under this content, so a clip handle of another content ends as
    // KRV_ERR_HANDLE and its address does not reach the library.
    intptr_t address = krv::ClipOf(content, clip);
    if (address == 0) return KRV_ERR_HANDLE;
    intptr_t rc = e->lib->SetEffect(address, reinterpret_cast<const char*>(effect[KRV_EFFECT_KEY]),
                                    kInternal[kind], static_cast<int>(effect[KRV_EFFECT_START]),
                                    static_cast<int>(effect[KRV_EFFECT_DURATION]),
                                    reinterpret_cast<const char*>(effect[KRV_EFFECT_RESOURCE]));
    if (rc <= 0) return static_cast<int>(rc);
    int h = ChildHandle(content, rc, kEffect);
    return h > 0 ? h : KRV_ERR_MEMORY;
}

// With a path, writes the file and returns the encoder's result. Without one, the content is
// encoded to memory and decoded again, and the result is a new handle that replaces the one passed
// in.
int KRV_EncodeContent(int content, const char* path) {
    ContentEntry* e = Content(content);
    if (e == nullptr) return KRV_ERR_MEMORY;
    if (e->lib->GetClipCount() < 1) return KRV_ERR_NO_CLIPS;
    if (path != nullptr) return e->lib->Encode(path, DirectoryOf(path).c_str());
    int length = 0, code = 0;
    unsigned char* bytes = EncodeToMemory(e->lib, &length, &code);
    // Up to here the content is untouched, so a failed encoding leaves the old handle usable.
    if (bytes == nullptr) return code;
    // The bytes are complete before the entry is destroyed, and e must not be used after this. If
    // decoding then fails, the caller gets its code and the old content no longer exists.
    DestroyEntry(content);  // the old handle and its clips and effects are gone
    int result = KRV_DecodeContent(bytes, length);
    std::free(bytes);
    return result;
}

// Any non-zero result of Decode counts as a failure, unlike the setters, where only negative
// values do.
int KRV_DecodeContent(const unsigned char* bytes, int length) {
    auto* lib = new CKrvLib();
    int rc = lib->Decode(bytes, length);
    if (rc != 0) {
        delete lib;
        return rc;
    }
    return AddContent(lib);
}

int KRV_DestroyContent(int content) {
    if (content < 1 || Content(content) == nullptr) return KRV_ERR_HANDLE;
    DestroyEntry(content);
    return 0;
}

// Fills the caller's KRV_CONTENT_WORDS words with numbers and borrowed pointers into the content,
// its bundle and the entry's blocks. A second query refills those blocks, so pointers from an
// earlier description must not be used after it.
int KRV_GetContent(int content, intptr_t* d) {
    ContentEntry* e = Content(content);
    if (e == nullptr || d == nullptr) return KRV_ERR_EFFECT_TYPE;
    CKrvLib* lib = e->lib;
    // Clearing first lets absent parts such as sound, background or bundle read as 0 without a
    // branch for each.
    std::memset(d, 0, sizeof(intptr_t) * KRV_CONTENT_WORDS);
    int kind = CallerType(lib->GetType());
    d[KRV_CONTENT_KIND] = kind;
    d[KRV_CONTENT_WIDTH] = lib->GetWidth();
    d[KRV_CONTENT_HEIGHT] = lib->GetHeight();
    d[KRV_CONTENT_TITLE] = Word(lib->GetTitle());
    d[KRV_CONTENT_RUN_TIME] = lib->GetRunTime();
    _ST_KRV_TIME time{};
    lib->GetCreateTime(&time);
    // Relies on the six time values lying one after another as 32-bit integers, starting with
    // year.
    const int32_t* fields = &time.year;
    for (int i = 0; i < 6; ++i) d[KRV_CONTENT_TIME + i] = fields[i];
    d[KRV_CONTENT_LIBRARY_VERSION] = Word(CKrvLib::GetLibraryVersion());
    d[KRV_CONTENT_VERSION] = Word(lib->GetContentVersion());

    int mibLength = 0;
    const unsigned char* mibData = lib->MibData(&mibLength);
    if (mibData != nullptr && mibLength > 0) {
        // Decoded afresh at every query; the bundle it replaces is destroyed.
        auto* mib = new CKrvMib();
        std::vector<unsigned char> copy(mibData, mibData + mibLength);
        if (mib->Decode(copy.data(), mibLength) == 0 && AttachMib(content, e, mib) > 0) {
            d[KRV_CONTENT_MIB + KRV_MIB_VERSION] = Word(mib->GetVersion());
            d[KRV_CONTENT_MIB + KRV_MIB_TITLE] = Word(mib->GetTitle());
            d[KRV_CONTENT_MIB + KRV_MIB_REVISION] = mib->GetRevision();
            d[KRV_CONTENT_MIB + KRV_MIB_COUNT] = mib->GetCount();
            // Three words for each entry, matching the i * 3 below: entry 2 starts at word 6.
            e->mibBlock.assign(static_cast<size_t>(mib->GetCount()) * KRV_MIB_ENTRY_WORDS, 0);
            for (int i = 0; i < mib->GetCount(); ++i) {
                // Declared inside the loop so that each entry starts from null and 0 and does not
                // inherit the values of the one before.
                char* name = nullptr;
                int length = 0;
                unsigned char* bytes = nullptr;
                mib->GetContent(i, &name, &length, &bytes);
                e->mibBlock[i * 3 + KRV_MIB_ENTRY_NAME] = Word(name);
                e->mibBlock[i * 3 + KRV_MIB_ENTRY_LENGTH] = length;
                e->mibBlock[i * 3 + KRV_MIB_ENTRY_BYTES] = Word(bytes);
            }
            if (mib->GetCount() > 0) d[KRV_CONTENT_MIB_ENTRIES] = Word(e->mibBlock.data());
        } else if (e->mib == 0) {
            delete mib;
        }
    }

    const unsigned char* bytes = nullptr;
    int length = 0;
    const char* type = nullptr;
    // Both tests are needed: a call that succeeds without delivering bytes leaves the sound words
    // at 0.
    if (lib->GetAudioClip(&bytes, &length, &type) >= 0 && bytes != nullptr) {
        d[KRV_CONTENT_SOUND] = Word(bytes);
        d[KRV_CONTENT_SOUND_LENGTH] = length;
        d[KRV_CONTENT_SOUND_TYPE] = Word(type);
    }
    int count = lib->GetClipCount();
    d[KRV_CONTENT_CLIP_COUNT] = count;
    if (kind == 2) {
        // Reset because the sound query above may have left its own pointer here, which would then
        // pass for a background image.
        bytes = nullptr;
        if (lib->GetBackgroundClip(&bytes, &length, &type) >= 0 && bytes != nullptr) {
            d[KRV_CONTENT_BACKGROUND_BYTES] = Word(bytes);
            d[KRV_CONTENT_BACKGROUND_LENGTH] = length;
            d[KRV_CONTENT_BACKGROUND_TYPE] = Word(type);
        }
        int texts = lib->GetTextCount();
        // Sized once, before its address goes into the description; growing it later could move
        // the words the caller has been pointed to.
        e->textBlock.assign(static_cast<size_t>(texts) * KRV_TEXT_WORDS, 0);
        for (int i = 0; i < texts; ++i) {
            int code = 0;
            const CKrvText* t = lib->GetText(i, &code);
            // A text that cannot be fetched keeps its slot with all words 0, so the others stay at
            // their own index.
            if (t == nullptr) continue;
            intptr_t* w = &e->textBlock[static_cast<size_t>(i) * KRV_TEXT_WORDS];
            w[KRV_TEXT_X] = t->m_Rect.x;
            w[KRV_TEXT_Y] = t->m_Rect.y;
            w[KRV_TEXT_WIDTH] = t->m_Rect.width;
            w[KRV_TEXT_HEIGHT] = t->m_Rect.height;
            w[KRV_TEXT_BYTES] = Word(t->m_pText);
            w[KRV_TEXT_LENGTH] = t->m_nTextLength;
            w[KRV_TEXT_ATTR1] = t->m_nAttr1;
            w[KRV_TEXT_ATTR4] = t->m_nAttr4;
            w[KRV_TEXT_COLOUR] = static_cast<intptr_t>(t->m_nColour);
            w[KRV_TEXT_NAME] = Word(t->m_szName);
            w[KRV_TEXT_ATTR2] = t->m_nAttr2;
        }
        d[KRV_CONTENT_TEXT_COUNT] = texts;
        d[KRV_CONTENT_TEXTS] = Word(e->textBlock.data());
    }
    // A negative count would become an enormous size in the casts below.
    if (count < 0) count = 0;
    // Clip numbers start at 2 in a background content and at 1 in the others: for i = 0 that means
    // Clip(2) or Clip(1).
    int first = kind == 2 ? 2 : 1;
    // One block for all clips, with 11 words each: the third clip (i = 2) starts at word 22.
    e->clipBlock.assign(static_cast<size_t>(count) * KRV_CLIP_WORDS, 0);
    // Given its full length here, so the inner vectors do not move while the loop stores the
    // addresses of their data in the clip words.
    e->effectBlocks.assign(static_cast<size_t>(count), {});
    for (int i = 0; i < count; ++i) {
        CKrvClip* clip = lib->Clip(i + first);
        if (clip == nullptr) continue;
        intptr_t* w = &e->clipBlock[static_cast<size_t>(i) * KRV_CLIP_WORDS];
        // This is the clip's address in the form the library takes, not a handle from the table.
        intptr_t handle = reinterpret_cast<intptr_t>(clip);
        w[KRV_CLIP_START] = clip->m_nStart;
        w[KRV_CLIP_DURATION] = clip->m_nDuration;
        w[KRV_CLIP_NAME] = Word(clip->m_szMediumName);
        w[KRV_CLIP_LOOP_FROM] = clip->m_nLoopFrom;
        w[KRV_CLIP_LOOP_TO] = clip->m_nLoopTo;
        w[KRV_CLIP_MEDIUM] = Word(clip->m_pMedium);
        w[KRV_CLIP_MEDIUM_LENGTH] = clip->m_nMediumLength;
        w[KRV_CLIP_MEDIUM_TYPE] = Word(clip->m_szMediumType);
        w[KRV_CLIP_FRAME_RATE] = lib->GetClipFrameRate(handle);
        int effects = clip->m_Effects.GetSize();
        std::vector<intptr_t>& block = e->effectBlocks[static_cast<size_t>(i)];
        block.assign(static_cast<size_t>(effects) * KRV_EFFECT_WORDS, 0);
        for (int k = 0; k < effects; ++k) {
            CKrvEffect* effect = clip->Effect(k);
            int type = CallerEffectType(effect->m_nType);
            // One effect of an unknown type ends the whole query. The description is then only
            // partly filled, with the clips word still 0, and should not be read.
            if (type == 0) return KRV_ERR_EFFECT_TYPE;
            intptr_t* x = &block[static_cast<size_t>(k) * KRV_EFFECT_WORDS];
            x[KRV_EFFECT_KIND] = type;
            x[KRV_EFFECT_KEY] = Word(effect->m_szKey);
            x[KRV_EFFECT_START] = effect->m_nStart;
            x[KRV_EFFECT_DURATION] = effect->m_nDuration;
            x[KRV_EFFECT_RESOURCE] = Word(effect->m_pResource);
            x[KRV_EFFECT_RESOURCE_LENGTH] = effect->m_nResourceLength;
        }
        w[KRV_CLIP_EFFECT_COUNT] = effects;
        w[KRV_CLIP_EFFECTS] = Word(block.data());
        // The content's frame rate is that of its first clip; it stays 0 when there is no clip or
        // the first one is missing.
        if (i == 0) d[KRV_CONTENT_FRAME_RATE] = w[KRV_CLIP_FRAME_RATE];
    }
    // Set last, once every clip and effect has been described.
    d[KRV_CONTENT_CLIPS] = Word(e->clipBlock.data());
    return 0;
}

int KRV_InitPlayer(int content, int width, int height, int mode) {
    ContentEntry* e = Content(content);
    return e == nullptr ? KRV_ERR_HANDLE : e->lib->InitPlay(width, height, mode);
}

// On success returns the ticks the rendering took, not a frame number; negative values are errors.
// A handle of 0 or below gives 0, while an unknown positive one gives KRV_ERR_HANDLE.
int KRV_GetFrame(int content, int t, int loop, unsigned char* buffer) {
    ContentEntry* e = Content(content);
    if (e == nullptr) return content > 0 ? KRV_ERR_HANDLE : 0;
    uint32_t before = Util_GetTickCount();
    int rc = e->lib->GetFrame(t, buffer, loop);
    if (rc < 0) return rc;
    // The unsigned subtraction survives a wrap of the counter: from 4294967294 to 3 gives 5.
    return static_cast<int>(Util_GetTickCount() - before);
}

const char* KRV_GetLibraryVersion() { return CKrvLib::GetLibraryVersion(); }

// ---- bundles ----

int KRV_MibCreate(const char* title, int revision) {
    auto* mib = new CKrvMib(title != nullptr ? title : "", revision);
    return Register(g_mibs, new MibEntry{mib, 0}, mib);
}

int KRV_MibSetContent(int mib, const char* path) {
    MibEntry* m = mib > 0 ? g_mibs.Get(mib) : nullptr;
    return m == nullptr ? KRV_ERR_MEMORY : m->mib->SetContent(path);
}

int KRV_MibEncode(int mib, const char* path) {
    MibEntry* m = mib > 0 ? g_mibs.Get(mib) : nullptr;
    return m == nullptr ? KRV_ERR_MEMORY : m->mib->Encode(path);
}

namespace {
// Takes over a freshly decoded bundle: deletes it and passes the code on when rc is not 0,
// otherwise registers it as free-standing.
int AddMib(CKrvMib* mib, int rc) {
    if (rc != 0) {
        delete mib;
        return rc;
    }
    return Register(g_mibs, new MibEntry{mib, 0}, mib);
}
}  // namespace

int KRV_MibDecode(unsigned char* bytes, int length) {
    auto* mib = new CKrvMib();
    return AddMib(mib, mib->Decode(bytes, length));
}

int KRV_MibDecodeFile(const char* path) {
    auto* mib = new CKrvMib();
    return AddMib(mib, mib->Decode(path));
}

// The version and title words point into the bundle and end with it.
int KRV_MibGetInfo(int mib, intptr_t* info) {
    MibEntry* m = mib > 0 ? g_mibs.Get(mib) : nullptr;
    if (m == nullptr || info == nullptr) return KRV_ERR_MEMORY;
    info[KRV_MIB_VERSION] = Word(m->mib->GetVersion());
    info[KRV_MIB_TITLE] = Word(m->mib->GetTitle());
    info[KRV_MIB_REVISION] = m->mib->GetRevision();
    info[KRV_MIB_COUNT] = m->mib->GetCount();
    return 0;
}

int KRV_MibGetContent(int mib, int index, intptr_t* entry) {
    MibEntry* m = mib > 0 ? g_mibs.Get(mib) : nullptr;
    if (m == nullptr || entry == nullptr) return KRV_ERR_MEMORY;
    char* name = nullptr;
    int length = 0;
    unsigned char* bytes = nullptr;
    // The results go to locals first, so a failing index leaves the caller's entry words
    // unchanged.
    int rc = m->mib->GetContent(index, &name, &length, &bytes);
    if (rc != 0) return rc;
    entry[KRV_MIB_ENTRY_NAME] = Word(name);
    entry[KRV_MIB_ENTRY_LENGTH] = length;
    entry[KRV_MIB_ENTRY_BYTES] = Word(bytes);
    return 0;
}

// Reports 0 for unknown handles too. A bundle attached to a content may be destroyed this way, as
// DestroyMib also clears the content's link to it.
int KRV_MibDestroy(int mib) {
    DestroyMib(mib);
    return 0;
}

// Adds a file to the content's bundle, starting a new bundle when there is none or the current
// revision is lower. With revision 3 attached, a call with 4 starts a new bundle holding only this
// file, while a call with 3 or 2 adds to the current one and ignores title and revision.
int KRV_SetMib(int content, const char* title, int revision, const char* path) {
    ContentEntry* e = Content(content);
    if (e == nullptr) return KRV_ERR_MEMORY;
    MibEntry* current = e->mib != 0 ? g_mibs.Get(e->mib) : nullptr;
    CKrvMib* mib = current != nullptr ? current->mib : nullptr;
    bool fresh = mib == nullptr || mib->GetRevision() < revision;
    if (fresh) mib = new CKrvMib(title != nullptr ? title : "", revision);
    int rc = mib->SetContent(path);
    if (rc < 0) {
        // Only a bundle made in this call is deleted; the current one still belongs to its table
        // entry.
        if (fresh) delete mib;
        return rc;
    }
    // A new bundle replaces the old only now that its file has been accepted, so an earlier
    // failure leaves the old one attached.
    return fresh ? AttachMib(content, e, mib) : e->mib;
}

int KRV_SetMibFile(int content, const char* path) {
    ContentEntry* e = Content(content);
    if (e == nullptr) return KRV_ERR_MEMORY;
    auto* mib = new CKrvMib();
    // Decoded before it is attached, so an unreadable file does not cost the content its present
    // bundle.
    int rc = mib->Decode(path);
    if (rc != 0) {
        delete mib;
        return rc;
    }
    return AttachMib(content, e, mib);
}

// ---- sticker resources ----

namespace {
StickerEntry* Sticker(int handle) { return handle > 0 ? g_stickers.Get(handle) : nullptr; }
// Returns 0 unless the canvas was created for this very sticker, which stops a canvas address from
// reaching another builder.
intptr_t CanvasOf(int sticker, int canvas) {
    const Child* c = canvas > 0 ? g_canvases.Get(canvas) : nullptr;
    return c != nullptr && c->owner == sticker ? c->address : 0;
}
}  // namespace

int KRV_StickerCreate(const char* name, int width, int height) {
    auto* builder = new CSticker();
    // A name longer than the field is cut short and still terminated.
    if (name != nullptr) std::snprintf(builder->m_szName, sizeof builder->m_szName, "%s", name);
    builder->m_nWidth = width;
    builder->m_nHeight = height;
    _ST_TIME now{};
    Util_GetTime(&now);
    // Eleven digits from year, month and day with a constant 0 at the end: 5 March 2024 gives
    // 20240305000.
    std::snprintf(builder->m_szID, sizeof builder->m_szID, "%04d%02d%02d%03d", now.year, now.month, now.day, 0);
    return Register(g_stickers, new StickerEntry{builder, {}}, builder);
}

// The builder returns the canvas's address or, when not positive, a code that is passed on. The
// handle is noted in the sticker's list so that it is retired with it.
int KRV_StickerSetCanvas(int sticker) {
    StickerEntry* s = Sticker(sticker);
    if (s == nullptr) return KRV_ERR_HANDLE;
    intptr_t canvas = s->builder->SetCanvas();
    if (canvas <= 0) return static_cast<int>(canvas);
    int32_t h = g_canvases.Add(new Child{sticker, canvas, 0});
    if (h <= 0) return KRV_ERR_MEMORY;
    s->canvases.push_back(h);
    return h;
}

int KRV_StickerSetCanvasTypeUser(int sticker, int canvas) {
    StickerEntry* s = Sticker(sticker);
    intptr_t c = CanvasOf(sticker, canvas);
    return s == nullptr || c == 0 ? KRV_ERR_HANDLE : s->builder->SetCanvasTypeUser(c);
}

int KRV_StickerSetCanvasTypeAuto(int sticker, int canvas, int x, int y) {
    StickerEntry* s = Sticker(sticker);
    intptr_t c = CanvasOf(sticker, canvas);
    return s == nullptr || c == 0 ? KRV_ERR_HANDLE : s->builder->SetCanvasTypeAuto(c, x, y);
}

int KRV_StickerSetImage(int sticker, int canvas, const char* path, int frames) {
    StickerEntry* s = Sticker(sticker);
    intptr_t c = CanvasOf(sticker, canvas);
    if (s == nullptr || c == 0) return KRV_ERR_HANDLE;
    intptr_t rc = s->builder->SetImage(c, path, frames);
    // The caller sees success as 0, because the positive value from the builder is not a handle it
    // could use.
    return rc > 0 ? 0 : static_cast<int>(rc);
}

int KRV_StickerSetImageByMemory(int, int, const unsigned char*, int, int) { return 0; }

int KRV_StickerSetItem(int sticker, int canvas, const _ST_PLAYITEM* item) {
    StickerEntry* s = Sticker(sticker);
    intptr_t c = CanvasOf(sticker, canvas);
    if (s == nullptr || c == 0 || item == nullptr) return KRV_ERR_HANDLE;
    return s->builder->SetItem(c, item);
}

int KRV_StickerEncode(int sticker, const char* path) {
    StickerEntry* s = Sticker(sticker);
    if (s == nullptr || path == nullptr) return KRV_ERR_HANDLE;
    // Besides the path, the builder receives its directory part: out/a.bin gives out/.
    return s->builder->Encode(path, DirectoryOf(path).c_str());
}

int KRV_StickerDestroy(int sticker) {
    // Removing the entry first makes the handle stale at once; an unknown or already destroyed
    // sticker is accepted and gives 0.
    StickerEntry* s = sticker > 0 ? g_stickers.Remove(sticker) : nullptr;
    if (s == nullptr) return 0;
    // Retires the canvas records before the builder whose addresses they hold is deleted.
    for (int32_t h : s->canvases) delete g_canvases.Remove(h);
    delete s->builder;
    delete s;
    return 0;
}

// Decodes a frame or sticker resource into the caller's record. Whatever the decoder reports, a
// failure comes back as KRV_ERR_TYPE with the record cleared.
int KRV_DecodeEffectResource(const unsigned char* bytes, int length, _ST_KRV_EFFECT_RESOURCE* r) {
    if (r == nullptr) return KRV_ERR_TYPE;
    _KRV_EFFECT_TYPE type = KRV_EFFECT_TYPE_NONE;
    // Zeroed before decoding so that the clean-up below finds null rather than stray values where
    // the decoder stopped early. The old contents are overwritten without being released, so a
    // record in use needs KRV_DestroyEffectResource first.
    std::memset(r, 0, sizeof *r);
    int rc = CKrvLib::DecodeExternEffect(bytes, length, &type, r->title, sizeof r->title, &r->width, &r->height,
                                         &r->info);
    if (rc == 0 && type == KRV_EFFECT_TYPE_FRAME) r->type = 3;
    else if (rc == 0 && type == KRV_EFFECT_TYPE_STICKER) r->type = 4;
    else {
        // Also reached when decoding succeeded but gave a type other than frame or sticker, so
        // what was decoded has to be released before the record is cleared.
        KrvFreeStickerInfo(&r->info);
        std::memset(r, 0, sizeof *r);
        return KRV_ERR_TYPE;
    }
    return 0;
}

// Releases what the decoder allocated inside the record; the record itself remains the caller's.
// Null is accepted.
int KRV_DestroyEffectResource(_ST_KRV_EFFECT_RESOURCE* r) {
    if (r == nullptr) return 0;
    KrvFreeStickerInfo(&r->info);
    r->type = 0;
    std::memset(r->title, 0, sizeof r->title);
    r->width = r->height = 0;
    return 0;
}

}  // extern "C"
