/*
 * Keeps labelled stretches of feature frames by category and builds new frame sequences out of
 * them. Adding a file copies its frames and appends its segments to one flat table, followed by a
 * closing entry, so a segment's end is read from the entry after it and its phonetic context from
 * the entries on both sides. A lookup goes from a category to its list of table entries, chooses
 * among them at random with a preference for matching context, and copies their frames into a
 * fresh block. Word generation turns a pronunciation into a chain of categories and runs one
 * lookup for each inner link. A lookup also rewrites the database's seed, so it counts as a write
 * when threads share a database.
 */
#include "feats_db.h"

#include <android/log.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "../graph/names_pruning.h"
#include "../search/phone_table.h"
#include "../support/ps_support.h"
#include "../support/random.h"
#include "holders.h"
#include "verification.h"

#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {

// Bounds the search for a substitute category in Speaker_findDBData, where each random substitute
// may itself be absent from the database.
constexpr int kMaxReplacements = 32;

// Grows the array by one element; count is the number of elements before the call, and raising it
// is the caller's part. The block may move, so pointers and references into the array are stale
// afterwards. Elements move as raw bytes, so T must be a plain record.
template <class T>
void Append(T** array, uint32_t count, const T& value) {
    *array = static_cast<T*>(DBRealloc(*array, sizeof(T) * (count + 1u)));
    (*array)[count] = value;
}

// Closes a file. Segments of a 10-frame file starting at 0 and 4 are followed by an entry with
// first frame 10, which gives them lengths 4 and 6. Its category -1 also reads as "no neighbour"
// in context comparisons.
void AppendEnd(FeatsDB* db, int32_t frames) {
    Append(&db->segments, db->numSegments++, FeatsSegment{-1, -1, frames});
}

// The result indexes both cats and catSegments, which run in parallel.
int CatIndex(const FeatsDB* db, int32_t category) {
    for (uint32_t c = 0; c < db->numCats; ++c)
        if (db->cats[c] == category) return static_cast<int>(c);
    return -1;
}

// Rows into one zeroed block of frames x dim values; Speaker_freeRows releases both.
int16_t** NewRows(uint32_t frames, uint32_t dim) {
    // The extra value keeps the request above zero bytes when there are no frames or no features.
    auto* block = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (static_cast<size_t>(frames) * dim + 1)));
    auto** rows = static_cast<int16_t**>(DBMalloc(sizeof(int16_t*) * (frames ? frames : 1)));
    // With zero frames the loop below sets nothing; this line keeps the block reachable through
    // the row array.
    rows[0] = block;
    for (uint32_t f = 0; f < frames; ++f) rows[f] = block + static_cast<size_t>(f) * dim;
    return rows;
}

// A segment entry taken from a stored database is outside input: its file, its first
// frame and the entry that ends it must lie inside the database before frames are read.
bool SegmentFrames(const FeatsDB* db, uint32_t entry, uint32_t* first, uint32_t* end) {
    // The last entry of the table can't be a segment, because nothing after it gives its end.
    if (entry + 1 >= db->numSegments) return false;
    const FeatsSegment& e = db->segments[entry];
    const FeatsSegment& after = db->segments[entry + 1];
    // A negative category or file marks a closing entry, which holds no frames of its own.
    if (e.category < 0 || e.file < 0 || static_cast<uint32_t>(e.file) >= db->numFiles) return false;
    const FeatsFile& f = db->files[e.file];
    // Equal first frames pass and give an empty segment. The entry after must belong to the same
    // file or be a closing one; otherwise its first frame would count in another file.
    if (e.firstFrame < 0 || after.firstFrame < e.firstFrame || static_cast<uint32_t>(after.firstFrame) > f.frames ||
        f.rows == nullptr || (after.file != e.file && after.file != -1))
        return false;
    *first = static_cast<uint32_t>(e.firstFrame);
    *end = static_cast<uint32_t>(after.firstFrame);
    return true;
}

