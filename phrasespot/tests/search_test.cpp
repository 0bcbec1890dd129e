// Search networks: the stored forms C10 to C14 read back from files and stepped up to the
// current form, the downward conversions, copies, joining, and networks whose numbers
// point outside their arrays.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "platform/test_support.h"
#include "search/search_net.h"
#include "tools/search_writer.h"

namespace {

using testsupport::ScratchDir;
namespace sw = searchwriter;

// Opens a session for the scope of a test and destroys it at the end of that scope. Object lists
// are freed with this session as an argument, so they have to go before it does. A copy would hold
// the same pointer and destroy it twice.
struct Session {
    zqvSession* s = zqvSessionCreate();
    ~Session() { zqvSessionDestroy(s); }
};

// Lets NetPtr release a network through Net_Free, whether it was laid by the writer, converted,
// cloned or joined. A record handed to RoundTrip must not sit in a NetPtr as well, because the
// writer takes it over.
struct NetDeleter {
    void operator()(SearchNetwork* n) const { Net_Free(n); }
};
using NetPtr = std::unique_ptr<SearchNetwork, NetDeleter>;

// Copies an array into a vector so that EXPECT_EQ compares elements, not addresses. A null array
// gives an empty vector whatever its count says, so a count that disagrees with its array has to
// be caught by comparing the counts themselves.
template <class T>
std::vector<T> Vec(const T* p, uint64_t n) {
    return p == nullptr ? std::vector<T>() : std::vector<T>(p, p + n);
}

// Flattens the descriptors to their raw bytes, so two arrays are equal when every byte matches,
// padding included. With n = 0 the pointer is not touched; otherwise it must point at n
// descriptors.
std::vector<uint8_t> Descs(const SearchDescriptor* d, uint32_t n) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&d[i]);
        out.insert(out.end(), b, b + sizeof *d);
    }
    return out;
}

// Every count and array that both forms carry.
template <class A, class B>
void ExpectSameCommon(const A* a, const B* b) {
    // A fatal assertion leaves just this helper, not its caller. Callers that go on to read the
    // networks need a null check of their own.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->descCount, b->descCount);
    EXPECT_EQ(a->entryCount, b->entryCount);
    EXPECT_EQ(a->finalCount, b->finalCount);
    EXPECT_EQ(a->thresholdCount, b->thresholdCount);
    EXPECT_EQ(a->nameCount, b->nameCount);
    EXPECT_EQ(a->wordCount, b->wordCount);
    EXPECT_EQ(a->outputCount, b->outputCount);
    EXPECT_EQ(a->modelCount, b->modelCount);
    EXPECT_EQ(a->stateCount, b->stateCount);
    EXPECT_EQ(a->bufferedCount, b->bufferedCount);
    EXPECT_EQ(a->arcCount, b->arcCount);
    EXPECT_EQ(a->poolLen, b->poolLen);
    EXPECT_EQ(a->framePeriod, b->framePeriod);
    // Each side is copied by its own count, so networks of different sizes show up as unequal
    // vectors and neither array is read past its end.
    EXPECT_EQ(Vec(a->modelOutputStart, a->modelCount), Vec(b->modelOutputStart, b->modelCount));
    EXPECT_EQ(Vec(a->modelChecksum, a->modelCount), Vec(b->modelChecksum, b->modelCount));
    EXPECT_EQ(Descs(a->descriptors, a->descCount), Descs(b->descriptors, b->descCount));
    EXPECT_EQ(Vec(a->nameOffsets, a->nameCount), Vec(b->nameOffsets, b->nameCount));
    EXPECT_EQ(Vec(a->names, a->poolLen), Vec(b->names, b->poolLen));
    EXPECT_EQ(Vec(a->stateDesc, a->stateCount), Vec(b->stateDesc, b->stateCount));
    EXPECT_EQ(Vec(a->stateSuccCount, a->stateCount), Vec(b->stateSuccCount, b->stateCount));
    EXPECT_EQ(Vec(a->statePredCount, a->stateCount), Vec(b->statePredCount, b->stateCount));
    EXPECT_EQ(Vec(a->arcStart, a->stateCount), Vec(b->arcStart, b->stateCount));
    EXPECT_EQ(Vec(a->arcs, a->arcCount), Vec(b->arcs, b->arcCount));
    EXPECT_EQ(Vec(a->entryStates, a->entryCount), Vec(b->entryStates, b->entryCount));
    EXPECT_EQ(Vec(a->finalStates, a->finalCount), Vec(b->finalStates, b->finalCount));
    EXPECT_EQ(Vec(a->entryThresholds, a->thresholdCount), Vec(b->entryThresholds, b->thresholdCount));
    EXPECT_EQ(a->lmCount, b->lmCount);
    EXPECT_EQ(Vec(a->lmData, a->lmCount), Vec(b->lmData, b->lmCount));
}

