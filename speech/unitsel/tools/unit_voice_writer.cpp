// The unit-voice index writer: classes from the units' phone pairs, the class tables,
// the pair tables and the unit records, little-endian as the loader reads them.
#include "unit_voice_writer.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "phone_tables.h"

namespace nven::unitsel {
namespace {

// Appends the value low byte first whatever the host's byte order. The unsigned copy makes the
// shifts plain for negative values: -1, the start of an empty class, becomes four bytes of 255.
void Put32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

// Places each field by hand, so the file layout doesn't depend on how the compiler lays out
// UnitRecord. All 24 bytes are set; the order must stay the one the loader reads. A left_len of
// 4410 (0x113A) is written as 0x3A, 0x11.
void PutRecord(std::vector<uint8_t>& out, const UnitRecord& r) {
    uint8_t b[kUnitRecordBytes];
    b[0] = static_cast<uint8_t>(r.left_len), b[1] = static_cast<uint8_t>(static_cast<uint16_t>(r.left_len) >> 8);
    b[2] = static_cast<uint8_t>(r.right_len), b[3] = static_cast<uint8_t>(static_cast<uint16_t>(r.right_len) >> 8);
    b[4] = r.start_period, b[5] = r.end_period;
    std::memcpy(b + 6, r.ctx_pitch, 4);
    std::memcpy(b + 10, r.mid_pitch, 4);
    b[14] = static_cast<uint8_t>(r.bnd_before), b[15] = static_cast<uint8_t>(r.bnd_left);
    b[16] = static_cast<uint8_t>(r.bnd_right);
    b[17] = r.phone_before, b[18] = r.phone_after, b[19] = r.start_class, b[20] = r.end_class;
    b[21] = r.phone_two_before, b[22] = r.phone_two_after, b[23] = r.text_type;
    out.insert(out.end(), b, b + kUnitRecordBytes);
}

// A pitch table for voices that bring none: the cost of a pair is the difference of its two
// values, 30 for 60 and 90. Only pairs with a < b have an entry, so 128 values need 8128 bytes and
// 256 need 32640.
std::vector<uint8_t> DefaultPitch(int values) {
    std::vector<uint8_t> t(static_cast<size_t>(values * (values - 1) / 2));
    for (int b = 1; b < values; ++b)
        for (int a = 0; a < b; ++a) t[static_cast<size_t>(PairIndex(a, b))] = static_cast<uint8_t>(b - a > 255 ? 255 : b - a);
    return t;
}

// The 24 record fields in file order from a line's numbers.
bool RecordFrom(std::istringstream& in, UnitRecord* r) {
    // A line carries 22 numbers, 21 read here and the text type last. They fill 24 bytes because
    // the two lengths take two each.
    long v[21];
    for (long& x : v)
        if (!(in >> x)) return false;
    r->left_len = static_cast<int16_t>(v[0]), r->right_len = static_cast<int16_t>(v[1]);
    r->start_period = static_cast<uint8_t>(v[2]), r->end_period = static_cast<uint8_t>(v[3]);
    // Numbers 4 to 7 are the context pitches and 8 to 11 the middle ones.
    for (int k = 0; k < 4; ++k) r->ctx_pitch[k] = static_cast<uint8_t>(v[4 + k]), r->mid_pitch[k] = static_cast<uint8_t>(v[8 + k]);
    r->bnd_before = static_cast<int8_t>(v[12]), r->bnd_left = static_cast<int8_t>(v[13]);
    r->bnd_right = static_cast<int8_t>(v[14]);
    r->phone_before = static_cast<uint8_t>(v[15]), r->phone_after = static_cast<uint8_t>(v[16]);
    r->start_class = static_cast<uint8_t>(v[17]), r->end_class = static_cast<uint8_t>(v[18]);
    r->phone_two_before = static_cast<uint8_t>(v[19]), r->phone_two_after = static_cast<uint8_t>(v[20]);
    long z = 0;
    // The other fields are already stored by now, so a caller must drop the record when this
    // returns false.
    if (!(in >> z)) return false;
    r->text_type = static_cast<uint8_t>(z);
    return true;
}

}  // namespace

// Sorts the units into classes by phone pair first, then writes the tables in the order of the
// file. A failure returns no bytes and sets the error; success leaves the error as it was.
std::vector<uint8_t> UnitIndexBytes(const UnitVoiceSpec& spec, std::string* error) {
    const PhoneTables* tab = TablesOf(spec.language);
    if (!tab) {
        *error = "no unit voice for language " + std::to_string(spec.language);
        return {};
    }
    const int n = tab->count, classes = n * n;
    // The actor alone decides the size of the pitch table, and the loader makes the same choice,
    // so both must change together.
    const size_t pit_size = spec.actor < kFirstLargePitchActor ? kPairTableSmall : kPairTableLarge;
    // Without a given table all spectral pairs cost 0.
    const std::vector<uint8_t> cep = spec.cep.empty() ? std::vector<uint8_t>(kPairTableSmall) : spec.cep;
    const std::vector<uint8_t> pit = spec.pit.empty() ? DefaultPitch(pit_size == kPairTableSmall ? 128 : 256) : spec.pit;
    // A table of another size would shift everything written after it.
    if (cep.size() != kPairTableSmall || pit.size() != pit_size) {
        *error = "a pair table has the wrong size";
        return {};
    }
    std::vector<std::vector<int32_t>> members(static_cast<size_t>(classes));
    for (size_t u = 0; u < spec.units.size(); ++u) {
        const uint8_t l = tab->Index(spec.units[u].left), r = tab->Index(spec.units[u].right);
        if (l == kUnknownPhone || r == kUnknownPhone) {
            *error = "unit " + std::to_string(u) + ": a phone the language does not have";
            return {};
        }
        // With 40 phones the pair 1, 2 is class 42. Units enter in rising order, so each class
        // lists them that way.
        members[static_cast<size_t>(l * n + r)].push_back(static_cast<int32_t>(u));
    }
    std::vector<uint8_t> out;
    Put32(out, static_cast<int32_t>(spec.units.size()));
    // Classes without units keep -1 as their start.
    std::vector<int32_t> start(static_cast<size_t>(classes), -1);
    int32_t pos = 0;
    for (int c = 0; c < classes; ++c) {
        // The start is taken before the class's units advance the position. If class 42 holds
        // units 0 and 15 and class 43 holds unit 6, the list reads 0, 15, 6 and the starts are 0
        // and 2.
        if (!members[static_cast<size_t>(c)].empty()) start[static_cast<size_t>(c)] = pos;
        for (int32_t u : members[static_cast<size_t>(c)]) Put32(out, u), ++pos;
    }
    for (int c = 0; c < classes; ++c) Put32(out, start[static_cast<size_t>(c)]);
    for (int c = 0; c < classes; ++c) Put32(out, static_cast<int32_t>(members[static_cast<size_t>(c)].size()));
    out.insert(out.end(), cep.begin(), cep.end());
    out.insert(out.end(), pit.begin(), pit.end());
    // Records stay in the order of the spec, not of the classes, because the class lists refer to
    // them by unit number.
    for (const WrittenUnit& u : spec.units) PutRecord(out, u.record);
    // These two follow the units in this order, since the unit count and the unit count + 1 serve
    // as their unit numbers.
    PutRecord(out, spec.missing);
    PutRecord(out, spec.pause);
    return out;
}

// Reads one keyword per line into a fresh spec and returns an empty text on success, otherwise a
// message with the line number. After a failure the spec holds what was read up to there.
std::string ParseUnitVoice(const std::string& text, UnitVoiceSpec* spec) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    *spec = UnitVoiceSpec{};
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so messages give the line's true place in the
        // text.
        ++number;
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (key == "voice") {
            if (!(in >> spec->language >> spec->actor)) return where + "voice LANGUAGE ACTOR";
        } else if (key == "unit") {
            std::string l, r;
            WrittenUnit u;
            if (!(in >> l >> r) || l.size() != 1 || r.size() != 1 || !RecordFrom(in, &u.record))
                return where + "unit L R and 22 record fields";
            u.left = static_cast<uint8_t>(l[0]), u.right = static_cast<uint8_t>(r[0]);
            spec->units.push_back(u);
        } else if (key == "missing" || key == "pause") {
            if (!RecordFrom(in, key == "missing" ? &spec->missing : &spec->pause)) return where + "22 record fields";
        } else if (key == "cep" || key == "pit") {
            // Values are appended, so a table may be spread over several lines of the same key;
            // its total size is checked in UnitIndexBytes.
            std::vector<uint8_t>& t = key == "cep" ? spec->cep : spec->pit;
            long v = 0;
            while (in >> v) {
                // Tested while still a long, since 256 would turn into 0 as a byte.
                if (v < 0 || v > 255) return where + "a table byte outside 0..255";
                t.push_back(static_cast<uint8_t>(v));
            }
        } else {
            return where + "unknown line " + key;
        }
    }
    return {};
}

}  // namespace nven::unitsel