// Random choices of one lookup: seeded with the database's seed, which the first value
// replaces so that the next lookup chooses differently.
struct Chooser {
    std::unique_ptr<RandomState, void (*)(RandomState*)> rng;
    explicit Chooser(FeatsDB* db) : rng(randomCreate(static_cast<int>(db->seed)), randomFree) {
        // Runs once for each Chooser, so even a lookup that fails later has moved the seed on.
        db->seed = static_cast<uint32_t>(randomNext(rng.get()));
        first = db->seed;
    }
    // The first call hands out the value that also became the new seed; later calls draw from the
    // generator.
    uint32_t next() {
        if (!used) {
            used = true;
            return first;
        }
        return static_cast<uint32_t>(randomNext(rng.get()));
    }
    // A draw of 1073741823 gives exactly 1.0, and an index scaled from it equals the list size.
    // That is why RelatedCategory checks each index against the size before using it.
    double fraction() { return next() / 1073741823.0; }
    uint32_t first = 0;
    bool used = false;
};

// A category of the same phone in another context, for one the database lacks; -1 on
// failure (logged).
int32_t RelatedCategory(const Names3* names, int32_t category, Chooser& choose) {
    const int p = findContextEntry(names, static_cast<uint16_t>(category));
    if (p < 0) {
        SPEAKER_LOG("Error: can't find phoneme corresponding to category %d\n", category);
        return -1;
    }
    const NamesTriphone& t = names->phones[p];
    const uint32_t n = phones::phoneCount(names);
    // cList holds one layer of n x n contexts per state, and the substitute comes from the same
    // layer, so the state stays the same. With n = 40 a layer has 1600 entries: a match at k =
    // 3500 lies in layer 2, and a draw of 100 takes entry 3300. A category not found in cList
    // falls through to the left and right lists.
    if (phones::hasTriphones(names, p)) {
        for (int32_t k = 0; k < t.cLength; ++k) {
            if (static_cast<uint16_t>(t.cList[k]) != static_cast<uint16_t>(category)) continue;
            const uint32_t layer = static_cast<uint32_t>(k) / (n * n);
            const uint32_t size = n * n;
            const auto at = static_cast<uint32_t>(choose.fraction() * size);
            if (at >= size) {
                SPEAKER_LOG("Error: randIdx = %u, size = %u\n", at, size);
                return -1;
            }
            return resolveModel(static_cast<uint16_t>(t.cList[layer * size + at]), names);
        }
    }
    const uint32_t left = t.aLength > 0 ? uint32_t(t.aLength) : 0, right = t.bLength > 0 ? uint32_t(t.bLength) : 0;
    // One index is drawn for whichever list is used below, so both must have the same length.
    if (left != right) {
        SPEAKER_LOG("Error in findDBData: L=%u != R=%u\n", left, right);
        return -1;
    }
    const auto at = static_cast<uint32_t>(choose.fraction() * left);
    // Also catches empty lists: the index is then 0 and so is the size.
    if (at >= left) {
        SPEAKER_LOG("Error: randIdx = %u, size = %u\n", at, left);
        return -1;
    }
    // Keeps the substitute on the side the category came from. A category that isn't in bList is
    // replaced from aList.
    bool inRight = false;
    for (uint32_t k = 0; k < right && t.bList != nullptr; ++k) inRight |= static_cast<uint16_t>(t.bList[k]) == category;
    const int16_t* list = inRight ? t.bList : t.aList;
    if (list == nullptr) return -1;
    return resolveModel(static_cast<uint16_t>(list[at]), names);
}

// Called before any check can fail, so a caller that ignores a 0 result sees null and zeros
// instead of stale values. Any of the pointers may be null.
void ClearOut(int16_t*** frames, uint32_t* frameCount, uint32_t* dimension) {
    if (frames != nullptr) *frames = nullptr;
    if (frameCount != nullptr) *frameCount = 0;
    if (dimension != nullptr) *dimension = 0;
}

}  // namespace

FeatsDB* featsDBCreate(const Names3* names) {
    auto* db = static_cast<FeatsDB*>(DBCalloc(sizeof(FeatsDB)));
    // Without names the checksum is 0, which makes Speaker_findDBData skip its comparison.
    db->namesCrc = names != nullptr ? NamesChecksum(names) : 0;
    // Gives the first real segment an entry before it whose category is -1, like the first segment
    // of each later file.
    AppendEnd(db, 0);
    return db;
}