// Adds the fields that SearchNetC12 is not compared on: duration weights, flags, floors, extra
// values and the word map. The rest is left to ExpectSameCommon.
void ExpectSameNetwork(const SearchNetwork* a, const SearchNetwork* b) {
    ExpectSameCommon(a, b);
    // ExpectSameCommon has already recorded the failure; this keeps the lines below from reading
    // through a null pointer.
    if (a == nullptr || b == nullptr) return;
    EXPECT_EQ(a->durWeightCount, b->durWeightCount);
    EXPECT_EQ(Vec(a->durWeights, a->durWeightCount), Vec(b->durWeights, b->durWeightCount));
    EXPECT_EQ(a->netFlags, b->netFlags);
    EXPECT_EQ(a->floorCount, b->floorCount);
    EXPECT_EQ(Vec(a->stateFloors, a->floorCount), Vec(b->stateFloors, b->floorCount));
    EXPECT_EQ(a->extraCount, b->extraCount);
    EXPECT_EQ(Vec(a->extra, a->extraCount), Vec(b->extra, b->extraCount));
    EXPECT_EQ(a->wordMapCount, b->wordMapCount);
    EXPECT_EQ(Vec(a->wordMap, a->wordMapCount), Vec(b->wordMap, b->wordMapCount));
}

// The file written from `record` (taken over), read back through the session.
zqvObjList* RoundTrip(zqvSession* s, const ScratchDir& dir, int version, void* record) {
    // The name is fixed, so a later call in the same directory overwrites the earlier file. Tests
    // that loop over versions read each list back before they write the next.
    std::string path = dir.Path("net_search.raw");
    // EXPECT and not ASSERT, because googletest's fatal assertions need a function that returns
    // void. A null list therefore reaches the caller, which has to test it, and which also frees a
    // good one with zqvObjListFree.
    EXPECT_TRUE(sw::WriteSearchFile(s, path, version, record)) << s->errorText;
    zqvObjList* list = zqvObjRead(s, path.c_str());
    EXPECT_NE(list, nullptr) << s->errorText;
    return list;
}

// Records are read as plain structures, as in OlderFilesStepUpToTheCurrentForm, where a record
// pointer is cast straight to its type. Size, field count and offsets in the schema must therefore
// agree with the C++ declarations, or the casts would read the wrong members.
TEST(SearchNetwork, StructsMatchTheStoredTypes) {
    Session session;
    // Indexed by version - 10. Versions 13 and 14 share SearchNetwork, which is why it stands here
    // twice and why both have 37 fields.
    const size_t sizes[] = {sizeof(SearchNetC10), sizeof(SearchNetC11), sizeof(SearchNetC12), sizeof(SearchNetwork),
                            sizeof(SearchNetwork)};
    const uint32_t fieldCounts[] = {33, 31, 33, 37, 37};
    for (int v = 10; v <= 14; ++v) {
        zqvTypeSchema* t = nullptr;
        ASSERT_EQ(Cntr_FindType(session.s, sw::TypeName(v).c_str(), &t), CNTR_OK);
        EXPECT_EQ(t->recordSize, sizes[v - 10]) << v;
        EXPECT_EQ(t->numFields, fieldCounts[v - 10]) << v;
    }
    zqvTypeSchema* t = nullptr;
    ASSERT_EQ(Cntr_FindType(session.s, "usearch/searchfC14", &t), CNTR_OK);
    // The 37 offsets stand in the order of the schema's fields, not in the order of the structure.
    // A field added to the schema needs its offset at the same position here, or each later
    // comparison shifts by one.
    const size_t offsets[] = {
        offsetof(SearchNetwork, descCount), offsetof(SearchNetwork, entryCount), offsetof(SearchNetwork, finalCount),
        offsetof(SearchNetwork, thresholdCount), offsetof(SearchNetwork, durWeightCount),
        offsetof(SearchNetwork, extraCount), offsetof(SearchNetwork, wordMapCount), offsetof(SearchNetwork, nameCount),
        offsetof(SearchNetwork, wordCount), offsetof(SearchNetwork, outputCount), offsetof(SearchNetwork, modelCount),
        offsetof(SearchNetwork, stateCount), offsetof(SearchNetwork, bufferedCount), offsetof(SearchNetwork, arcCount),
        offsetof(SearchNetwork, poolLen), offsetof(SearchNetwork, framePeriod),
        offsetof(SearchNetwork, modelOutputStart), offsetof(SearchNetwork, modelChecksum),
        offsetof(SearchNetwork, descriptors), offsetof(SearchNetwork, nameOffsets), offsetof(SearchNetwork, names),
        offsetof(SearchNetwork, stateDesc), offsetof(SearchNetwork, stateSuccCount),
        offsetof(SearchNetwork, statePredCount), offsetof(SearchNetwork, arcStart), offsetof(SearchNetwork, arcs),
        offsetof(SearchNetwork, entryStates), offsetof(SearchNetwork, finalStates),
        offsetof(SearchNetwork, entryThresholds), offsetof(SearchNetwork, durWeights),
        offsetof(SearchNetwork, netFlags), offsetof(SearchNetwork, floorCount), offsetof(SearchNetwork, stateFloors),
        offsetof(SearchNetwork, lmCount), offsetof(SearchNetwork, lmData), offsetof(SearchNetwork, extra),
        offsetof(SearchNetwork, wordMap)};
    for (uint32_t f = 0; f < t->numFields; ++f) EXPECT_EQ(t->fields[f].offset, offsets[f]) << f;
    zqvTypeSchema* amodel = nullptr;
    ASSERT_EQ(Cntr_FindType(session.s, "usearch/amodel", &amodel), CNTR_OK);
    // The descriptors are an array of this nested type, so its stored size must equal the stride
    // of the C++ array.
    EXPECT_EQ(amodel->recordSize, sizeof(SearchDescriptor));
}

