// The compound-document reader: streams in the FAT and in the mini stream read back as
// written, extents, seeks and skips across extent boundaries, the end of a stream, DIFAT
// sectors, sibling chains at the depth limit, refused headers and directories, the
// PowerPoint dual storage, the image library's storage stream, and documents made by
// LibreOffice compared stream by stream with Python's olefile.
#include "cfb_writer.h"
#include "compound/compound_storage.h"
#include "engine_host.h"

#include <klimage/kl_image.h>
#include <klimage/kl_jpeg.h>
#include <klimage/kl_stream.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Multiplying by 31 alone repeats every 256 bytes, which would make all 512-byte sectors
// identical. Adding i / 512 shifts each sector by one, so neighbouring sectors read in the wrong
// order show up. With seed 1, byte 0 is 1 and byte 512 is 2.
std::vector<uint8_t> Bytes(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed + i / 512);
    return v;
}

// Runs the engine host around each test and owns what the tests load. The storages take their
// memory from the engine heap, so TearDown destroys them before the host shuts down; the byte
// blocks outlive them as plain members.
class Compound : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(host::Start(32), kKlAccepted); }
    void TearDown() override {
        delete_.clear();
        host::Shutdown();
    }
    // Loads bytes as a memory storage; the error code, the storage in *out (kept alive
    // until the test ends).
    int Load(const std::vector<uint8_t>& bytes, CompoundStorage** out = nullptr) {
        keep_.push_back(bytes);
        auto s = std::make_unique<CompoundStorage>();
        // The storage keeps this pointer instead of copying. Later growth of keep_ moves the inner
        // vectors but leaves their buffers in place, so storages loaded earlier in the test stay
        // valid.
        s->SetMemory(keep_.back().data(), static_cast<uint32_t>(keep_.back().size()));
        int e = s->OpenMemory();
        if (out) *out = s.get();
        delete_.push_back(std::move(s));
        return e;
    }
    // Rewinds first, so the result does not depend on earlier reads, and cuts the buffer to the
    // count read, so a short read fails the comparison by length. The stream must not be null.
    std::vector<uint8_t> ReadAll(CompoundStream* s) {
        std::vector<uint8_t> out(s->Size());
        s->Seek(0);
        int got = s->Read(out.data(), static_cast<int>(out.size()));
        out.resize(got);
        return out;
    }
    std::vector<std::vector<uint8_t>> keep_;
    std::vector<std::unique_ptr<CompoundStorage>> delete_;
};

TEST_F(Compound, StreamsReadBackAcrossExtents) {
    // The sizes surround the mini stream cutoff of 4096: 4095 bytes go to the mini stream, while
    // 4096 stay in FAT sectors. Tiny needs two 64-byte mini sectors, 64 + 6 bytes.
    std::vector<uint8_t> big = Bytes(5000, 1), small = Bytes(4095, 2), edge = Bytes(4096, 3), tiny = Bytes(70, 4);
    cfbwrite::Options o;
    o.scatter = true;
    CompoundStorage* st;
    ASSERT_EQ(Load(cfbwrite::Build(cfbwrite::Chain({{"Big", big}, {"Small", small}, {"Edge", edge}, {"Tiny", tiny}}), o), &st), 0);
    struct Want { const char* name; const std::vector<uint8_t>* data; bool mini; };
    const Want wants[] = {{"Big", &big, false}, {"Small", &small, true}, {"Edge", &edge, false}, {"Tiny", &tiny, true}};
    for (const Want& w : wants) {
        CompoundStream* s = st->FindStream(w.name);
        ASSERT_NE(s, nullptr) << w.name;
        EXPECT_EQ(ReadAll(s), *w.data) << w.name;
        // FAT streams lie in 512-byte sectors (offset a multiple of 512), mini streams not.
        EXPECT_EQ(s->Extent(0).offset % 512 == 0 && !w.mini, !w.mini) << w.name;
    }
    // Scattered sectors: sectors 1-2, 4-5, 7-8, ... of Big form separate extents.
    CompoundStream* b = st->FindStream("Big");
    EXPECT_GE(b->ExtentCount(), 3);
    uint32_t boundary = b->Extent(0).length;
    b->Seek(boundary - 2);
    uint32_t v = 0;
    b->ReadUInt32(&v);   // two bytes from each side of the boundary
    // The bytes promote to int, so the top one is widened to unsigned before the shift by 24; a
    // value of 128 or more would not fit a signed int.
    EXPECT_EQ(v, static_cast<uint32_t>(big[boundary - 2] | big[boundary - 1] << 8 | big[boundary] << 16 |
                                       static_cast<uint32_t>(big[boundary + 1]) << 24));
    EXPECT_EQ(b->Tell(), boundary + 2);
    // Going back 4 from boundary + 2 has to return to the previous extent, and the 16-bit read
    // then takes the last two bytes of that extent.
    b->Skip(-4);
    EXPECT_EQ(b->Tell(), boundary - 2);
    uint16_t h = 0;
    b->ReadUInt16(&h);
    EXPECT_EQ(h, big[boundary - 2] | big[boundary - 1] << 8);
    uint32_t pair[2];
    b->Seek(0);
    b->ReadPair(pair);
    // ReadPair puts the first four bytes of the stream in element 1, not element 0. Here they are
    // 1, 32, 63 and 94, which gives 0x5E3F2001.
    EXPECT_EQ(pair[1], static_cast<uint32_t>(big[0] | big[1] << 8 | big[2] << 16 | big[3] << 24));
    // Past the end: at the end, Tell is the size, a read gives 0 and error 4.
    b->Seek(99999);
    EXPECT_TRUE(b->AtEnd());
    EXPECT_EQ(b->Tell(), 5000u);
    st->GetError();
    uint8_t byte = 0;
    EXPECT_EQ(b->Read(&byte, 1), 0);
    EXPECT_EQ(st->GetError(), kCompoundReadFailed);
    EXPECT_EQ(st->FindStream("Missing"), nullptr);
    EXPECT_EQ(st->GetError(), kCompoundNoStream);
}

