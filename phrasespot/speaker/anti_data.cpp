// Anti-speaker data. Locations of one category are added one after another, so each
// category's locations form one run from its first to its last; lookups walk that run.
#include "anti_data.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "../api/zqv_session.h"
#include "../container/cntr.h"
#include "../search/vit_decide.h"
#include "../support/ps_support.h"
#include "android/log.h"
#include "enrollment.h"
#include "verification.h"

// Builds, reduces, queries and renumbers an AntiData store, then turns it into recordings of one
// subject. Frames enter through Speaker_addToAntiDataModel, which makes the store on its first
// successful use and appends locations through AddLocation. compressAntiData and antiDataForSearch
// leave their source alone and rebuild a new store through that same helper. Speaker_addAntiData
// derives category triplets from a search network or from the names, asks Speaker_findAntiData for
// matching locations, and needs the store filled beforehand. Vectors, locations and categories sit
// in parallel arrays joined by index, so arrays of one group must grow together.
#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {

// Stands in locFirstVec and locLastVec for a location added with zero frames. Index 0 is a real
// vector, so zero could not mark this.
constexpr uint32_t kNoVector = 0xFFFFFFFFu;

// Grows an array by one element. `count` is the length before the call, and the caller raises its
// own counter afterwards; parallel arrays can therefore be appended with the same old count before
// it moves on.
template <class T>
void Append(T** array, uint32_t count, T value) {
    *array = static_cast<T*>(DBRealloc(*array, sizeof(T) * (count + 1)));
    (*array)[count] = value;
}

// A new, empty store with the names checksum.
AntiData* NewStore(uint32_t crc) {
    // Zeroed memory is what makes the store usable at once: the counts are 0 and the array
    // pointers null, which is the state Append starts growing from.
    auto* d = static_cast<AntiData*>(DBCalloc(sizeof(AntiData)));
    d->namesCrc = crc;
    return d;
}

// Appends a location and its vectors; a category met for the first time starts its run.
void AddLocation(AntiData* d, uint16_t cat, int16_t side, uint16_t prev, uint16_t next, int16_t* const* frames,
                 uint32_t count, uint32_t dim) {
    // Both indexes are taken before anything is appended. With 5 vectors stored and 3 frames
    // added, the location gets locFirstVec 5 and locLastVec 7.
    const uint32_t loc = d->numLocations;
    const uint32_t firstVec = d->numVectors;
    for (uint32_t i = 0; i < count; ++i) {
        // Each vector gets its own copy of the frame, so the caller keeps ownership of `frames`. A
        // dimension of 0 still allocates one value.
        AntiVector v{static_cast<int16_t>(dim), static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * (dim ? dim : 1)))};
        memcpy(v.values, frames[i], sizeof(int16_t) * dim);
        Append(&d->vectors, d->numVectors, v);
        Append(&d->vectorLocation, d->numVectors, static_cast<int32_t>(loc));
        ++d->numVectors;
    }
    Append(&d->locCat, loc, cat);
    Append(&d->locSide, loc, side);
    Append(&d->locPrev, loc, prev);
    Append(&d->locNext, loc, next);
    Append(&d->locFirstVec, loc, count ? firstVec : kNoVector);
    Append(&d->locLastVec, loc, count ? d->numVectors - 1 : kNoVector);
    // Raised only after the six location arrays have been written at `loc`, since each of them
    // uses the old count as its position.
    d->numLocations = loc + 1;
    bool known = false;
    for (uint16_t c = 0; c < d->numCats; ++c) known = known || d->catIds[c] == cat;
    if (!known) {
        SPEAKER_LOG("\tNew category %d begins at index %u\n", cat, loc);
        // A run is closed only when the next new category arrives. Adding categories 7, 7, 9 sets
        // the end of 7 to location 1 when 9 starts at location 2. The newest category's catLastLoc
        // stays at its first location meanwhile, so readers must take its end from numLocations.
        if (d->numCats > 0) d->catLastLoc[d->numCats - 1] = loc - 1;
        Append(&d->catIds, d->numCats, cat);
        Append(&d->catFirstLoc, d->numCats, loc);
        Append(&d->catLastLoc, d->numCats, loc);
        ++d->numCats;
    }
}

}  // namespace