// Each older form, read from its file, steps up to the network laid directly in the
// current form; what a form cannot carry comes out empty.
TEST(SearchNetwork, OlderFilesStepUpToTheCurrentForm) {
    Session session;
    ScratchDir dir;
    // The files are laid with all three options on. What each version should lose is then taken
    // away again in `expected` below.
    sw::Options full;
    full.durWeights = true;
    full.floors = true;
    full.phraseSlots = true;
    for (int version = 10; version <= 14; ++version) {
        SCOPED_TRACE(version);
        zqvObjList* list = RoundTrip(session.s, dir, version, sw::LayVersion(version, full));
        ASSERT_NE(list, nullptr);
        void* record = list->object->record;
        NetPtr got;
        // Versions 10 and 11 are stepped up by hand, since searchFromObject refuses them. Versions
        // 12 to 14 go through the loader in the default branch.
        switch (version) {
            case 10: {
                // Every step returns a new network. The first input belongs to the object list,
                // while c11 and c12 belong to this test and are freed here. The comparison comes
                // after that, so `got` must not share arrays with them.
                SearchNetC11* c11 = convertSearch10To11(static_cast<SearchNetC10*>(record));
                SearchNetC12* c12 = convertSearch11To12(c11);
                got.reset(convertSearch12To13(c12));
                netFreeC11(c11);
                netFreeC12(c12);
                break;
            }
            case 11: {
                // Here the version-11 record is the list's own, so c12 alone has to be freed.
                SearchNetC12* c12 = convertSearch11To12(static_cast<SearchNetC11*>(record));
                got.reset(convertSearch12To13(c12));
                netFreeC12(c12);
                break;
            }
            default: got.reset(searchFromObject(session.s, list->object));
        }
        // Works out what survives: duration weights from version 12 on, state floors from version
        // 11 on, and the phrase slots' flag from version 11 on. Version 11, for example, is
        // expected with floors and slots but without duration weights.
        sw::Options expected = full;
        expected.durWeights = version >= 12;
        expected.floors = version >= 11;
        if (version == 10) expected.phraseSlots = false;
        NetPtr want(sw::Lay<SearchNetwork>(expected));
        if (version == 10) {
            // The arcStart marks ride along in the arrays; only netFlags is dropped.
            for (uint32_t i = 0; i < want->stateCount; ++i) want->arcStart[i] |= NET_SV_STATE;
        }
        ExpectSameNetwork(got.get(), want.get());
        zqvObjListFree(session.s, list);
    }
}