// The struct assignment carries the plain values over, but it also copies the source's pointers.
// Each of them is then replaced by a copy, and a pointer field added to FeatsDB needs the same
// treatment here, or two databases would share one block.
FeatsDB* featsDBCopy(const FeatsDB* db) {
    if (db == nullptr) return nullptr;
    auto* c = static_cast<FeatsDB*>(DBMalloc(sizeof(FeatsDB)));
    *c = *db;
    c->files = static_cast<FeatsFile*>(DBCalloc(sizeof(FeatsFile) * (db->numFiles ? db->numFiles : 1)));
    for (uint32_t i = 0; i < db->numFiles; ++i) {
        const FeatsFile& from = db->files[i];
        FeatsFile& to = c->files[i];
        to = from;
        to.data = DBDup(from.data, from.values);
        // Row pointers are rebuilt on the copied data; copied as they are, they would still point
        // into the source.
        to.rows = static_cast<int16_t**>(DBMalloc(sizeof(int16_t*) * (from.frames ? from.frames : 1)));
        for (uint32_t f = 0; f < from.frames; ++f)
            to.rows[f] = to.data + static_cast<size_t>(f) * (from.dim > 0 ? from.dim : 0);
    }
    c->cats = DBDup(db->cats, db->numCats);
    c->segments = DBDup(db->segments, db->numSegments);
    c->catSegments = static_cast<FeatsCatList*>(DBCalloc(sizeof(FeatsCatList) * (db->numCats ? db->numCats : 1)));
    for (uint32_t k = 0; k < db->numCats; ++k) {
        c->catSegments[k].count = db->catSegments[k].count;
        c->catSegments[k].entries = DBDup(db->catSegments[k].entries, db->catSegments[k].count);
    }
    c->pairFirst = DBDup(db->pairFirst, db->pairCount);
    c->pairSecond = DBDup(db->pairSecond, db->pairCount);
    c->list = DBDup(db->list, db->listCount);
    return c;
}

int Speaker_destroyFeatDB(FeatsDB* db) {
    if (db == nullptr) {
        SPEAKER_LOG("Error: Speaker_destroyFeatDB called with NULL object\n");
        return 0;
    }
    speakerFreeThroughType(db, 1, "speaker/speakerFeatsDB1");
    return 1;
}

// A phone's own name wins over an alias of the same text. An alias whose target is not below the
// phone count is passed over, and the search goes on.
uint16_t findPhoneme(const Names3* names, const char* name) {
    if (names != nullptr && name != nullptr) {
        for (uint32_t p = 0; p < phones::phoneCount(names); ++p) {
            const char* own = phones::phoneName(names, p);
            if (own != nullptr && strcmp(own, name) == 0) return static_cast<uint16_t>(p);
        }
        for (uint32_t m = 0; m < phones::tempCount(names); ++m) {
            const char* alias = phones::Text(names, names->maps[m].word);
            const auto p = static_cast<uint16_t>(names->maps[m].values[2]);
            if (alias != nullptr && strcmp(alias, name) == 0 && p < phones::phoneCount(names)) return p;
        }
    }
    SPEAKER_LOG("Error: can't find phoneme '%s' in names obj\n", name != nullptr ? name : "");
    return 0xFFFF;
}

