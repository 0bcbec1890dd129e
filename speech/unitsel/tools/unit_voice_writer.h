// Writes unit-voice index files in the layout of unit_voice_format.h, for the tests, the
// fuzz seeds and the unit-voice builder: the units are given in unit-number order with
// their diphone's two phone codes, and the writer groups them into classes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unit_voice_format.h"

namespace nven::unitsel {

struct WrittenUnit {
    uint8_t left = '#', right = '#';  // engine phone codes of the diphone
    UnitRecord record{};
};

struct UnitVoiceSpec {
    int language = 0;                  // engine language code 0..10
    int actor = 0;                     // voice actor: picks the size of the distance table
    std::vector<WrittenUnit> units;    // unit numbers 0..T-1 in this order
    UnitRecord missing{}, pause{};     // the two pseudo-units
    std::vector<uint8_t> cep;          // 8,128 bytes (zeros when empty)
    std::vector<uint8_t> pit;          // 8,128 or 32,640 bytes (|a - b| when empty)
};

// The file's bytes; empty with a message in *error when a unit's phones are not the
// language's or a table has the wrong size.
std::vector<uint8_t> UnitIndexBytes(const UnitVoiceSpec& spec, std::string* error);

// Parses the builder's text description ("voice LANG ACTOR", then "unit L R" lines with
// the 24 record fields, "missing"/"pause" lines with the fields, "cep"/"pit" lines with
// their bytes); empty error on success.
std::string ParseUnitVoice(const std::string& text, UnitVoiceSpec* spec);

}  // namespace nven::unitsel