// 6000 bytes fill 11 sectors and 368 bytes of a twelfth. Adjacent sectors merge into one extent,
// and its length ends at the stream size, not at the 6144 bytes of whole sectors.
TEST_F(Compound, ContiguousSectorsMakeOneExtent) {
    CompoundStorage* st;
    ASSERT_EQ(Load(cfbwrite::Build(cfbwrite::Chain({{"A", Bytes(6000, 5)}})), &st), 0);
    CompoundStream* s = st->FindStream("A");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ExtentCount(), 1);
    EXPECT_EQ(s->Extent(0).length, 6000u);
}

TEST_F(Compound, FatNumbersInADifatSector) {
    cfbwrite::Options o;
    o.difat_in_sector = true;
    CompoundStorage* st;
    // 70000 bytes take 137 sectors, and a FAT sector describes 128, so the FAT needs at least two
    // sectors and the reader must follow more than one number from the DIFAT sector.
    std::vector<uint8_t> data = Bytes(70000, 6);   // more than one FAT sector
    ASSERT_EQ(Load(cfbwrite::Build(cfbwrite::Chain({{"Data", data}, {"Note", Bytes(10, 7)}}), o), &st), 0);
    EXPECT_GT(st->Header().fat_sectors, 1u);
    EXPECT_EQ(ReadAll(st->FindStream("Data")), data);
    EXPECT_EQ(ReadAll(st->FindStream("Note")), Bytes(10, 7));
}

TEST_F(Compound, SiblingChainsUpToTheDepthLimit) {
    // Counting the root as one step, 49 siblings make 50 nested steps, exactly kMaxWalkDepth. One
    // more sibling goes past it, and the whole load is refused rather than the chain cut short.
    for (int n : {49, 50}) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
        for (int i = 0; i < n; ++i) streams.push_back({"S" + std::to_string(i), Bytes(8, i)});
        CompoundStorage* st;
        int e = Load(cfbwrite::Build(cfbwrite::Chain(streams)), &st);
        EXPECT_EQ(e, n == 49 ? kCompoundOk : kCompoundNotCfb) << n;
        if (e == kCompoundOk) {
            // S48 is the last of the 49 streams. Its seed is its index, so a mix-up with another
            // entry would change the bytes.
            EXPECT_EQ(ReadAll(st->FindStream("S48")), Bytes(8, 48));
        }
    }
    // Left siblings are moved into the right-sibling chain and keep their level.
    std::vector<cfbwrite::Entry> es = cfbwrite::Chain({{"Mid", Bytes(9, 1)}});
    cfbwrite::Entry left{"Left", 2, Bytes(9, 2)}, right{"Right", 2, Bytes(9, 3)};
    es.push_back(left);
    es.push_back(right);
    // Links are positions in the entry list: 0 is the root, 1 Mid, 2 Left and 3 Right.
    es[1].left = 2;
    es[1].right = 3;
    CompoundStorage* st;
    ASSERT_EQ(Load(cfbwrite::Build(es), &st), 0);
    EXPECT_EQ(st->Entry(2)->level, 1);
    EXPECT_EQ(st->Entry(2)->left, cfbwrite::kNone);
    EXPECT_EQ(ReadAll(st->FindStream("Left")), Bytes(9, 2));
}