// Deep-copies by walking the record's registered type. The session serves only to find that type
// and is destroyed before returning. The result is null for null input, or when the session or the
// type can't be had; otherwise the caller releases it with antiDataFree.
AntiData* antiDataCopy(const AntiData* data) {
    if (data == nullptr) return nullptr;
    zqvSession* session = zqvSessionCreate();
    zqvTypeSchema* t = nullptr;
    AntiData* copy = nullptr;
    if (session != nullptr && Cntr_FindType(session, "speaker/speakerAntiData3", &t) == CNTR_OK)
        copy = static_cast<AntiData*>(Cntr_CopyRecord(session, t, const_cast<AntiData*>(data)));
    zqvSessionDestroy(session);
    return copy;
}

void antiDataFree(AntiData* data) { speakerFreeThroughType(data, 1, "speaker/speakerAntiData3"); }

// Stores one location, or marks its category as ignored. Each name in `ignorePhonemes` is resolved
// through `names` to model categories; if one of them is `category`, the category goes on the
// ignore list and the frames are not stored, yet the result is still 1. Zero frames are accepted
// and give a location without vectors.
int Speaker_addToAntiDataModel(Speaker* s, const Names3* names, uint16_t category, int16_t side, uint16_t previous,
                               uint16_t next, const char* const* ignorePhonemes, int ignoreCount,
                               int16_t* const* frames, uint32_t frameCount, uint32_t dimension) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_addToAntiDataModel called with NULL spkr object\n");
        return 0;
    }
    if (names == nullptr) {
        SPEAKER_LOG("Error: Speaker_addToAntiDataModel() trying to ignore phonemes, ");
        SPEAKER_LOG("but 'names' is NULL\n");
        return 0;
    }
    if (frameCount != 0 && frames == nullptr) return 0;
    // The checksum comes from the names given when the store is created; later calls append
    // without comparing theirs.
    if (s->antiData == nullptr) {
        const uint32_t crc = NamesChecksum(names);
        SPEAKER_LOG("CRC = %u\n", crc);
        s->antiData = NewStore(crc);
        s->antiCount = 1;
    }
    auto* d = static_cast<AntiData*>(s->antiData);
    for (int i = 0; i < ignoreCount && ignorePhonemes != nullptr; ++i) {
        bool belongs = false;
        for (uint32_t p = 0; p < namesEntryCount(names, false) && !belongs; ++p) {
            const char* name = namesEntryName(names, p);
            if (name == nullptr || ignorePhonemes[i] == nullptr || strcmp(name, ignorePhonemes[i]) != 0) continue;
            namesEntryUnits(names, p, [&](uint16_t unit) { belongs = belongs || resolveModel(unit, names) == category; });
        }
        if (!belongs) continue;
        // The same category can arrive with many locations, so it is listed once however often it
        // is met.
        bool present = false;
        for (uint16_t k = 0; k < d->numIgnored; ++k) present = present || d->ignored[k] == category;
        if (!present) {
            SPEAKER_LOG("\tIgnoreList[%d] = %d\n", d->numIgnored, category);
            Append(&d->ignored, d->numIgnored, category);
            ++d->numIgnored;
        }
        return 1;
    }
    SPEAKER_LOG("\tnewIdx = location %u, adding %d frames\n", d->numLocations, frameCount);
    SPEAKER_LOG("\tpre-adding data, numvec = %u\n", d->numVectors);
    AddLocation(d, category, side, previous, next, frames, frameCount, dimension);
    return 1;
}

// Replaces the whole tie table with copies of `from` and `to`; nothing is merged with earlier
// ties, and a count of 0 clears them. The store must already exist, so add data first.
int Speaker_addAntiTies(Speaker* s, uint16_t count, const uint16_t* from, const int16_t* to) {
    auto* d = s != nullptr ? static_cast<AntiData*>(s->antiData) : nullptr;
    if (d == nullptr) {
        SPEAKER_LOG("Error: Speaker_addAntiTies called with NULL antiData\n");
        return 0;
    }
    if (count != 0 && (from == nullptr || to == nullptr)) return 0;
    DBFree(d->tieFrom);
    DBFree(d->tieTo);
    d->tieFrom = count ? DBDup(from, count) : nullptr;
    d->tieTo = count ? DBDup(to, count) : nullptr;
    d->numTies = count;
    return 1;
}