int Speaker_addFileToFeatsDB(FeatsDB* db, int16_t* const* frames, uint32_t frameCount, uint32_t dimension,
                             const int16_t* categories, const int32_t* firstFrames, int16_t numSegments) {
    if (db == nullptr) {
        SPEAKER_LOG("Error: featsDB is NULL in Speaker_addFileToFeatsDB\n");
        return 0;
    }
    if (dimension == 0) {
        SPEAKER_LOG("Error: dimension of features is zero\n");
        return 0;
    }
    // Succeeds without adding anything, not even a closing entry, so numFiles stays as it was.
    if (frameCount == 0) return 1;
    // The dimension is kept in an int16_t, hence the limit. These checks and the loop below come
    // before the first append, so a refused file leaves the database unchanged. Frames ahead of
    // the first segment are allowed: they are stored and handed out by getFeatsDB, but no lookup
    // finds them.
    if (frames == nullptr || dimension > 0x7FFF || (numSegments > 0 && (categories == nullptr || firstFrames == nullptr)))
        return 0;
    // Segments must start inside the file in order, so each one ends where the next begins.
    for (int16_t k = 0; k < numSegments; ++k)
        if (firstFrames[k] < 0 || static_cast<uint32_t>(firstFrames[k]) >= frameCount ||
            (k > 0 && firstFrames[k] < firstFrames[k - 1]) || categories[k] < 0) {
            SPEAKER_LOG("Error: segment %d of the file is outside its %u frames\n", k, frameCount);
            return 0;
        }
    FeatsFile f{};
    f.frames = f.frames2 = frameCount;
    f.dim = static_cast<int16_t>(dimension);
    f.dim2 = dimension;
    f.values = frameCount * dimension;
    f.data = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * f.values));
    f.rows = static_cast<int16_t**>(DBMalloc(sizeof(int16_t*) * frameCount));
    for (uint32_t i = 0; i < frameCount; ++i) {
        f.rows[i] = f.data + static_cast<size_t>(i) * dimension;
        memcpy(f.rows[i], frames[i], sizeof(int16_t) * dimension);
    }
    // Taken before the append raises numFiles, so it is the new file's own index.
    const int32_t file = static_cast<int32_t>(db->numFiles);
    Append(&db->files, db->numFiles++, f);
    for (int16_t k = 0; k < numSegments; ++k) {
        int c = CatIndex(db, categories[k]);
        if (c < 0) {
            c = static_cast<int>(db->numCats);
            // Both appends must use the same old numCats, so only the second one raises it; this
            // keeps cats and catSegments parallel.
            Append(&db->catSegments, db->numCats, FeatsCatList{0, nullptr});
            Append(&db->cats, db->numCats++, categories[k]);
        }
        // The reference is taken after the appends, which may move catSegments.
        FeatsCatList& list = db->catSegments[c];
        // Records the index the segment is about to get, so it must run before the segment itself
        // is appended.
        Append(&list.entries, list.count++, static_cast<int32_t>(db->numSegments));
        Append(&db->segments, db->numSegments++, FeatsSegment{categories[k], file, firstFrames[k]});
    }
    // Gives the file's last segment its end.
    AppendEnd(db, static_cast<int32_t>(frameCount));
    return 1;
}

// Splits by whole files, not by frames, so chunks may differ widely in frame count. An empty
// database succeeds with null rows and zero counts, whatever the chunk numbers are.
int getFeatsDB(const FeatsDB* db, uint32_t chunk, uint32_t numChunks, int16_t*** frames, uint32_t* frameCount,
               uint32_t* dimension) {
    ClearOut(frames, frameCount, dimension);
    if (db == nullptr || frames == nullptr || frameCount == nullptr || dimension == nullptr) return 0;
    if (db->numFiles == 0) return 1;
    if (chunk >= numChunks) {
        SPEAKER_LOG("Error: chunk index %u >= number of chunks %u\n", chunk, numChunks);
        return 0;
    }
    if (db->numFiles < numChunks) {
        SPEAKER_LOG("Error: numChunks (%u) is too large; DB allows max of %u\n", numChunks, db->numFiles);
        return 0;
    }
    const float files = static_cast<float>(db->numFiles);
    // A chunk's upper bound uses the same formula as the next chunk's lower bound, so files are
    // neither repeated nor skipped. Ten files in 3 chunks give files 0 to 2, 3 to 5 and 6 to 9.
    const auto from = static_cast<uint32_t>(floorf(files * chunk / numChunks));
    const auto to = static_cast<uint32_t>(files * (chunk + 1) / numChunks);
    // Compared with the first file of the whole database, not of the chunk, so chunks that succeed
    // share one width.
    const int32_t dim = db->files[0].dim;
    uint32_t counted = 0;
    // Counts and checks first, so a dimension mismatch returns before there is a block to free.
    for (uint32_t i = from; i < to; ++i) {
        if (db->files[i].dim != dim) {
            SPEAKER_LOG("Error: different dimensions in DB: %d and %d\n", dim, db->files[i].dim);
            return 0;
        }
        counted += db->files[i].frames;
    }
    int16_t** rows = NewRows(counted, static_cast<uint32_t>(dim > 0 ? dim : 0));
    uint32_t copied = 0;
    for (uint32_t i = from; i < to; ++i)
        for (uint32_t f = 0; f < db->files[i].frames && copied < counted && db->files[i].rows != nullptr; ++f)
            memcpy(rows[copied++], db->files[i].rows[f], sizeof(int16_t) * dim);
    // A file with frames but no row pointers adds to the count and copies nothing; that ends here
    // as a failure.
    if (copied != counted) {
        SPEAKER_LOG("Error in getFeatsDB: %u != %u\n", copied, counted);
        Speaker_freeRows(rows);
        return 0;
    }
    *frames = rows;
    *frameCount = counted;
    *dimension = static_cast<uint32_t>(dim);
    return 1;
}

