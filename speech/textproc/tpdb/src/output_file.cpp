/*
 * Bytes go to a temporary file that replaces the target by a rename on Commit. The calls run Open,
 * then writes, then Commit; the destructor abandons whatever was not committed. A failed write
 * clears ok_ for good, so callers may skip the write results and test Commit alone.
 */
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace mvtp {

bool OutputFile::Open(const char *path) {
    Abandon();
    if (path == nullptr || *path == '\0') return false;
    target_ = path;
    size_t slash = target_.rfind('/');
    // The same directory as the target, because rename cannot cross file systems: "db/a.db" gives
    // "db/.tpdbXXXXXX".
    temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + ".tpdbXXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    ok_ = fd_ >= 0;
    if (!ok_) temp_.clear();
    return ok_;
}

bool OutputFile::Write(const void *bytes, long n) {
    if (!ok() || n < 0) return ok_ = false;
    const char *p = static_cast<const char *>(bytes);
    while (n > 0) {
        ssize_t w = ::write(fd_, p, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return ok_ = false;
        p += w;
        n -= w;
    }
    return true;
}

bool OutputFile::Commit() {
    if (fd_ < 0) return false;
    bool good = ok_;
    good = ::close(fd_) == 0 && good;
    fd_ = -1;
    good = good && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!good) ::unlink(temp_.c_str());
    temp_.clear();
    return good;
}

void OutputFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    ok_ = true;
}

}  // namespace mvtp