// Builds a new store that holds one vector per location, in the same location order, and leaves
// `data` untouched. Compressed or empty input gives null, and so does a single location without a
// usable vector range. The caller owns the result.
AntiData* compressAntiData(const AntiData* data, const Names3* names) {
    if (data == nullptr) {
        SPEAKER_LOG("Error: compressAntiData called with NULL antiData object\n");
        return nullptr;
    }
    if (data->compressed) {
        SPEAKER_LOG("Error: compressAntiData called with compressed antiData object\n");
        return nullptr;
    }
    if (data->numVectors == 0 || data->vectors == nullptr) {
        SPEAKER_LOG("Error: compressAntiData called with object with no data\n");
        return nullptr;
    }
    if (data->vectors[0].dim != 39) SPEAKER_LOG("Warning: compressAntiData called with unexpected dimension: %u\n",
                                                static_cast<uint32_t>(data->vectors[0].dim));
    SPEAKER_LOG("Compressing %u vectors in %u locations\n", data->numVectors, data->numLocations);
    // Without names the old checksum is carried over. With names the new checksum is stored even
    // if it differs; the mismatch is logged but does not stop the work.
    uint32_t crc = data->namesCrc;
    if (names != nullptr) {
        crc = NamesChecksum(names);
        if (crc != data->namesCrc) {
            SPEAKER_LOG("\n!!!!!!!!!!!!!!!!!!!! WARNING !!!!!!!!!!!!!!!!\n");
            SPEAKER_LOG("names CRC has changed; old value is %u\n", data->namesCrc);
            SPEAKER_LOG("new value is %u\n", crc);
            SPEAKER_LOG("\n");
        }
    }
    SPEAKER_LOG("CRC = %u\n", crc);
    AntiData* out = NewStore(crc);
    for (uint32_t l = 0; l < data->numLocations; ++l) {
        SPEAKER_LOG("\nchecking location %u\t: cat=%d, prev=%d, next=%d\n", l, data->locCat[l], data->locPrev[l],
                    data->locNext[l]);
        // Being ignored is only logged here. The location is still copied, and lookups do the
        // filtering through the copied ignore list.
        for (uint16_t k = 0; k < data->numIgnored; ++k)
            if (data->ignored[k] == data->locCat[l]) SPEAKER_LOG("ignoring category %d\n", data->locCat[l]);
        const uint32_t first = data->locFirstVec[l], last = data->locLastVec[l];
        if (first == kNoVector || last == kNoVector || first > last || last >= data->numVectors) {
            SPEAKER_LOG("Error compressAntiData(): no data at location %u\n", l);
            antiDataFree(out);
            return nullptr;
        }
        // The middle frame stands for the location, rounding down: vectors 4 to 9 give index 6.
        // `row` points into the source, which is fine because AddLocation copies the values.
        const AntiVector& mid = data->vectors[(first + last) / 2];
        int16_t* row = mid.values;
        AddLocation(out, data->locCat[l], data->locSide[l], data->locPrev[l], data->locNext[l], &row, 1,
                    static_cast<uint32_t>(mid.dim));
    }
    // AddLocation fills only vectors, locations and categories, so ties and ignored categories
    // have to be carried over separately.
    if (data->numTies) {
        out->tieFrom = DBDup(data->tieFrom, data->numTies);
        out->tieTo = DBDup(data->tieTo, data->numTies);
        out->numTies = data->numTies;
    }
    if (data->numIgnored) {
        out->ignored = DBDup(data->ignored, data->numIgnored);
        out->numIgnored = data->numIgnored;
    }
    return out;
}