// Checks both ways a readable file can be turned down: by its type (versions 10 and 11) and by
// flag bits in a version-14 record. zqvObjRead succeeds in each case; the refusal comes from
// searchFromObject.
TEST(SearchNetwork, LoaderTakesOnlyTheFormsItKnows) {
    Session session;
    ScratchDir dir;
    for (int version : {10, 11}) {
        zqvObjList* list = RoundTrip(session.s, dir, version, sw::LayVersion(version));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(searchFromObject(session.s, list->object), nullptr);
        EXPECT_STREQ(session.s->errorText, "zqvSearchCreateFromFile failed: Unsupported search type");
        zqvObjListFree(session.s, list);
    }
    // 15 sets the four lowest bits and is the largest value accepted. 16 is the first bit above
    // them and 0x8000 the highest bit of the field, so both edges of the refused range are tried.
    for (uint16_t flags : {uint16_t{15}, uint16_t{16}, uint16_t{0x8000}}) {
        auto* record = sw::Lay<SearchNetwork>();
        record->netFlags = flags;
        zqvObjList* list = RoundTrip(session.s, dir, 14, record);
        ASSERT_NE(list, nullptr);
        // Cleared on each turn, because the text left by flags 16 would otherwise satisfy the
        // comparison for 0x8000 even if no message were written.
        session.s->errorText[0] = '\0';
        NetPtr got(searchFromObject(session.s, list->object));
        if (flags <= 15) {
            EXPECT_NE(got, nullptr) << session.s->errorText;
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_STREQ(session.s->errorText,
                         "zqvSearchCreateFromFile failed: File contains an unsupported (future) version of the "
                         "search object.");
        }
        zqvObjListFree(session.s, list);
    }
}

