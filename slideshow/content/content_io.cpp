// The in-memory FILE, whole-file reads and the replace-on-success write of content_io.h.
#include "content_io.h"

#include <krv/krv_error.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace krv {

MemFile::MemFile() : m_file(open_memstream(&m_buffer, &m_size)) {}

// Closing comes before freeing, because fclose flushes into the memory stream and may move
// m_buffer.
MemFile::~MemFile() {
    if (m_file != nullptr) std::fclose(m_file);
    std::free(m_buffer);
}

unsigned char* MemFile::Take(int* length) {
    *length = 0;
    if (m_file == nullptr) return nullptr;
    // The error flag must be read while the stream still exists; fclose then flushes the rest and
    // settles m_buffer and m_size, so the size is tested only afterwards.
    bool failed = std::ferror(m_file) != 0;
    failed |= std::fclose(m_file) != 0;
    m_file = nullptr;
    if (failed || m_size > static_cast<size_t>(INT_MAX)) return nullptr;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(m_buffer);
    *length = static_cast<int>(m_size);
    // The caller now owns the block. On the failure return above, m_buffer keeps it and the
    // destructor frees it.
    m_buffer = nullptr;
    return bytes;
}

unsigned char* ReadWholeFile(const char* path, int* length, int* code) {
    *length = 0;
    *code = KRV_ERR_FILE_OPEN;
    if (path == nullptr) return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    *code = KRV_ERR_FILE_READ;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) {
        close(fd);
        return nullptr;
    }
    int size = static_cast<int>(st.st_size);
    // malloc(0) may return null, so an empty file asks for one byte and null can mean only that
    // memory ran out.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    if (bytes == nullptr) {
        close(fd);
        *code = KRV_ERR_MEMORY;
        return nullptr;
    }
    int got = 0;
    while (got < size) {
        // read may deliver fewer bytes than asked or be interrupted; a return of 0 means the file
        // ended before the measured size, which the test after the loop reports.
        ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<int>(n);
    }
    close(fd);
    if (got != size) {
        *code = KRV_ERR_BUNDLE_READ;
        std::free(bytes);
        return nullptr;
    }
    *code = 0;
    if (size == 0) {
        std::free(bytes);
        return nullptr;
    }
    *length = size;
    return bytes;
}

int ReplaceFile(const char* path, const unsigned char* bytes, int length) {
    if (path == nullptr || path[0] == '\0' || length < 0) return KRV_ERR_FILE_OPEN;
    std::string target(path);
    size_t slash = target.rfind('/');
    // rename cannot cross file systems, so the temporary file sits beside the target: "a/b.krv"
    // gives "a/.krvXXXXXX".
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".krvXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return KRV_ERR_FILE_OPEN;
    bool ok = true;
    int done = 0;
    while (ok && done < length) {
        ssize_t n = write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<int>(n);
    }
    ok = ok && fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed write.
    ok = (close(fd) == 0) && ok;
    // The file keeps the permissions a newly created content file would get.
    mode_t mask = umask(0);
    // umask can be read only by setting it, so the old value goes straight back; with 022 the file
    // gets 0644.
    umask(mask);
    ok = ok && chmod(temp.c_str(), 0666 & ~mask) == 0;
    ok = ok && rename(temp.c_str(), path) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return KRV_ERR_FILE_OPEN;
    }
    return 0;
}

}  // namespace krv