// Picks up to `wanted` locations of a category, best context match first, and copies their frames
// into one block. A result of 1 can come with zero frames, as for an ignored category, where the
// rows are null too; callers must check the count as well.
int Speaker_findAntiData(Speaker* s, uint16_t, int32_t category, int32_t previous, int32_t next, uint32_t wanted,
                         int16_t*** frames, uint32_t* frameCount, uint32_t* dimension, int32_t* starts) {
    // The outputs are cleared before any check, so each early return leaves them empty and
    // `starts` at -1.
    if (frames != nullptr) *frames = nullptr;
    if (frameCount != nullptr) *frameCount = 0;
    if (dimension != nullptr) *dimension = 0;
    for (uint32_t j = 0; j < wanted && starts != nullptr; ++j) starts[j] = -1;
    auto* d = s != nullptr ? static_cast<AntiData*>(s->antiData) : nullptr;
    if (d == nullptr || frames == nullptr || frameCount == nullptr || dimension == nullptr) {
        SPEAKER_LOG("Error: Speaker_findAntiData called with NULL object\n");
        return 0;
    }
    if (d->numCats == 0) {
        SPEAKER_LOG("Error: no categories in anti-data\n");
        return 0;
    }
    // Closes the run of the newest category, which AddLocation leaves open. Without this, only its
    // first location would be searched.
    d->catLastLoc[d->numCats - 1] = d->numLocations - 1;
    // One tie is followed, not a chain: with ties 3 to 5 and 5 to 8, category 3 is looked up as 5.
    // The ignore list is checked afterwards, so it applies to the tied category.
    for (uint16_t t = 0; t < d->numTies; ++t)
        if (d->tieFrom[t] == category) {
            category = d->tieTo[t];
            break;
        }
    for (uint16_t k = 0; k < d->numIgnored; ++k)
        if (d->ignored[k] == category) return 1;
    int c = -1;
    for (uint16_t k = 0; k < d->numCats && c < 0; ++k)
        if (d->catIds[k] == category) c = k;
    if (c < 0) {
        SPEAKER_LOG("Error: can't find category %d in anti-speaker data\n", category);
        return 0;
    }
    const uint32_t lo = d->catFirstLoc[c], hi = std::min(d->catLastLoc[c], d->numLocations - 1);
    std::vector<uint32_t> picked;
    std::vector<bool> taken(d->numLocations, false);
    const int firstPass = (previous < 0 || next < 0) ? 1 : 0;
    // Pass 0 wants both neighbours to match, pass 1 only the one named by locSide, and pass 2
    // takes whatever is left. Say an uncompressed run has (previous, next) of (2,4), (2,9) with
    // side -1, (6,9) and (2,4). Asking for 3 locations in context (2,4) picks the first and fourth
    // in pass 0, then the second in pass 1. An unknown neighbour makes pass 0 pointless, so it is
    // skipped.
    for (int pass = firstPass; pass < 3 && picked.size() < wanted; ++pass) {
        if (pass == 1 && d->compressed) continue;
        for (uint32_t l = lo; l <= hi && picked.size() < wanted; ++l) {
            if (taken[l] || d->locFirstVec[l] == kNoVector) continue;
            bool fits = pass == 2;
            if (pass == 0) fits = d->locPrev[l] == previous && d->locNext[l] == next;
            if (pass == 1)
                fits = (d->locSide[l] == -1 && d->locPrev[l] == previous) ||
                       (d->locSide[l] == 1 && d->locNext[l] == next);
            if (!fits) continue;
            taken[l] = true;
            picked.push_back(l);
        }
    }
    const uint32_t dim = s->featDim;
    // The range test here must stay the same as in the copy loop below, because this total sizes
    // the block and the row array that the loop fills.
    uint32_t total = 0;
    for (uint32_t l : picked)
        if (d->locLastVec[l] < d->numVectors && d->locFirstVec[l] <= d->locLastVec[l])
            total += d->locLastVec[l] - d->locFirstVec[l] + 1;
    // Zeroed so that a vector shorter than the feature dimension leaves zeros at the end of its
    // row. The extra element keeps the size above zero when no frames were found.
    auto* block = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (static_cast<size_t>(total) * dim + 1)));
    auto** rows = static_cast<int16_t**>(DBMalloc(sizeof(int16_t*) * (total ? total : 1)));
    // Set even without frames, so the block can still be reached through the row array when it is
    // released.
    rows[0] = block;
    uint32_t at = 0;
    for (size_t j = 0; j < picked.size(); ++j) {
        const uint32_t l = picked[j];
        if (d->locLastVec[l] >= d->numVectors || d->locFirstVec[l] > d->locLastVec[l]) continue;
        if (starts != nullptr) starts[j] = static_cast<int32_t>(at);
        for (uint32_t v = d->locFirstVec[l]; v <= d->locLastVec[l]; ++v, ++at) {
            const AntiVector& vec = d->vectors[v];
            rows[at] = block + static_cast<size_t>(at) * dim;
            if (static_cast<uint32_t>(vec.dim) != dim)
                SPEAKER_LOG("ERROR: feat lengths not same: %d != %d\n", vec.dim, dim);
            const uint32_t n = std::min<uint32_t>(dim, vec.dim > 0 ? static_cast<uint32_t>(vec.dim) : 0);
            memcpy(rows[at], vec.values, sizeof(int16_t) * n);
        }
    }
    *frames = rows;
    *frameCount = total;
    *dimension = dim;
    return 1;
}

