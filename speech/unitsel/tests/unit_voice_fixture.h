// Small unit voices for the tests: written with the index writer into a scratch
// directory, opened on the engine's unit index record and loaded for a language and voice
// actor, released again at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "platform/test_support.h"
#include "unit_voice.h"
#include "unit_voice_writer.h"

namespace nven::unitsel::testvoice {

// A record whose phones and boundaries are those given, the rest plain.
inline UnitRecord Record(char before = '#', char after = '#', int bnd_left = 0) {
    UnitRecord r{};
    r.left_len = r.right_len = 380;
    r.phone_before = static_cast<uint8_t>(before), r.phone_after = static_cast<uint8_t>(after);
    r.phone_two_before = r.phone_two_after = '#';
    r.bnd_left = static_cast<int8_t>(bnd_left);
    return r;
}

inline WrittenUnit Unit(char left, char right, const UnitRecord& r = Record()) {
    WrittenUnit u;
    u.left = static_cast<uint8_t>(left), u.right = static_cast<uint8_t>(right), u.record = r;
    return u;
}

class VoiceFixture : public ::testing::Test {
protected:
    void TearDown() override {
        Unload_tts_table();
        nVen_TTS_fclose(&g_iorec_IDX);
        g_nTTS_Language = 0;
        g_nTTS_VoiceActor = 0;
    }
    // Writes bytes as the index file and opens the record on it.
    void Open(const testsupport::Bytes& bytes) {
        nVen_TTS_fclose(&g_iorec_IDX);
        const std::string path = dir_.Path("voice_pud.dat." + std::to_string(files_++));
        ASSERT_TRUE(testsupport::WriteFile(path, bytes));
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_IDX, path.c_str(), "rb"), 1);
    }
    static testsupport::Bytes Bytes(const UnitVoiceSpec& spec) {
        std::string error;
        testsupport::Bytes b = UnitIndexBytes(spec, &error);
        EXPECT_EQ(error, "");
        return b;
    }
    // Writes, opens and loads the voice for its language and actor; Load_tts_table's result.
    int Load(const UnitVoiceSpec& spec) {
        Open(Bytes(spec));
        g_nTTS_Language = spec.language;
        g_nTTS_VoiceActor = spec.actor;
        return Load_tts_table();
    }

private:
    testsupport::ScratchDir dir_;
    int files_ = 0;
};

}  // namespace nven::unitsel::testvoice
