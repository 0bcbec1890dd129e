// A file written in full before it takes the place of its path: bytes go to a fresh
// temporary file (mode 0600) beside the target, and only a commit whose every write, the
// close and the rename succeeded makes them visible. A failed or abandoned output leaves
// the target as it was and no temporary file behind.
#pragma once

#include <string>

namespace mvtp {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool Open(const char *path);
    // False once any write fell short; later writes are ignored.
    bool Write(const void *bytes, long n);
    bool WriteInt(int v) { return Write(&v, 4); }
    bool ok() const { return fd_ >= 0 && ok_; }
    // True when the target now holds exactly what was written.
    bool Commit();
    void Abandon();

private:
    int fd_ = -1;
    bool ok_ = true;
    std::string target_;
    std::string temp_;
};

}  // namespace mvtp