// Two passes: the network's states decide which categories stay and their new numbers, then their
// locations are copied in that order, which keeps each category in one run. States with outputs
// 12, 4, 12, 7 and a store lacking 4 give 12 the number 0 and 7 the number 1. Null input gives
// null; the caller owns the result.
AntiData* antiDataForSearch(const AntiData* data, const SearchNetwork* net) {
    if (data == nullptr || net == nullptr) return nullptr;
    std::vector<int32_t> newId(0x10000, -1);
    std::vector<uint16_t> order;
    for (uint32_t k = 0; k < net->stateCount; ++k) {
        const uint16_t cat = net->descriptors[net->stateDesc[k]].outputId;
        if (newId[cat] >= 0) continue;
        bool present = false;
        for (uint16_t c = 0; c < data->numCats; ++c) present = present || data->catIds[c] == cat;
        if (!present) continue;
        newId[cat] = static_cast<int32_t>(order.size());
        order.push_back(cat);
    }
    // A neighbour category without a new number becomes 0xFFFF, so its location is kept but loses
    // that context.
    auto remap = [&](uint16_t cat) { return static_cast<uint16_t>(newId[cat] >= 0 ? newId[cat] : 0xFFFF); };
    AntiData* out = NewStore(data->namesCrc);
    out->compressed = data->compressed;
    for (uint16_t cat : order) {
        uint16_t c = 0;
        while (data->catIds[c] != cat) ++c;
        // The source is const and its last run may still be open, so that run's end is taken from
        // the location count instead of catLastLoc.
        const uint32_t hi = c + 1u == data->numCats ? data->numLocations - 1 : data->catLastLoc[c];
        for (uint32_t l = data->catFirstLoc[c]; l <= hi && l < data->numLocations; ++l) {
            std::vector<int16_t*> rows;
            if (data->locFirstVec[l] != kNoVector)
                for (uint32_t v = data->locFirstVec[l]; v <= data->locLastVec[l] && v < data->numVectors; ++v)
                    rows.push_back(data->vectors[v].values);
            const uint32_t dim = rows.empty() ? 0 : static_cast<uint32_t>(data->vectors[data->locFirstVec[l]].dim);
            AddLocation(out, remap(cat), data->locSide[l], remap(data->locPrev[l]), remap(data->locNext[l]),
                        rows.data(), static_cast<uint32_t>(rows.size()), dim);
        }
    }
    // Ties and ignored entries are kept only if their category got a new number. A tie target that
    // is negative or has no new number is stored as -1.
    for (uint16_t t = 0; t < data->numTies; ++t) {
        if (newId[data->tieFrom[t]] < 0) continue;
        Append(&out->tieFrom, out->numTies, remap(data->tieFrom[t]));
        Append(&out->tieTo, out->numTies, static_cast<int16_t>(data->tieTo[t] >= 0 ? remap(data->tieTo[t]) : -1));
        ++out->numTies;
    }
    for (uint16_t k = 0; k < data->numIgnored; ++k) {
        if (newId[data->ignored[k]] < 0) continue;
        Append(&out->ignored, out->numIgnored, remap(data->ignored[k]));
        ++out->numIgnored;
    }
    return out;
}

