// A test-side writer of "$KRV" files, written from the layout independently of the
// content writer: the golden bytes of a content without media, the "001.000.001" first
// layout with its effect lists, and the older "@7" text forms.
#pragma once

#include <platform/test_support.h>

#include <cstdint>
#include <string>
#include <vector>

namespace contenttest {

class LayoutWriter {
public:
    LayoutWriter& U8(int v);
    LayoutWriter& U16(int v);
    LayoutWriter& I32(int32_t v);
    LayoutWriter& Raw(const testsupport::Bytes& b);
    LayoutWriter& Str2(const std::string& s);
    LayoutWriter& Str4(const std::string& s);
    // A stored packed block holding what the inner writer built.
    LayoutWriter& Stored(const LayoutWriter& inner);
    size_t Size() const { return bytes.size(); }
    void Patch32(size_t at, int32_t v);

    testsupport::Bytes bytes;
};

struct TextItem {
    std::string name;
    std::string text;
    int attr[5];  // first … fifth attribute
    uint32_t colour;
    int rect[4];
    int start, duration;
};

enum class TextForm { Full, Short, CutLast };

struct FileSpec {
    std::string version;      // header (and "@1") content version
    int type = 4;
    std::string title;
    int width = 64, height = 48;
    int rect[4] = {0, 0, 64, 48};
    int time[6] = {2026, 12, 19, 6, 0, 0};
    int runTime = 0;
    std::vector<TextItem> texts;
    TextForm textForm = TextForm::Full;
    testsupport::Bytes sound;  // "@MGB" bytes
    // First layout only: the raw "@METI" body (after its tag); empty = no block.
    testsupport::Bytes firstLayoutImages;
};

// A whole file: header, the sections of a content with only slot 0 (versions "2.0.0…"),
// and the body blocks "@MGB", ("@METI"), "@5", "@7".
testsupport::Bytes WriteContentFile(const FileSpec& spec);

}  // namespace contenttest
