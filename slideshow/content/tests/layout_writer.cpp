// The test-side "$KRV" writer of layout_writer.h.
#include "layout_writer.h"

namespace contenttest {

LayoutWriter& LayoutWriter::U8(int v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
// Low byte first, so 0x1234 goes out as 34 12. Bits above the low 16 are dropped, so a length
// written this way must not exceed 65535.
LayoutWriter& LayoutWriter::U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
LayoutWriter& LayoutWriter::I32(int32_t v) {
    // U8 keeps only the low byte of each shift. The unsigned cast shifts a negative value as its
    // bit pattern, so -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i) U8(static_cast<uint32_t>(v) >> (8 * i));
    return *this;
}
LayoutWriter& LayoutWriter::Raw(const testsupport::Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}
LayoutWriter& LayoutWriter::Str2(const std::string& s) {
    U16(static_cast<int>(s.size()));
    return Raw(testsupport::Bytes(s.begin(), s.end()));
}
LayoutWriter& LayoutWriter::Str4(const std::string& s) {
    I32(static_cast<int>(s.size()));
    return Raw(testsupport::Bytes(s.begin(), s.end()));
}
LayoutWriter& LayoutWriter::Stored(const LayoutWriter& inner) {
    U8(0).I32(static_cast<int>(inner.Size()));
    return Raw(inner.bytes);
}
// Overwrites bytes already written and never grows the buffer, so at + 4 must not exceed Size().
void LayoutWriter::Patch32(size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

testsupport::Bytes WriteContentFile(const FileSpec& spec) {
    bool current = spec.version.compare(0, 5, "2.0.0") == 0;
    LayoutWriter w;
    // These ten bytes put the size field at offset 10 and the 7 at 14, so the offset slots start
    // at 18.
    w.Raw({'$', 'K', 'R', 'V', 0, 0, 0, 0, 0, 0}).I32(0).I32(7);
    for (int i = 0; i < 7; ++i) w.I32(0);
    w.I32(spec.type).U8(0).Str4(spec.title).Str4(spec.version).Str4("");
    w.I32(spec.width).I32(spec.height);
    for (int v : spec.rect) w.I32(v);
    for (int v : spec.time) w.I32(v);
    if (current) {
        w.U16(0).I32(spec.runTime).I32(0);
        LayoutWriter settings;
        settings.Str2(spec.version).I32(spec.type).U16(0).U16(0);
        w.Str2("@1").Stored(settings);
        LayoutWriter clips;
        clips.U16(1).Str2("\xC0\xFC\xBF\xAA").I32(0).I32(0).I32(-1).I32(0);
        for (int v : spec.rect) clips.I32(v);
        clips.U16(0).U16(0).U8(0).U16(0);
        w.Str2("@2").Stored(clips);
        w.Str2("@3").U16(0);
    }
    int block = 0;
    // Records the offset before writing the tag, so a slot points at the tag's length prefix.
    // Slots fill in writing order: "@5" lands in slot 1 (offset 22), or in slot 2 (offset 26) when
    // "@METI" precedes it.
    auto Begin = [&](const std::string& tag) {
        w.Patch32(18 + 4 * block++, static_cast<int>(w.Size()));
        w.Str4(tag);
    };
    Begin("@MGB");
    w.I32(static_cast<int>(spec.sound.size())).Raw(spec.sound);
    if (!spec.firstLayoutImages.empty()) {
        Begin("@METI");
        w.Raw(spec.firstLayoutImages);
    }
    Begin("@5");
    w.I32(0);
    Begin("@7");
    w.I32(static_cast<int>(spec.texts.size()));
    for (size_t i = 0; i < spec.texts.size(); ++i) {
        const TextItem& t = spec.texts[i];
        w.Str2(t.name).U16(static_cast<int>(t.text.size())).Raw(testsupport::Bytes(t.text.begin(), t.text.end()));
        w.I32(t.attr[0]).I32(t.attr[1]).I32(static_cast<int32_t>(t.colour)).I32(t.attr[2]);
        for (int v : t.rect) w.I32(v);
        w.I32(t.attr[3]);
        // A Short item ends nine integers after its text; a Full one has four more.
        if (spec.textForm == TextForm::Short) continue;
        w.I32(t.attr[1]).I32(t.attr[4]);
        // Only the last item loses its start and duration, so the items before it still parse as
        // Full.
        if (spec.textForm == TextForm::CutLast && i + 1 == spec.texts.size()) continue;
        w.I32(t.start).I32(t.duration);
    }
    // Must come last, since the size counts the whole file, header included.
    w.Patch32(10, static_cast<int>(w.Size()));
    return w.bytes;
}

}  // namespace contenttest