int Speaker_findDBData(Speaker* s, const Names3* names, int32_t category, uint32_t position, uint32_t numStates,
                       int32_t previous, int32_t next, uint32_t wanted, int16_t*** frames, uint32_t* frameCount,
                       uint32_t* dimension, int32_t* starts) {
    ClearOut(frames, frameCount, dimension);
    for (uint32_t j = 0; j < wanted && starts != nullptr; ++j) starts[j] = -1;
    auto* db = s != nullptr ? static_cast<FeatsDB*>(s->featsDB) : nullptr;
    if (db == nullptr) {
        SPEAKER_LOG("Error: Speaker_findDBData called with NULL featsDB object\n");
        return 0;
    }
    if (names == nullptr || frames == nullptr || frameCount == nullptr || dimension == nullptr) return 0;
    // Category numbers have meaning only within the names they were assigned under, so a database
    // made with other names is refused.
    if (db->namesCrc != 0 && db->namesCrc != NamesChecksum(names)) {
        SPEAKER_LOG("Error: Speaker_findDBData CRC mismatch: %u != %u\n", db->namesCrc, NamesChecksum(names));
        return 0;
    }
    Chooser choose(db);
    const int32_t asked = category;
    int c = CatIndex(db, category);
    // Replaces a category the database lacks by a related one until one is present. The one first
    // asked for is kept for the log line.
    for (int tries = 0; c < 0; ++tries) {
        if (tries >= kMaxReplacements) {
            SPEAKER_LOG("Error: can't find cat %d or %d in DB data; numCats=%u, tries=%d\n", asked, category,
                        db->numCats, tries);
            return 0;
        }
        category = RelatedCategory(names, category, choose);
        if (category < 0) return 0;
        // The neighbours were given for the category asked for. Clearing them makes the search
        // below start at pass 2, where context doesn't count.
        previous = next = -1;
        c = CatIndex(db, category);
    }
    const FeatsCatList& list = db->catSegments[c];
    std::vector<uint32_t> picked;
    std::vector<bool> taken(list.count, false);
    // Pass 0 wants both neighbours to match, pass 1 the neighbour on the state's outer side, and
    // pass 2 takes any segment. The search begins at 2 when both neighbours are unknown and at 1
    // when one is.
    const int firstPass = (previous < 0 && next < 0) ? 2 : (previous < 0 || next < 0) ? 1 : 0;
    const auto contextOf = [db](int64_t entry) -> int32_t {
        return entry >= 0 && entry < db->numSegments ? db->segments[entry].category : -1;
    };
    // Later passes only fill up what earlier ones left open, so better context comes first in
    // picked; taken keeps a segment from being chosen twice.
    for (int pass = firstPass; pass < 3 && picked.size() < wanted && list.count > 0; ++pass) {
        // A random start with wrap-around visits each entry once per pass. With 5 entries, a draw
        // of 10 gives 0, which becomes 4, and the order is 4, 0, 1, 2, 3.
        uint32_t start = choose.next() % list.count;
        if (start == 0) start = list.count - 1;
        for (uint32_t step = 0; step < list.count && picked.size() < wanted; ++step) {
            const uint32_t k = (start + step) % list.count;
            if (taken[k]) continue;
            const int64_t entry = list.entries[k];
            uint32_t first = 0, end = 0;
            if (entry < 0 || !SegmentFrames(db, static_cast<uint32_t>(entry), &first, &end)) {
                SPEAKER_LOG("Error: bad segment entry %lld of cat %d in DB data\n", static_cast<long long>(entry),
                            category);
                return 0;
            }
            bool fits = pass == 2;
            if (pass == 0) fits = contextOf(entry - 1) == previous && contextOf(entry + 1) == next;
            // The first state of a phone looks only at what precedes it and the last only at what
            // follows. A middle state fits nothing in this pass and waits for pass 2. If the
            // neighbour compared is negative, it matches a segment next to a closing entry.
            if (pass == 1 && position == 0) fits = contextOf(entry - 1) == previous;
            if (pass == 1 && numStates > 1 && position + 1 == numStates) fits = contextOf(entry + 1) == next;
            if (!fits) continue;
            taken[k] = true;
            picked.push_back(static_cast<uint32_t>(entry));
        }
    }
    // Also reached when wanted is 0, which therefore counts as a failure.
    if (picked.empty()) {
        SPEAKER_LOG("Error: can't find data\n");
        return 0;
    }
    const uint32_t dim = s->featDim;
    uint32_t total = 0;
    for (uint32_t entry : picked) {
        uint32_t first = 0, end = 0;
        // The result needs no check: each picked entry passed the same test when it was chosen.
        SegmentFrames(db, entry, &first, &end);
        total += end - first;
    }
    int16_t** rows = NewRows(total, dim);
    uint32_t at = 0;
    for (size_t j = 0; j < picked.size(); ++j) {
        uint32_t first = 0, end = 0;
        SegmentFrames(db, picked[j], &first, &end);
        const FeatsFile& f = db->files[db->segments[picked[j]].file];
        // Segments are numbered in the order picked; entries of starts beyond that number keep
        // their -1.
        if (starts != nullptr) starts[j] = static_cast<int32_t>(at);
        if (static_cast<uint32_t>(f.dim) != dim) SPEAKER_LOG("ERROR: feat lengths not same: %d != %d\n", f.dim, dim);
        // A file of another width is logged but still used. Narrower rows leave the rest of the
        // output row at the zeros NewRows put there, and wider rows are cut: with dim 20 and a
        // file of 16, values 16 to 19 stay 0.
        const uint32_t n = std::min<uint32_t>(dim, f.dim > 0 ? static_cast<uint32_t>(f.dim) : 0);
        for (uint32_t i = first; i < end; ++i) memcpy(rows[at++], f.rows[i], sizeof(int16_t) * n);
    }
    *frames = rows;
    *frameCount = total;
    *dimension = dim;
    return 1;
}