// Each triplet supplies one stretch of frames to each of the `count` new recordings, appended in
// triplet order. One triplet without frames fails the whole call and undoes the additions.
int Speaker_addAntiData(Speaker* s, VitDecoder* search, const Names3* names, int antiSubjectId, uint32_t count,
                        int flag) {
    if (names == nullptr) {
        SPEAKER_LOG("Error: Speaker_addAntiData called with null names obj\n");
        return 0;
    }
    if (names->text == nullptr || names->nameOffsets == nullptr) {
        SPEAKER_LOG("Error: Speaker_addAntiData called with invalid namesObj\n");
        return 0;
    }
    const uint16_t subject = s != nullptr ? Speaker_findSubjectIdx(s, antiSubjectId) : SPEAKER_NO_SUBJECT;
    if (s == nullptr || subject == SPEAKER_NO_SUBJECT || subject >= s->numSubjects) {
        SPEAKER_LOG("Error in Speaker_addAntiData(): can't find subject ID %d\n", antiSubjectId);
        return 0;
    }
    constexpr int32_t kNone = -1;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> triplets;
    std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
    // Many states can share the same context, so duplicates are dropped through the set while the
    // vector keeps the order of discovery, which becomes the frame order in the recordings.
    auto add = [&](int32_t p, int32_t c, int32_t n) {
        if (seen.insert({p, c, n}).second) triplets.emplace_back(p, c, n);
    };
    const SearchNetwork* net = search != nullptr ? search->net : nullptr;
    if (net != nullptr && !flag) {
        std::vector<bool> entry(net->stateCount, false), final(net->stateCount, false);
        for (uint16_t j = 0; j < net->entryCount; ++j)
            if (net->entryStates[j] < net->stateCount) entry[net->entryStates[j]] = true;
        for (uint16_t j = 0; j < net->finalCount; ++j)
            if (net->finalStates[j] < net->stateCount) final[net->finalStates[j]] = true;
        auto cat = [&](uint32_t k) { return static_cast<int32_t>(net->descriptors[net->stateDesc[k]].outputId); };
        // Each state yields every pairing of a predecessor with a successor; entry and final
        // states also get -1 on the open side. An entry state of category 5 with predecessor 3 and
        // successors 8 and 9 gives (-1,5,8), (-1,5,9), (3,5,8) and (3,5,9).
        for (uint32_t k = net->stateCount; k-- > 0;) {
            std::vector<int32_t> before, after;
            if (entry[k]) before.push_back(kNone);
            netForPredecessors(net, k, [&](uint32_t p) {
                if (p < net->stateCount) before.push_back(cat(p));
            });
            if (final[k]) after.push_back(kNone);
            netForSuccessorEntries(net, k, [&](uint32_t q) {
                if (q < net->stateCount) after.push_back(cat(q));
            });
            for (int32_t p : before)
                for (int32_t n : after) add(p, cat(k), n);
        }
    } else {
        // Without a network every model but the pauses stands alone.
        for (int16_t m = 0; m < names->nameCount; ++m) {
            const int32_t at = names->nameOffsets[m];
            if (at < 0 || at >= names->textLength) continue;
            if (strncmp(reinterpret_cast<const char*>(names->text + at), ".pau", 4) == 0) continue;
            // Stored neighbours are unsigned and can't equal -1, so the lookup for such a triplet
            // ends in its last pass and takes locations in store order.
            add(kNone, m, kNone);
        }
    }
    SpeakerSubject& sub = s->subjects[subject];
    // Kept for the failure path, which puts both counters back.
    const uint32_t base = sub.numRecordings, oldMax = sub.maxRecordings;
    sub.recordings =
        static_cast<SpeakerRecording*>(DBRealloc(sub.recordings, sizeof(SpeakerRecording) * (base + count)));
    for (uint32_t j = 0; j < count; ++j) {
        sub.recordings[base + j] = SpeakerRecording{0, nullptr, static_cast<uint32_t>(time(nullptr)), 0};
    }
    sub.numRecordings = base + count;
    if (sub.maxRecordings < sub.numRecordings) sub.maxRecordings = sub.numRecordings;
    // A recorded frame is its category followed by the features, so 39 features make 40 values and
    // 10 frames take 400.
    const uint32_t width = s->featDim + 1u;
    auto name = [&](int32_t c, char* buf, size_t n) -> const char* {
        if (c < 0 || c >= names->nameCount) return nullptr;
        snprintf(buf, n, "%s", reinterpret_cast<const char*>(names->text + names->nameOffsets[c]));
        return buf;
    };
    for (const auto& [p, c, n] : triplets) {
        int16_t** rows = nullptr;
        uint32_t frames = 0, dim = 0;
        std::vector<int32_t> starts(count ? count : 1, -1);
        const int ok = Speaker_findAntiData(s, subject, c, p, n, count, &rows, &frames, &dim, starts.data());
        if (!ok || frames == 0) {
            Speaker_freeRows(rows);
            // A failed assembly leaves the subject as it was.
            for (uint32_t j = base; j < sub.numRecordings; ++j) DBFree(sub.recordings[j].data);
            // Only the counters go back; the recordings array keeps its enlarged allocation.
            sub.numRecordings = base;
            sub.maxRecordings = oldMax;
            char a[64], b[64], z[64];
            const char *pa = name(p, a, sizeof a), *pb = name(c, b, sizeof b), *pz = name(n, z, sizeof z);
            SPEAKER_LOG("Error in Speaker_addAntiData(): no frames found for ");
            if (pa) SPEAKER_LOG("triplet %s -> ", pa); else SPEAKER_LOG("triplet NULL -> ");
            if (pb) SPEAKER_LOG(" %s -> ", pb); else SPEAKER_LOG(" NULL -> ");
            if (pz) SPEAKER_LOG(" %s\n", pz); else SPEAKER_LOG(" NULL\n");
            return 0;
        }
        // Each location runs to the next found one (or the end).
        auto span = [&](uint32_t j, uint32_t* from, uint32_t* to) {
            *from = static_cast<uint32_t>(starts[j]);
            *to = frames;
            // Finds the smallest start beyond this one. With starts 0 and 12 and 20 frames, the
            // first location covers 0 to 11 and the second 12 to 19.
            for (uint32_t k = 0; k < count; ++k)
                if (starts[k] > starts[j] && static_cast<uint32_t>(starts[k]) < *to) *to = static_cast<uint32_t>(starts[k]);
        };
        for (uint32_t j = 0; j < count; ++j) {
            // When fewer locations were found than recordings are wanted, the rest reuse the
            // first. With 4 recordings and starts 0, 12, -1, -1, recordings 2 and 3 repeat the
            // frames of recording 0.
            const uint32_t use = starts[j] >= 0 ? j : 0;
            uint32_t from = 0, to = frames;
            if (starts[use] >= 0) span(use, &from, &to);
            SpeakerRecording& r = sub.recordings[base + j];
            // The old length is where this triplet's frames begin; recordings grow with each
            // triplet instead of being rewritten.
            const uint32_t old = r.numValues;
            r.numValues = old + (to - from) * width;
            r.data = static_cast<int16_t*>(DBRealloc(r.data, sizeof(int16_t) * (r.numValues ? r.numValues : 1)));
            for (uint32_t i = from; i < to; ++i) {
                int16_t* out = r.data + old + static_cast<size_t>(i - from) * width;
                // The label is the triplet's own category, even if a tie made the lookup fetch
                // frames of another one.
                out[0] = static_cast<int16_t>(c);
                memcpy(out + 1, rows[i], sizeof(int16_t) * s->featDim);
            }
        }
        // Released only after the loop over the recordings, since several of them may copy from
        // the same rows.
        Speaker_freeRows(rows);
    }
    return 1;
}
