// The content bundle: entries from files, the "@MIB" writer (in memory, then one file
// replaced whole) and the bounded reader of bundle bytes.
#include <content/krv_mib.h>

#include "content_io.h"

#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <krv/krv_zip.h>

#include <cstdlib>
#include <cstring>

// Holds a list of named byte blocks and converts it to and from one "@MIB" byte image. SetContent
// loads a file into an entry, and m_Contents owns the entries until the bundle is destroyed.
// Encode and WriteData both go through EncodeToBuffer, which runs WriteBody into a memory file and
// then patches the total size. Decode loads a file and hands its bytes to ReadData, which reads
// the fields in the order WriteBody wrote them, so the two must change together.
CKrvMibContent::CKrvMibContent() : m_szPath{}, m_szName{}, m_nLength(0), m_pData(nullptr) {}

// An unusable path leaves both strings empty, and a name that does not fit leaves m_szName empty.
// SetContent relies on that empty name to detect failure.
CKrvMibContent::CKrvMibContent(const char* path) : CKrvMibContent() {
    if (path == nullptr || std::strlen(path) >= sizeof m_szPath) return;
    std::strcpy(m_szPath, path);
    const char* name = Util_FindFileName(path);
    if (name != nullptr && std::strlen(name) < sizeof m_szName) std::strcpy(m_szName, name);
}

CKrvMibContent::~CKrvMibContent() { std::free(m_pData); }

CKrvMib::CKrvMib() : m_nTotalSize(0), m_szVersion{}, m_szTitle{}, m_nRevision(0) {}

CKrvMib::CKrvMib(const char* title, int revision) : CKrvMib() {
    if (title != nullptr) std::snprintf(m_szTitle, sizeof m_szTitle, "%s", title);
    m_nRevision = revision;
}

CKrvMib::~CKrvMib() {
    for (int i = 0; i < m_Contents.GetSize(); ++i) delete static_cast<CKrvMibContent*>(m_Contents[i]);
    m_Contents.RemoveAll();
}

int CKrvMib::SetContent(const char* path) {
    if (path == nullptr || std::strlen(path) >= 1024) return KRV_ERR_NAME;
    auto* entry = new CKrvMibContent(path);
    if (entry->m_szName[0] == '\0') {
        delete entry;
        return KRV_ERR_NAME;
    }
    int code = 0;
    // The entry owns the block from here on, so deleting the entry on an error path frees the
    // bytes too.
    entry->m_pData = krv::ReadWholeFile(path, &entry->m_nLength, &code);
    if (code == 0 && entry->m_nLength <= 0) code = KRV_ERR_FILE_READ;
    int index = code == 0 ? m_Contents.Add(entry) : -1;
    if (code == 0 && index < 0) code = KRV_ERR_MEMORY;
    if (code != 0) {
        delete entry;
        return code;
    }
    return index;
}

// Hands out pointers into the entry without copying, so the caller must not free them or use them
// after the bundle is gone. Each output may be null.
int CKrvMib::GetContent(int index, char** name, int* length, unsigned char** bytes) {
    if (index < 0 || index >= m_Contents.GetSize()) return KRV_ERR_BUNDLE_INDEX;
    auto* entry = static_cast<CKrvMibContent*>(m_Contents[index]);
    if (name != nullptr) *name = entry->m_szName;
    if (length != nullptr) *length = entry->m_nLength;
    if (bytes != nullptr) *bytes = entry->m_pData;
    return 0;
}

namespace {

// Stores the total low byte first at offset 8, after the tag's 4-byte length and its 4 characters.
// A total of 300 becomes 44, 1, 0, 0.
void PatchSize(unsigned char* bytes, int total) {
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<unsigned char>(total >> (8 * i));
}

}  // namespace

int CKrvMib::WriteBody(FILE* file) {
    char version[32];
    Util_CreateVersion(version);
    Util_WriteString(file, "@MIB", 4);
    Util_WriteNumber(file, 0, 4);  // total size, patched once known
    Util_WriteString(file, version, 4);
    Util_WriteString(file, m_szTitle, 4);
    Util_WriteNumber(file, m_nRevision, 4);
    Util_WriteNumber(file, m_Contents.GetSize(), 4);
    for (int i = 0; i < m_Contents.GetSize(); ++i) {
        auto* entry = static_cast<CKrvMibContent*>(m_Contents[i]);
        Util_WriteString(file, entry->m_szName, 4);
        if (Krv_ZipCompressBufToFile(file, entry->m_pData, entry->m_nLength, 1, 0) != 0) return KRV_ERR_SECTION_IO;
    }
    // The results of the Util_Write calls are not checked one by one, so the stream's error flag
    // is what reports a failed write.
    return std::ferror(file) ? KRV_ERR_SECTION_IO : 0;
}