TEST_F(Compound, RefusedHeadersAndDirectories) {
    // Builds a new list on each call, so that every case below damages one thing and nothing
    // carries over from the case before.
    auto good = [] { return cfbwrite::Chain({{"A", Bytes(100, 1)}, {"B", Bytes(5000, 2)}}); };
    struct Case { const char* what; std::vector<uint8_t> bytes; int error; };
    std::vector<Case> cases;
    std::vector<uint8_t> b = cfbwrite::Build(good());
    b[0] = 0;
    cases.push_back({"signature", b, kCompoundNotCfb});
    b = cfbwrite::Build(good());
    // Offset 44 is the low byte of the little-endian FAT sector count.
    b[44] = 5;   // five FAT sectors, one in the DIFAT
    cases.push_back({"fat count", b, kCompoundNotOpened});
    // A hundred zero bytes also lack the signature, yet the expected code is kCompoundNotOpened:
    // the length of the header is judged before its content.
    cases.push_back({"short header", std::vector<uint8_t>(100, 0), kCompoundNotOpened});
    auto named = [&](int length) {
        std::vector<cfbwrite::Entry> e = good();
        e[1].name_length = length;
        return cfbwrite::Build(e);
    };
    // The pair pins kMaxNameBytes from both sides: 63 is the last length accepted and 64 the first
    // refused.
    cases.push_back({"name length 64", named(64), kCompoundNotCfb});
    cases.push_back({"name length 63", named(63), kCompoundOk});
    cfbwrite::Options loop;
    loop.directory_loop = true;
    cases.push_back({"directory chain loop", cfbwrite::Build(good(), loop), kCompoundNotCfb});
    std::vector<cfbwrite::Entry> cyc = good();
    // Entry 2 leads back to entry 1, so a walk that followed links without a bound would never
    // end.
    cyc[2].right = 1;   // B points back at A
    cases.push_back({"sibling loop", cfbwrite::Build(cyc), kCompoundNotCfb});
    std::vector<cfbwrite::Entry> wild = good();
    // B is a stream, not a storage, but its child link is followed and range-checked all the same.
    wild[2].child = 9999;
    cases.push_back({"entry id out of range", cfbwrite::Build(wild), kCompoundNotCfb});
    std::vector<cfbwrite::Entry> noroot = good();
    // Only the name changes and the type stays as it was, so a root entry is not accepted on its
    // type alone.
    noroot[0].name = "Other";
    cases.push_back({"no root", cfbwrite::Build(noroot), kCompoundNotCfb});
    b = cfbwrite::Build(good());
    // Little-endian, the four bytes give 0x7FFFFFFF, or 2147483647 sectors. The load has to stop
    // at the broken chain instead of trusting the count.
    b[72] = 0xFF; b[73] = 0xFF; b[74] = 0xFF; b[75] = 0x7F;   // absurd DIFAT sector count
    cases.push_back({"difat count", b, kCompoundNotCfb});
    b = cfbwrite::Build(good());
    // The header still names the removed sector, so reading the FAT fails; that counts as an
    // unreadable sector, not as a bad format.
    b.erase(b.end() - 512, b.end());   // the FAT sector (last) is missing
    cases.push_back({"truncated", b, kCompoundNotOpened});
    for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), c.error) << c.what;
}

TEST_F(Compound, StreamsInsideSubStoragesAreNotOpened) {
    std::vector<cfbwrite::Entry> es = cfbwrite::Chain({{"Top", Bytes(20, 1)}});
    cfbwrite::Entry storage{"Sub", 1, {}}, inner{"Inner", 2, Bytes(20, 2)};
    // Sub sits beside Top at level 1 and Inner hangs below it at level 2. Inner is still in the
    // directory with its level set, but no stream is made for it.
    storage.child = 3;
    es.push_back(storage);
    es.push_back(inner);
    es[1].right = 2;
    CompoundStorage* st;
    ASSERT_EQ(Load(cfbwrite::Build(es), &st), 0);
    EXPECT_EQ(st->Entry(3)->level, 2);
    EXPECT_EQ(st->FindStream("Inner"), nullptr);
    EXPECT_NE(st->FindStream("Top"), nullptr);
}

