// The test-side compound-document writer (see cfb_writer.h); it shares the byte layout
// of compound_format.h with the reader.
#include "cfb_writer.h"

#include "compound/compound_format.h"

#include <cstring>

namespace cfbwrite {

namespace {

// Little-endian, like Put32 below; bits above the low 16 are dropped.
void Put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF; }

// Sectors and their FAT entries grow in step: fat[s] describes sectors[s], and a sector's number
// is its index. Add keeps the two the same length.
struct Layout {
    std::vector<std::vector<uint8_t>> sectors;
    std::vector<uint32_t> fat;

    // Takes at most one sector of bytes; a shorter piece leaves zeros behind it, and null gives a
    // zero sector to be filled in later.
    uint32_t Add(const uint8_t* bytes, size_t n, uint32_t mark) {
        sectors.emplace_back(cfb::kSectorSize, 0);
        if (bytes) memcpy(sectors.back().data(), bytes, n);
        fat.push_back(mark);
        return static_cast<uint32_t>(sectors.size() - 1);
    }
    // A chain over the bytes; the first sector, or end of chain for no bytes.
    uint32_t Chain(const std::vector<uint8_t>& bytes, bool scatter) {
        if (bytes.empty()) return cfb::kEndOfChain;
        uint32_t first = cfb::kEndOfChain, prev = cfb::kEndOfChain;
        for (size_t off = 0, k = 0; off < bytes.size(); off += cfb::kSectorSize, ++k) {
            // Foreign sectors take numbers too, so five data sectors starting at 0 land in 0, 1,
            // 3, 4 and 6, with 2 and 5 marked free. Only the FAT links lead across the gaps.
            if (scatter && k > 0 && k % 2 == 0) Add(nullptr, 0, cfb::kFreeSector);
            uint32_t s = Add(bytes.data() + off, std::min<size_t>(cfb::kSectorSize, bytes.size() - off),
                             cfb::kEndOfChain);
            if (prev == cfb::kEndOfChain) first = s;
            else fat[prev] = s;
            prev = s;
        }
        return first;
    }
};

}  // namespace

std::vector<Entry> Chain(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& streams) {
    std::vector<Entry> entries(1);
    entries[0].name = "Root Entry";
    entries[0].type = 5;
    for (size_t i = 0; i < streams.size(); ++i) {
        Entry e;
        e.name = streams[i].first;
        e.data = streams[i].second;
        // Stream i becomes entry i + 1, so its right sibling is entry i + 2. The last one keeps
        // kNone, which ends the chain.
        if (i + 1 < streams.size()) e.right = static_cast<uint32_t>(i + 2);
        entries.push_back(e);
    }
    if (!streams.empty()) entries[0].child = 1;
    return entries;
}

