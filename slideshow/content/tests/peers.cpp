// Runs Python's zlib and ImageMagick for the content tests.
#include "peers.h"

#include <gtest/gtest.h>

namespace contenttest {

Bytes PythonInflate(const Bytes& stream) {
    // The helpers return a value, which rules out gtest's ASSERT macros, so a missing program is
    // recorded as a failure and the run carries on.
    EXPECT_TRUE(testsupport::ProgramInstalled("python3"));
    testsupport::ScratchDir dir;
    testsupport::WriteFile(dir.Path("in.z"), stream);
    int status = testsupport::RunCommand(
        "python3 -c 'import sys,zlib; open(sys.argv[2],\"wb\").write(zlib.decompress(open(sys.argv[1],\"rb\").read()))' " +
        dir.Path("in.z") + " " + dir.Path("out") + " 2>/dev/null");
    // Empty also stands for a stream that inflates to nothing.
    return status == 0 ? testsupport::ReadFile(dir.Path("out")) : Bytes();
}

Bytes MagickImage(const std::string& description, const std::string& format) {
    EXPECT_TRUE(testsupport::ProgramInstalled("convert"));
    testsupport::ScratchDir dir;
    // convert takes the output format from the file's extension, so format must be a name it
    // knows.
    std::string out = dir.Path("image." + format);
    EXPECT_EQ(testsupport::RunCommand("convert " + description + " " + out), 0) << description;
    return testsupport::ReadFile(out);
}

}  // namespace contenttest