int Speaker_generateWord(Speaker* s, const Names3* names, const char* pronunciation, int16_t*** frames,
                         uint32_t* frameCount, uint32_t* dimension, AlignmentList** alignment) {
    ClearOut(frames, frameCount, dimension);
    if (alignment != nullptr) *alignment = nullptr;
    const char* refusal = nullptr;
    if (s == nullptr) refusal = "Error: Speaker_generateWord called with NULL spkr object\n";
    else if (s->featsDB == nullptr) refusal = "Error: Speaker_generateWord called with NULL featsDB object\n";
    else if (names == nullptr) refusal = "Error: Speaker_generateWord called with NULL names object\n";
    else if (pronunciation == nullptr) refusal = "Error: Speaker_generateWord called with NULL pronun string\n";
    else if (pronunciation[0] == '\0') refusal = "Error: Speaker_generateWord called with zero-length pronun\n";
    if (refusal != nullptr) {
        SPEAKER_LOG("%s", refusal);
        return 0;
    }
    if (frames == nullptr || frameCount == nullptr || dimension == nullptr) return 0;
    // Tokens are separated by runs of spaces and cut at their first comma, so "a,x b" names the
    // phones "a" and "b". One unknown phone fails the whole word.
    std::vector<uint16_t> word;
    for (const char* p = pronunciation; *p != '\0';) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ') ++end;
        if (end == p) break;
        std::string token(p, end);
        token = token.substr(0, token.find(','));
        const uint16_t phone = findPhoneme(names, token.c_str());
        if (phone == 0xFFFF) return 0;
        word.push_back(phone);
        p = end;
    }
    // Stands in as the neighbour beyond both ends of the word.
    const int32_t boundary = phones::pausePhone(names);
    const uint32_t n = phones::phoneCount(names);
    struct Step {
        int32_t category;
        uint32_t position, states;
    };
    // The chain of categories for the word, one step per state or context unit, with the step's
    // place within its phone for the context rules of Speaker_findDBData.
    std::vector<Step> steps;
    for (size_t i = 0; i < word.size(); ++i) {
        const uint32_t p = word[i];
        const int32_t left = i > 0 ? word[i - 1] : boundary, right = i + 1 < word.size() ? word[i + 1] : boundary;
        const NamesTriphone& t = names->phones[p];
        const uint32_t states = phones::stateCount(names, p);
        if (phones::hasTriphones(names, p)) {
            for (uint32_t st = 0; st < states; ++st) {
                // The layout is left, then right, within one layer per state. With n = 40, left 3,
                // right 7 and state 1 the index is 120 + 7 + 1600 = 1727. It is computed in 64
                // bits so that the bound check sees the true value.
                const int64_t at = int64_t(n) * left + right + int64_t(n) * n * st;
                if (left < 0 || right < 0 || at >= t.cLength) {
                    SPEAKER_LOG("Error: can't find right context for phn '%s': %d %u %u\n", phones::phoneName(names, p),
                                static_cast<int>(at), n, st);
                    return 0;
                }
                steps.push_back({resolveModel(static_cast<uint16_t>(t.cList[at]), names), st, states});
            }
            continue;
        }
        // A phone without triphones contributes its left, context-independent and right units in
        // this order. Position counts only the units that exist, so the first one present is at 0.
        uint32_t position = 0;
        if (phones::hasLeft(names, p))
            steps.push_back({resolveModel(phones::contextUnit(names, p, true, left < 0 ? 0xFFFF : left), names),
                             position++, states});
        if (phones::hasCI(names, p))
            steps.push_back({resolveModel(static_cast<uint16_t>(t.values[2]), names), position++, states});
        if (phones::hasRight(names, p))
            steps.push_back({resolveModel(phones::contextUnit(names, p, false, right < 0 ? 0xFFFF : right), names),
                             position++, states});
    }
    std::vector<Rows> pieces;
    std::vector<uint32_t> lengths;
    uint32_t total = 0;
    // The first and last steps serve only as context, so each lookup has a neighbour on both
    // sides. Five steps give 3 pieces; fewer than three give none, and the word succeeds with zero
    // frames. Writing k + 1 < size keeps the unsigned bound from wrapping when there are no steps.
    for (size_t k = 1; k + 1 < steps.size(); ++k) {
        int16_t** rows = nullptr;
        uint32_t count = 0, dim = 0;
        int32_t start = -1;
        // Asks for a single segment. Each lookup moves the seed, so generating the same word again
        // may join other segments.
        if (!Speaker_findDBData(s, names, steps[k].category, steps[k].position, steps[k].states,
                                steps[k - 1].category, steps[k + 1].category, 1, &rows, &count, &dim, &start))
            return 0;
        pieces.emplace_back(rows);
        lengths.push_back(count);
        total += count;
    }
    const uint32_t dim = s->featDim;
    int16_t** out = NewRows(total, dim);
    AlignmentList* list = alignment != nullptr ? AlignmentList_Create(static_cast<uint32_t>(pieces.size()), false) : nullptr;
    uint32_t at = 0;
    for (size_t j = 0; j < pieces.size(); ++j) {
        if (list != nullptr) {
            // The end is one past the piece's last frame and equals the start of the next piece.
            list->startFrame[j] = static_cast<uint16_t>(at);
            list->endFrame[j] = static_cast<uint16_t>(at + lengths[j]);
            // Pieces begin at step 1, hence j + 1. The id is the category asked for, even where
            // the lookup used a substitute.
            list->id[j] = static_cast<uint16_t>(steps[j + 1].category);
            const char* name = phones::unitName(names, list->id[j]);
            // A unit without a name gets its own copy of an empty string, terminator included, so
            // entries are handled alike.
            list->text[j] = DBDup(name != nullptr ? name : "", static_cast<int64_t>(strlen(name != nullptr ? name : "") + 1));
        }
        for (uint32_t f = 0; f < lengths[j]; ++f) memcpy(out[at++], pieces[j].get()[f], sizeof(int16_t) * dim);
    }
    *frames = out;
    *frameCount = total;
    *dimension = dim;
    if (alignment != nullptr) *alignment = list;
    return 1;
}