// The order matters: streams and the mini stream are placed first because the directory records
// their start sectors, and the FAT is written out once every sector has its number.
std::vector<uint8_t> Build(const std::vector<Entry>& entries, const Options& o) {
    Layout L;
    // Mini stream: streams below the cutoff, each rounded up to 64 bytes.
    std::vector<uint8_t> mini;
    std::vector<uint32_t> mini_fat;
    // Storages and empty streams keep this end-of-chain start.
    std::vector<uint32_t> start(entries.size(), cfb::kEndOfChain);
    for (size_t i = 1; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.type != 2 || e.data.empty() || e.data.size() >= o.mini_cutoff) continue;
        uint32_t first = static_cast<uint32_t>(mini.size() / cfb::kMiniSectorSize);
        // A 100-byte stream takes two mini sectors; if it comes first, its mini FAT entries are 1
        // and end of chain, and the next stream starts at mini sector 2.
        size_t count = (e.data.size() + 63) / 64;
        for (size_t k = 0; k < count; ++k)
            mini_fat.push_back(k + 1 < count ? first + static_cast<uint32_t>(k) + 1 : cfb::kEndOfChain);
        mini.insert(mini.end(), e.data.begin(), e.data.end());
        // Padding to whole mini sectors keeps the division that finds the next first exact.
        mini.resize((first + count) * 64, 0);
        start[i] = first;
    }
    for (size_t i = 1; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.type == 2 && e.data.size() >= o.mini_cutoff) start[i] = L.Chain(e.data, o.scatter);
    }
    // The root entry owns the mini stream: its start is set here and its size below is the padded
    // length. Any data given in entry 0 is ignored.
    start[0] = L.Chain(mini, false);
    std::vector<uint8_t> mini_fat_bytes(mini_fat.size() * 4);
    for (size_t i = 0; i < mini_fat.size(); ++i) Put32(&mini_fat_bytes[4 * i], mini_fat[i]);
    // Filling with 0xFF makes the unused entries read as free.
    if (!mini_fat_bytes.empty()) mini_fat_bytes.resize((mini_fat_bytes.size() + 511) / 512 * 512, 0xFF);
    uint32_t first_mini_fat = L.Chain(mini_fat_bytes, false);

    // Four entries fill a sector, so five entries give eight slots. The spare slots stay zero
    // apart from their three links.
    std::vector<uint8_t> dir(((entries.size() + 3) / 4) * 4 * cfb::kEntrySize, 0);
    for (size_t i = 0; i < dir.size() / cfb::kEntrySize; ++i) {
        uint8_t* p = &dir[i * cfb::kEntrySize];
        Put32(p + cfb::kOffLeft, cfbwrite::kNone);
        Put32(p + cfb::kOffRight, cfbwrite::kNone);
        Put32(p + cfb::kOffChild, cfbwrite::kNone);
        if (i >= entries.size()) continue;
        const Entry& e = entries[i];
        // At most 31 characters are kept, leaving room for the terminating zero, which the length
        // counts: "Root Entry" gives 22. A name_length of 0 or more is stored as given, even if it
        // disagrees with the name.
        for (size_t k = 0; k < e.name.size() && k < 31; ++k) Put16(p + 2 * k, static_cast<uint8_t>(e.name[k]));
        Put16(p + cfb::kOffNameLength, e.name_length >= 0 ? e.name_length
                                                          : static_cast<uint32_t>((std::min<size_t>(e.name.size(), 31) + 1) * 2));
        p[cfb::kOffType] = e.type;
        p[cfb::kOffColour] = 1;
        Put32(p + cfb::kOffLeft, e.left);
        Put32(p + cfb::kOffRight, e.right);
        Put32(p + cfb::kOffChild, e.child);
        Put32(p + cfb::kOffStart, e.type == 1 ? 0 : start[i]);
        uint32_t size = i == 0 ? static_cast<uint32_t>(mini.size()) : static_cast<uint32_t>(e.data.size());
        Put32(p + cfb::kOffSize, e.type == 1 ? 0 : size);
    }
    uint32_t first_dir = L.Chain(dir, false);
    // Done before the FAT is serialised, so the loop reaches the file. A single directory sector
    // ends up pointing to itself.
    if (o.directory_loop) {
        uint32_t s = first_dir;
        while (L.fat[s] != cfb::kEndOfChain) s = L.fat[s];
        L.fat[s] = first_dir;
    }

    // FAT sectors (and the DIFAT sector) are counted in the FAT they make up.
    uint32_t extra = o.difat_in_sector ? 1 : 0;
    // One FAT sector describes 128 sectors. With 127 others and no DIFAT sector, one is enough
    // (127 + 1 = 128); with 128, two are needed.
    uint32_t fat_count = 1;
    while ((L.sectors.size() + fat_count + extra) > fat_count * 128u) ++fat_count;
    std::vector<uint32_t> fat_sectors;
    // Added blank first, because their own marks must be in L.fat before it is copied into them.
    for (uint32_t i = 0; i < fat_count; ++i) fat_sectors.push_back(L.Add(nullptr, 0, cfb::kFatSector));
    uint32_t difat_sector = cfb::kEndOfChain;
    if (o.difat_in_sector) difat_sector = L.Add(nullptr, 0, 0xFFFFFFFCu);
    std::vector<uint8_t> fat_bytes(fat_count * 512, 0xFF);
    for (size_t i = 0; i < L.fat.size(); ++i) Put32(&fat_bytes[4 * i], L.fat[i]);
    for (uint32_t i = 0; i < fat_count; ++i)
        memcpy(L.sectors[fat_sectors[i]].data(), &fat_bytes[i * 512], 512);

    std::vector<uint8_t> out(512, 0);
    memcpy(out.data(), cfb::kSignature, 8);
    Put16(&out[cfb::kOffMinor], 62);
    Put16(&out[cfb::kOffMajor], 3);
    Put16(&out[cfb::kOffByteOrder], 0xFFFE);
    // Sizes are stored as powers of two: 9 for 512-byte sectors, 6 for 64-byte mini sectors.
    Put16(&out[cfb::kOffSectorShift], 9);
    Put16(&out[cfb::kOffMiniShift], 6);
    Put32(&out[cfb::kOffFatSectors], fat_count);
    Put32(&out[cfb::kOffFirstDir], first_dir);
    Put32(&out[cfb::kOffMiniCutoff], o.mini_cutoff);
    Put32(&out[cfb::kOffFirstMiniFat], first_mini_fat);
    Put32(&out[cfb::kOffMiniFatSectors], static_cast<uint32_t>(mini_fat_bytes.size() / 512));
    Put32(&out[cfb::kOffFirstDifat], difat_sector);
    Put32(&out[cfb::kOffDifatSectors], o.difat_in_sector ? 1 : 0);
    for (int i = 0; i < cfb::kHeaderDifatEntries; ++i)
        Put32(&out[cfb::kOffDifat + 4 * i], !o.difat_in_sector && i < static_cast<int>(fat_count) ? fat_sectors[i] : cfb::kFreeSector);
    // The header slots are then all free, so a reader finds the FAT only through this sector. Its
    // last slot, 127, holds the next DIFAT sector's number, here end of chain.
    if (o.difat_in_sector) {
        std::vector<uint8_t>& d = L.sectors[difat_sector];
        memset(d.data(), 0xFF, 512);
        for (uint32_t i = 0; i < fat_count; ++i) Put32(&d[4 * i], fat_sectors[i]);
        Put32(&d[4 * 127], cfb::kEndOfChain);
    }
    // Sector s therefore begins at byte 512 * (s + 1), after the header.
    for (const auto& s : L.sectors) out.insert(out.end(), s.begin(), s.end());
    return out;
}

}  // namespace cfbwrite