TEST_F(Compound, WritesNeverTouchTheCallersBlock) {
    std::vector<uint8_t> original = cfbwrite::Build(cfbwrite::Chain({{"A", Bytes(600, 1)}}));
    std::vector<uint8_t> copy = original;
    CompoundStorage st;
    st.SetMemory(copy.data(), static_cast<uint32_t>(copy.size()));
    ASSERT_EQ(st.OpenMemory(), 0);
    // Four of the eight bytes replace the end of the block and four lie beyond it, so one write
    // exercises both the private copy and its growth.
    st.SeekRaw(copy.size() - 4);
    const uint8_t more[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(st.WriteRaw(more, 8), 8);   // grows past the end of the block
    EXPECT_EQ(copy, original);
    // The write left the position after the new bytes. The size of copy still gives the right
    // offset because only the storage's own block grew.
    st.SeekRaw(copy.size() - 4);
    uint8_t back[8];
    EXPECT_EQ(st.ReadRaw(back, 8), 8);
    EXPECT_EQ(memcmp(back, more, 8), 0);
    // A stream over a new memory storage appends where it writes.
    CompoundStream fresh(1024);
    fresh.Storage()->SeekRaw(512);
    EXPECT_EQ(fresh.Write(more, 8), 8);
    EXPECT_EQ(fresh.ExtentCount(), 1);
    // Positions in a stream count from its first extent, so 0 here means raw offset 512, where the
    // write began.
    fresh.Seek(0);
    uint8_t again[8];
    EXPECT_EQ(fresh.Read(again, 8), 8);
    EXPECT_EQ(memcmp(again, more, 8), 0);
}

std::string TempDir() {
    char tmpl[] = "/tmp/compound-XXXXXX";
    // mkdtemp fills in the X characters in place, so it needs a writable array; the returned
    // string copies the result before that array goes away.
    return mkdtemp(tmpl);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the data is written out before
    // the caller opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Compound, PowerPointDualStorageServesFindStream) {
    std::vector<cfbwrite::Entry> es = cfbwrite::Chain({{"PowerPoint Document", Bytes(300, 1)}});
    cfbwrite::Entry dual{"PP97_DUALSTORAGE", 1, {}}, inner{"PowerPoint Document", 2, Bytes(200, 9)};
    dual.child = 3;
    es.push_back(dual);
    es.push_back(inner);
    es[1].right = 2;
    std::string dir = TempDir();
    // The same bytes are saved under two names. The extension alone decides: as .ppt the 200-byte
    // inner stream is served, as .doc the 300-byte one at the top.
    for (const char* name : {"/deck.ppt", "/deck.doc"}) {
        WriteFile(dir + name, cfbwrite::Build(es));
        CompoundStorage* st = CompoundStorage::Open((dir + name).c_str());
        ASSERT_NE(st, nullptr);
        bool ppt = strstr(name, ".ppt") != nullptr;
        EXPECT_EQ(st->HasDualStorage(), ppt);
        EXPECT_EQ(ReadAll(st->FindStream("PowerPoint Document")), ppt ? Bytes(200, 9) : Bytes(300, 1));
        // Storages from Open are not in delete_, so each must be destroyed here, while the engine
        // heap still exists.
        CompoundStorage::Destroy(st);
    }
    EXPECT_EQ(CompoundStorage::Open((dir + "/none.doc").c_str()), nullptr);
    system(("rm -rf " + dir).c_str());
}

TEST_F(Compound, ImageLibraryReadsAJpegThroughTheStorageStream) {
    KlBitmap* b = KlBitmapCreateEngine(24, 10, 16);
    KlBitmapFill(b, 0x3366AA, 255);
    int size = 0;
    uint8_t* jpeg = KlJpegEncodeToMemory(b, &size);
    ASSERT_NE(jpeg, nullptr);
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    KlHeapFree(jpeg);
    KlBitmapFree(b, false);
    cfbwrite::Options o;
    // Streams below the cutoff go to the mini stream. Lowering it to 64 puts the small picture in
    // FAT sectors, so that the scatter option can split it.
    o.mini_cutoff = 64;
    o.scatter = true;
    CompoundStorage* st;
    ASSERT_EQ(Load(cfbwrite::Build(cfbwrite::Chain({{"Pictures", bytes}}), o), &st), 0);
    CompoundStream* s = st->FindStream("Pictures");
    ASSERT_NE(s, nullptr);
    KlImageInfo info{};
    ASSERT_EQ(KlJpegInfoFromStorage(s, size, 0, &info), 1);
    EXPECT_EQ(info.width, 24);
    EXPECT_EQ(info.height, 10);
    KlStorageInputStream in;
    // Reading the picture's information has moved the stream, so it is rewound before the input
    // stream takes it over.
    s->Seek(0);
    ASSERT_TRUE(in.Init(s, 0, size));
    const uint8_t soi[3] = {0xFF, 0xD8, 0xFF};
    EXPECT_EQ(in.Match(soi, 3), 1);
    // Match compares without consuming, so the decoder below still starts at the first marker.
    EXPECT_EQ(in.Tell(), 0);
    KlImageEffects none;
    KlBitmap* mask = nullptr;
    KlBitmap* decoded = KlJpegDecode(&in, 0, 0, &none, 0, &mask);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->width, 24);
    KlBitmapFree(decoded, false);
}