// A conversion downwards returns null when something would be lost, and a new network when the
// older form can hold everything. Both outcomes are tried for version 13 and for version 12.
TEST(SearchNetwork, DownwardConversionsRefuseWhatTheOlderFormCannotHold) {
    NetPtr plain(sw::Lay<SearchNetwork>());
    sw::Options minDur;
    minDur.minDuration = true;
    NetPtr withBit3(sw::Lay<SearchNetwork>(minDur));
    EXPECT_EQ(convertSearch14To13(withBit3.get()), nullptr);
    // Versions 13 and 14 have the same structure, so the result can be compared in full. The
    // version-12 result below is compared on the common fields.
    NetPtr back(convertSearch14To13(plain.get()));
    ExpectSameNetwork(back.get(), plain.get());

    SearchNetC12* c12 = convertSearch14To12(plain.get());
    ExpectSameCommon(c12, plain.get());
    netFreeC12(c12);
    sw::Options mapped;
    mapped.extraWords = 2;  // "nota#" words map to word 0
    // SearchNetC12 gives no word map to the step up, which makes an identity map instead. A
    // network whose map sends words 3 and 4 to word 0 would come back changed, so the downward
    // step must refuse it.
    NetPtr notIdentity(sw::Lay<SearchNetwork>(mapped));
    EXPECT_EQ(convertSearch14To12(notIdentity.get()), nullptr);

    // A version-12 network with five words gets the identity word map.
    auto* five = sw::Lay<SearchNetC12>(mapped);
    NetPtr up(convertSearch12To13(five));
    // Three laid words and two extra ones make five. The map comes out as 0 to 4 and not as 0, 1,
    // 2, 0, 0, because the version-12 form did not carry the mapping.
    EXPECT_EQ(Vec(up->wordMap, up->wordMapCount), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(up->extraCount, 0);
    netFreeC12(five);
}

TEST(SearchNetwork, CloneIsEqualAndIndependent) {
    sw::Options o;
    o.durWeights = o.floors = true;
    o.extraWords = 1;
    // Held as a raw pointer and not in a NetPtr, because the test frees it halfway through to see
    // whether the clone stands by itself.
    SearchNetwork* original = sw::Lay<SearchNetwork>(o);
    original->extraCount = 2;
    // Two 16-bit values take 4 bytes. They come from the library heap because Net_Free releases
    // the array with the rest of the network.
    original->extra = static_cast<uint16_t*>(DBMalloc(4));
    original->extra[0] = 11;
    original->extra[1] = 12;
    NetPtr clone(cloneSearch(original));
    ExpectSameNetwork(clone.get(), original);
    // Different addresses alone do not prove a deep copy, so the clone is also written to and the
    // original read back. The first arc is restored afterwards, so that the check at the end sees
    // the network as laid.
    EXPECT_NE(clone->arcs, original->arcs);
    const uint32_t first = clone->arcs[0];
    clone->arcs[0] = 99;
    EXPECT_EQ(original->arcs[0], first);
    clone->arcs[0] = first;
    Net_Free(original);
    EXPECT_EQ(clone->extra[1], 12);  // still readable once the original is gone
    // searchCheck returns null for a sound network and a text otherwise. EXPECT_STREQ accepts null
    // against null and prints the text when there is one.
    EXPECT_STREQ(searchCheck(clone.get()), nullptr);
}

// Joins two equal networks and follows the renumbering. States, descriptors and arcs of the left
// side keep their places and those of the right side are shifted by the left counts. An arc value
// below stateCount is a state; from there on it is stateCount plus a name index, so labels move on
// both sides.
TEST(SearchNetwork, ConcatJoinsCountsLabelsAndEntries) {
    sw::Options o;
    o.garbageLoop = false;
    o.durWeights = o.floors = true;
    NetPtr l(sw::Lay<SearchNetwork>(o)), r(sw::Lay<SearchNetwork>(o));
    CompileError error{};
    NetPtr c(concatSearch(l.get(), r.get(), &error));
    ASSERT_NE(c, nullptr) << error.text;
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(c->descCount, 2 * l->descCount);
    EXPECT_EQ(c->stateCount, 2 * l->stateCount);
    EXPECT_EQ(c->arcCount, 2 * l->arcCount);
    EXPECT_EQ(c->nameCount, 2 * l->nameCount);
    EXPECT_EQ(c->wordCount, 2 * l->wordCount);
    EXPECT_EQ(c->entryCount, 2 * l->entryCount);
    EXPECT_EQ(c->floorCount, 2 * l->floorCount);
    // The last three outputs are fixed scores that both sides share, so they are counted once.
    // With ten outputs a side, 7 + 7 + 3 = 17 = 2 x 10 - 3.
    EXPECT_EQ(c->outputCount, 2 * l->outputCount - 3);
    EXPECT_EQ(c->modelCount, 1);
    EXPECT_EQ(c->modelChecksum[0], NET_NO_CHECKSUM);
    // Names: left words, right words, left phone ends, right phone ends.
    std::vector<std::string> names;
    // Each offset points at a zero-terminated string in the shared pool, so reading by name index
    // also proves that the offsets of the right side were moved with its text.
    for (uint16_t i = 0; i < c->nameCount; ++i) names.push_back(c->names + c->nameOffsets[i]);
    EXPECT_EQ(names, (std::vector<std::string>{"hello", "world", "_garbage_", "hello", "world", "_garbage_", "hh",
                                               "eh", "w", "er", "gb", "hh", "eh", "w", "er", "gb"}));
    // The right network's entries come first, with their thresholds.
    EXPECT_EQ(Vec(c->entryStates, c->entryCount), (std::vector<uint32_t>{9, 5, 4, 0}));
    EXPECT_EQ(Vec(c->entryThresholds, c->thresholdCount), (std::vector<int16_t>{-320, -640, -320, -640}));
    // Final states keep the left side first, unlike the entries: 1 and 0 from the left, then the
    // same two moved past five states, 6 and 5.
    EXPECT_EQ(Vec(c->finalStates, c->finalCount), (std::vector<uint32_t>{1, 0, 6, 5}));
    // The right side's identity map 0, 1, 2 moves past the three left words and becomes 3, 4, 5.
    EXPECT_EQ(Vec(c->wordMap, c->wordMapCount), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    // Right state 3 ("eh") starts with its word label 0 (v = 5): 5 + 5 + 3; then its phone end.
    const uint32_t rightEh = l->stateCount + 3;
    // arcStart holds flag bits beside the index, so it must be masked before it is used as an
    // index or compared with a sum.
    const uint32_t at = c->arcStart[rightEh] & NET_ARC_START_MASK;
    EXPECT_EQ(at, (r->arcStart[3] & NET_ARC_START_MASK) + l->arcCount);
    // 5 + 5 + 3 = 13. With ten joined states that is name 3, the right side's "hello", which
    // follows the three left words.
    EXPECT_EQ(c->arcs[at], 5u + l->stateCount + l->wordCount);
    EXPECT_EQ(c->arcs[at + 1], 9u + l->stateCount + l->nameCount);  // right "eh" end (name 4) becomes name 12
    EXPECT_EQ(c->arcs[at + 2], 2u + l->stateCount);
    // A left word label moves past the right states, a left phone end past right states and words.
    const uint32_t leftAt = c->arcStart[3] & NET_ARC_START_MASK;
    EXPECT_EQ(c->arcs[leftAt], 5u + r->stateCount);
    // 9 + 5 + 3 = 17, which is name 7 in the joined network: the left "eh", behind six words and
    // the left "hh".
    EXPECT_EQ(c->arcs[leftAt + 1], 9u + r->stateCount + r->wordCount);
    // Right outputs follow the left ones without their three fixed scores. With ten outputs a
    // side, right output 1 becomes 1 + 10 - 3 = 8.
    EXPECT_EQ(c->descriptors[l->descCount + 1].outputId, 1 + l->outputCount - 3);
    // A state scored by a fixed score keeps its fixed score on either side.
    NetPtr fixedLeft(sw::Lay<SearchNetwork>(o));
    fixedLeft->descriptors[0].outputId = sw::kOutputs - 3;
    // The same network stands on both sides. With ten outputs its fixed score 7 must become 14 in
    // each half, the third from the end of 17; a plain shift would leave the left one at 7, an
    // ordinary output of the right side.
    NetPtr fixedJoin(concatSearch(fixedLeft.get(), fixedLeft.get(), &error));
    ASSERT_NE(fixedJoin, nullptr);
    EXPECT_EQ(fixedJoin->descriptors[0].outputId, fixedJoin->outputCount - 3);
    EXPECT_EQ(fixedJoin->descriptors[fixedLeft->descCount].outputId, fixedJoin->outputCount - 3);
    EXPECT_EQ(c->stateDesc[l->stateCount + 1], r->stateDesc[1] + l->descCount);
    // The joined network stays inside its own arrays.
    EXPECT_EQ(searchCheck(c.get()), nullptr);

    // With one side missing the result equals the other side. It must still be a separate network,
    // since `one` and `r` are each freed by their own pointer. With both missing there is nothing
    // to join, and null comes back.
    NetPtr one(concatSearch(nullptr, r.get(), &error));
    ExpectSameNetwork(one.get(), r.get());
    EXPECT_EQ(concatSearch(nullptr, nullptr, &error), nullptr);
}

// A network may carry no word map (its words stand for themselves); joined with another,
// mapped or not, the result maps every word.
TEST(SearchNetwork, ConcatMapsTheWordsOfASideWithoutWordMap) {
    sw::Options o;
    o.garbageLoop = false;
    o.extraWords = 1;  // the mapped side's last word maps to word 0
    NetPtr mapped(sw::Lay<SearchNetwork>(o)), bare(sw::Lay<SearchNetwork>(o));
    // The pointer is cleared together with the count, so that Net_Free does not release the map
    // again and the network is a valid one without a map.
    DBFree(bare->wordMap);
    bare->wordMap = nullptr;
    bare->wordMapCount = 0;
    ASSERT_EQ(searchCheck(bare.get()), nullptr);
    const uint16_t w = bare->wordCount;
    // With four words the identity is 0, 1, 2, 3 and the mapped side is 0, 1, 2, 0. Standing on
    // the right they become 4, 5, 6, 7 and 4, 5, 6, 4.
    std::vector<uint16_t> identity(w), shifted(w), mappedWords = Vec(mapped->wordMap, w);
    for (uint16_t i = 0; i < w; ++i) identity[i] = i;
    for (uint16_t i = 0; i < w; ++i) shifted[i] = static_cast<uint16_t>(w + mappedWords[i]);
    auto join = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<uint16_t> shiftedIdentity(w);
    for (uint16_t i = 0; i < w; ++i) shiftedIdentity[i] = static_cast<uint16_t>(w + i);
    // The networks are borrowed and not changed by joining, so one unmapped network can serve as
    // both sides. Even then the result carries a full map of eight words.
    const struct {
        const char* text;
        const SearchNetwork *left, *right;
        std::vector<uint16_t> map;
    } cases[] = {
        {"neither mapped", bare.get(), bare.get(), join(identity, shiftedIdentity)},
        {"right mapped", bare.get(), mapped.get(), join(identity, shifted)},
        {"left mapped", mapped.get(), bare.get(), join(mappedWords, shiftedIdentity)},
    };
    for (const auto& c : cases) {
        CompileError error{};
        NetPtr joined(concatSearch(c.left, c.right, &error));
        ASSERT_NE(joined, nullptr) << c.text << ": " << error.text;
        EXPECT_EQ(Vec(joined->wordMap, joined->wordMapCount), c.map) << c.text;
        EXPECT_EQ(searchCheck(joined.get()), nullptr) << c.text;
    }
}

TEST(SearchNetwork, ConcatRefusesNetworksThatCannotJoin) {
    sw::Options o;
    o.garbageLoop = false;
    struct Case {
        const char* text;
        std::function<void(SearchNetwork*)> spoil;
    };
    // The text is the message expected and the label of the case in one. In the last case the left
    // side's 2 entries and 65535 more make 65537, which is past sixteen bits.
    const Case cases[] = {
        {"Search flags do not match", [](SearchNetwork* n) { n->netFlags = NET_FLAG_SV; }},
        {"Hybrid nets are not supported", [](SearchNetwork* n) { n->modelCount = 2; }},
        {"Recurrent graphs are not supported", [](SearchNetwork* n) { n->bufferedCount = 1; }},
        {"Frame sizes do not match", [](SearchNetwork* n) { n->framePeriod = 16.0f; }},
        {"Inconsistent use of beamDev", [](SearchNetwork* n) { n->floorCount = 5; }},
        {"Language models not supported", [](SearchNetwork* n) { n->lmCount = 1; }},
        {"Joined search is too large", [](SearchNetwork* n) { n->entryCount = 0xFFFF; }},
    };
    for (const Case& c : cases) {
        NetPtr l(sw::Lay<SearchNetwork>(o)), r(sw::Lay<SearchNetwork>(o));
        // A shallow copy: its pointers are those of `r`. It must not be freed itself; it just
        // keeps the counts. As some cases raise a count above the size of its array, concatSearch
        // has to refuse before it walks that array.
        SearchNetwork saved = *r;
        c.spoil(r.get());
        CompileError error{};
        EXPECT_EQ(concatSearch(l.get(), r.get(), &error), nullptr) << c.text;
        EXPECT_EQ(error.code, 32) << c.text;
        EXPECT_STREQ(error.text, c.text);
        *r = saved;  // the counts the arrays were made with, for the release
    }
}

// Files whose numbers point outside their own arrays are refused at load, before any
// decoder indexes with them.
TEST(SearchNetwork, OutOfRangeNumbersAreRefusedAtLoad) {
    Session session;
    ScratchDir dir;
    struct Case {
        const char* what;
        std::function<void(SearchNetwork*)> spoil;
    };
    // Most cases take the first value out of range, such as descCount for a descriptor index or
    // stateCount for an entry state. Labels run from stateCount to stateCount + nameCount - 1, so
    // the sum itself is the first bad successor. A label is valid as a successor but not as a
    // predecessor.
    const Case cases[] = {
        {"state descriptor", [](SearchNetwork* n) { n->stateDesc[2] = n->descCount; }},
        {"output id", [](SearchNetwork* n) { n->descriptors[4].outputId = n->outputCount; }},
        {"successor arc", [](SearchNetwork* n) { n->arcs[n->arcCount - 1] = n->stateCount + n->nameCount; }},
        {"predecessor arc is a label", [](SearchNetwork* n) { n->arcs[0] = n->stateCount; }},
        {"arc range", [](SearchNetwork* n) { n->stateSuccCount[4] = 3; }},
        {"arc start", [](SearchNetwork* n) { n->arcStart[1] = NET_PARITY | n->arcCount; }},
        {"implicit predecessor of the last state", [](SearchNetwork* n) { n->statePredCount[4] = NET_NO_ENTRIES; }},
        {"implicit successor of state 0", [](SearchNetwork* n) { n->stateSuccCount[0] = NET_NO_ENTRIES; }},
        {"entry state", [](SearchNetwork* n) { n->entryStates[1] = n->stateCount; }},
        {"final state", [](SearchNetwork* n) { n->finalStates[0] = 0xFFFFFFFF; }},
        {"name offset", [](SearchNetwork* n) { n->nameOffsets[3] = static_cast<int32_t>(n->poolLen); }},
        {"negative name offset", [](SearchNetwork* n) { n->nameOffsets[0] = -1; }},
        {"unterminated pool", [](SearchNetwork* n) { n->names[n->poolLen - 1] = 'x'; }},
        {"names object output range", [](SearchNetwork* n) { n->modelOutputStart[0] = n->outputCount; }},
        {"word map", [](SearchNetwork* n) { n->wordMap[1] = n->wordCount; }},
        {"frame period", [](SearchNetwork* n) { n->framePeriod = NAN; }},
        {"vanishing frame period", [](SearchNetwork* n) { n->framePeriod = 1e-30f; }},
        {"no room for the fixed scores", [](SearchNetwork* n) {
             // Two outputs cannot hold the three fixed scores. The descriptor ids are set to 0 so
             // that none is out of range, which leaves the missing room as the reason for the
             // refusal.
             n->outputCount = 2;
             for (uint16_t d = 0; d < n->descCount; ++d) n->descriptors[d].outputId = 0;
         }},
        {"buffered count", [](SearchNetwork* n) { n->bufferedCount = n->stateCount + 1; }},
    };
    // Every case runs on a network with entry thresholds and on one without, since the message
    // names a different initialization step for each.
    for (bool thresholds : {true, false}) {
        for (const Case& c : cases) {
            sw::Options o;
            o.thresholds = thresholds;
            auto* record = sw::Lay<SearchNetwork>(o);
            c.spoil(record);
            // The broken file has to read back without trouble. Its layout is sound and just its
            // numbers are wrong, so the refusal is expected from searchFromObject.
            zqvObjList* list = RoundTrip(session.s, dir, 14, record);
            ASSERT_NE(list, nullptr) << c.what;
            EXPECT_EQ(searchFromObject(session.s, list->object), nullptr) << c.what;
            EXPECT_STREQ(session.s->errorText, thresholds
                                                   ? "zqvSearchCreateFromFile failed: Initialization 2: Search "
                                                     "incompatible with language pack"
                                                   : "zqvSearchCreateFromFile failed: Initialization 1: Search "
                                                     "incompatible with language pack")
                << c.what;
            zqvObjListFree(session.s, list);
        }
    }
    // An older form is checked after its conversion too.
    auto* old = sw::Lay<SearchNetC12>();
    // The laid network has five states, so 77 lies far outside. Version 12 passes through
    // convertSearch12To13 in the loader, and this shows that the result is checked as well.
    old->entryStates[0] = 77;
    zqvObjList* list = RoundTrip(session.s, dir, 12, old);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(searchFromObject(session.s, list->object), nullptr);
    zqvObjListFree(session.s, list);
}

// States whose output is a unit of a listed phone keep out of the speaker-verification
// sums; without a list every state joins them.
TEST(SearchNetwork, SpeakerUpgradeMarksTheStatesOfUnlistedPhones) {
    Names3* names = sw::LayNames();
    names->phones[1].bLength = 1;  // "eh" also owns the garbage unit as a right context
    // The vector is a temporary that is gone after this statement, so its one element is copied to
    // the library heap, where namesFree releases it with the rest.
    names->phones[1].bList = DBDup(std::vector<int16_t>{0}.data(), 1);
    struct Case {
        const char* list;
        std::vector<bool> marked;  // per state 0..4: gb er w eh hh
    };
    // "hh er" leaves out states 4 and 1. "eh" leaves out its own state 3 and also state 0, through
    // the unit added to its list above. Extra blanks and the unknown "nosuch" change nothing, and
    // an empty list acts like no list.
    const Case cases[] = {
        {nullptr, {true, true, true, true, true}},
        {"hh er", {true, false, true, true, false}},
        {"  eh  nosuch ", {false, true, true, false, true}},
        {"", {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        NetPtr n(sw::Lay<SearchNetwork>());
        EXPECT_EQ(upgradeToSVSearch(n.get(), names, c.list), 1);
        EXPECT_EQ(n->netFlags & NET_FLAG_SV, NET_FLAG_SV);
        // The mark is one bit inside arcStart, beside the index. Readers of arcStart therefore
        // have to mask it off, and searchCheck must still accept the network.
        for (uint32_t i = 0; i < n->stateCount; ++i)
            EXPECT_EQ((n->arcStart[i] & NET_SV_STATE) != 0, c.marked[i]) << (c.list ? c.list : "null") << " state " << i;
        EXPECT_EQ(searchCheck(n.get()), nullptr);  // the arc starts themselves are untouched
    }
    NetPtr n(sw::Lay<SearchNetwork>());
    // Without a network or without names the upgrade returns 0, and the network that was passed
    // keeps its flags at 0.
    EXPECT_EQ(upgradeToSVSearch(nullptr, names, nullptr), 0);
    EXPECT_EQ(upgradeToSVSearch(n.get(), nullptr, nullptr), 0);
    EXPECT_EQ(n->netFlags, 0);
    namesFree(names);
}

}  // namespace