// Takes over a non-null file: it is closed on success and on failure, so the caller must not touch
// it afterwards.
int CKrvMib::WriteData(FILE* file) {
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    int length = 0;
    unsigned char* bytes = EncodeToBuffer(&length);
    int result = bytes == nullptr ? KRV_ERR_SECTION_IO : 0;
    if (result == 0 && Util_WriteMemory(file, bytes, length) != length) result = KRV_ERR_SECTION_IO;
    std::free(bytes);
    // Buffered bytes may only reach the disk at the close, so a failing fclose counts as a write
    // error unless an earlier one is already recorded.
    if (std::fclose(file) != 0 && result == 0) result = KRV_ERR_SECTION_IO;
    return result;
}

unsigned char* CKrvMib::EncodeToBuffer(int* length) {
    *length = 0;
    krv::MemFile mem;
    if (mem.File() == nullptr) return nullptr;
    int result = WriteBody(mem.File());
    unsigned char* bytes = mem.Take(length);
    if (bytes == nullptr || result != 0 || *length < kMibHeaderSize) {
        std::free(bytes);
        *length = 0;
        return nullptr;
    }
    PatchSize(bytes, *length);
    return bytes;
}

int CKrvMib::Encode(const char* path) {
    if (path == nullptr) return KRV_ERR_FILE_OPEN;
    int length = 0;
    unsigned char* bytes = EncodeToBuffer(&length);
    if (bytes == nullptr) return KRV_ERR_SECTION_IO;
    int result = krv::ReplaceFile(path, bytes, length);
    std::free(bytes);
    return result;
}

int CKrvMib::Decode(const char* path) {
    int length = 0, code = 0;
    unsigned char* bytes = krv::ReadWholeFile(path, &length, &code);
    if (code != 0) return code;
    int result = ReadData(bytes, length);
    std::free(bytes);
    return result;
}

int CKrvMib::ReadData(unsigned char* bytes, int size) {
    if (bytes == nullptr) return KRV_ERR_MEMORY;
    krv::Reader in(bytes, size);
    int tagLength = in.I32();
    // A tag longer than 4 bytes passes if it starts with "@MIB". The Remaining test comes before
    // memcmp so that the comparison stays inside the buffer.
    if (in.Failed() || tagLength < 4 || tagLength >= 1024 || tagLength > in.Remaining() ||
        std::memcmp(in.Here(), "@MIB", 4) != 0)
        return KRV_ERR_TAG;
    in.Skip(tagLength);
    int total = in.I32();
    if (in.Failed()) return KRV_ERR_NEGATIVE_LENGTH;
    // The stored total must equal the real size, so a truncated file and one with extra bytes at
    // the end are both refused.
    if (total != size) return KRV_ERR_FILE_READ;
    m_nTotalSize = total;
    int result = in.String(4, m_szVersion, sizeof m_szVersion);
    if (result == 0) result = in.String(4, m_szTitle, sizeof m_szTitle);
    if (result != 0) return result;
    m_nRevision = in.I32();
    int count = in.I32();
    if (in.Failed()) return KRV_ERR_NEGATIVE_LENGTH;
    for (int i = 0; i < count; ++i) {
        auto* entry = new CKrvMibContent();
        result = in.String(4, entry->m_szName, sizeof entry->m_szName);
        int length = -1, occupied = -1;
        if (result == 0) {
            entry->m_pData = Krv_ZipUncompressBufToBuf(in.Here(), in.Remaining(), &length, &occupied);
            // occupied is the packed size, and skipping it puts the reader at the next entry's
            // name.
            if (entry->m_pData == nullptr || length <= 0 || occupied <= 0 || !in.Skip(occupied))
                result = KRV_ERR_SECTION_IO;
        }
        if (result == 0) {
            entry->m_nLength = length;
            if (m_Contents.Add(entry) < 0) result = KRV_ERR_MEMORY;
        }
        if (result != 0) {
            delete entry;
            return result;
        }
    }
    return 0;
}