// Every stream of documents that LibreOffice writes reads back as olefile extracts it.
TEST_F(Compound, LibreOfficeDocumentsMatchOlefile) {
    std::string dir = TempDir();
    WriteFile(dir + "/t.txt", {'H', 'e', 'l', 'l', 'o', '\n', 'c', 'f', 'b', '\n'});
    WriteFile(dir + "/t.csv", {'a', ',', 'b', '\n', '1', ',', '2', '\n'});
    std::string fodp =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:body><office:presentation>"
        "<draw:page draw:name=\"p1\"><draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"10cm\" svg:height=\"2cm\">"
        "<draw:text-box><text:p>Hello</text:p></draw:text-box></draw:frame></draw:page></office:presentation>"
        "</office:body></office:document>";
    WriteFile(dir + "/t.fodp", std::vector<uint8_t>(fodp.begin(), fodp.end()));
    // Home and profile lie in the temporary directory, which keeps the run apart from the user's
    // own settings, and the timeout ends a conversion that hangs.
    std::string office = "cd " + dir + " && HOME=" + dir + " timeout 180 soffice -env:UserInstallation=file://" + dir +
                         "/profile --headless --convert-to ";
    ASSERT_EQ(system((office + "'doc:MS Word 97' t.txt >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(system((office + "xls t.csv >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(system((office + "ppt t.fodp >/dev/null 2>&1").c_str()), 0);
    std::string script = dir + "/dump.py";
    // Stream names can hold control characters, so each is written in hex, both as file name and
    // as manifest line: "A" becomes 41. Paths of more than one part are skipped because the reader
    // opens only top-level streams.
    std::string py =
        "import olefile, sys, os\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "with open(sys.argv[2], 'w') as m:\n"
        "    for e in o.listdir(streams=True, storages=False):\n"
        "        if len(e) != 1: continue\n"
        "        h = e[0].encode('latin-1').hex()\n"
        "        open(os.path.join(sys.argv[3], h), 'wb').write(o.openstream(e).read())\n"
        "        m.write(h + '\\n')\n";
    WriteFile(script, std::vector<uint8_t>(py.begin(), py.end()));
    for (const char* doc : {"t.doc", "t.xls", "t.ppt"}) {
        std::string path = dir + "/" + doc, out = dir + "/" + doc + ".streams";
        ASSERT_EQ(system(("mkdir -p " + out + " && /usr/bin/python3 " + script + " " + path + " " + out +
                          "/manifest " + out).c_str()), 0) << doc;
        CompoundStorage* st = CompoundStorage::Open(path.c_str());
        ASSERT_NE(st, nullptr) << doc;
        std::ifstream manifest(out + "/manifest");
        std::string hex;
        int compared = 0;
        while (std::getline(manifest, hex)) {
            std::string name;
            // Turns each pair of hex digits back into one byte, so 0557 gives the byte 5 and then
            // "W".
            for (size_t i = 0; i + 1 < hex.size(); i += 2) name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            std::vector<uint8_t> want = ReadFile(out + "/" + hex);
            CompoundStream* s = st->FindStream(name.c_str());
            if (want.empty()) {
                EXPECT_EQ(s, nullptr) << doc << " " << name;   // no stream for size 0
                continue;
            }
            ASSERT_NE(s, nullptr) << doc << " " << name;
            EXPECT_EQ(ReadAll(s), want) << doc << " " << name;
            ++compared;
        }
        // Without a minimum, an empty manifest would pass with nothing compared.
        EXPECT_GE(compared, 4) << doc;
        CompoundStorage::Destroy(st);
    }
    system(("rm -rf " + dir).c_str());
}

}  // namespace
