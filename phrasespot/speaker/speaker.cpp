/*
 * Keeps a speaker's subjects with their recording slots, and a ring of feature frames from which
 * the last result can be cut. The Speaker record owns its subjects, ring and last result, and the
 * functions here share no other state. Speaker_create builds the ring and a first subject;
 * loadFeatBuf later replaces ring content and alignment together. Speaker_linearizeData then uses
 * that alignment to copy the phrase's frames out in time order, and lastResultLabels turns the
 * same alignment into labels per frame. Speaker_destroy must come last, as it releases whatever
 * the record still holds.
 */
#include "speaker.h"

#include <string.h>
#include <time.h>

#include "../api/zqv.h"
#include "../api/zqv_session.h"
#include "../container/cntr.h"
#include "../support/ps_support.h"
#include "android/log.h"

namespace {

#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

// Overwrites the whole record without freeing anything, so it may only be given one that owns
// nothing yet: the fresh record in Speaker_create or the newly grown one in Speaker_addSubject.
void subjectDefaults(SpeakerSubject* s, uint16_t id, uint32_t maxRecordings) {
    memset(s, 0, sizeof(*s));
    s->id = id;
    s->maxRecordings = maxRecordings;
    s->dither = 0.06f;
    s->param512 = 512;
    const uint32_t rateBits = 0x3E2AAAC1u;  // 0.166667 as the device stores it
    // Copies the bits as they are. A plain assignment would convert the integer's value instead
    // and give a rate of about 1.04 billion.
    memcpy(&s->learnRate, &rateBits, sizeof(float));
    s->rateDecay = 0.95f;
    s->numPasses = 1;
}

// The networks lie in one block, so their arrays go first and the block last. `count` must not
// exceed the records in the block, as their pointers are read from it.
void freeNets(CnnC* nets, int count) {
    if (nets == nullptr) return;
    for (int i = 0; i < count; ++i) {
        DBFree(nets[i].sigmoidTable);
        DBFree(nets[i].logSigmoidTable);
        DBFree(nets[i].rowScales);
        DBFree(nets[i].weights);
    }
    DBFree(nets);
}

// Empties a subject without removing it: the ID, the recording limit and the training settings
// stay, so new recordings can be taken at once. Pointers are nulled and counts zeroed together,
// which keeps later loops over the record from reaching freed memory.
void freeSubject(SpeakerSubject* s) {
    for (uint32_t i = 0; i < s->numRecordings && s->recordings != nullptr; ++i) DBFree(s->recordings[i].data);
    DBFree(s->recordings);
    s->recordings = nullptr;
    s->numRecordings = 0;
    // A subject read from a file may hold its network without the trained flag, or the
    // other way round; at least one record is there whenever the pointer is.
    freeNets(s->speakerNet, s->trained > 0 ? s->trained : 1);
    s->speakerNet = nullptr;
    DBFree(s->inputMask);
    s->inputMask = nullptr;
    s->inputMaskLen = 0;
    DBFree(s->ignoredCats);
    s->ignoredCats = nullptr;
    s->numIgnoredCats = 0;
    freeNets(s->antiNet, s->hasAntiNet > 0 ? s->hasAntiNet : 1);
    s->antiNet = nullptr;
    s->trained = 0;
    s->adapted = 0;
    s->hasAntiNet = 0;
}

// A fresh zeroed ring; with `frames`, those go to its first positions before the old ring
// is freed, since they may be rows of the old ring itself.
void allocateRing(Speaker* s, int16_t* const* frames = nullptr, uint32_t frameCount = 0) {
    // The sizes come from the record, so featDim, featBufLen and featBufValues must be set before
    // the call. A ring of no frames still gets one element per array.
    auto* buffer = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (s->featBufValues ? s->featBufValues : 1)));
    auto* rows = static_cast<int16_t**>(DBCalloc(sizeof(int16_t*) * (s->featBufLen ? s->featBufLen : 1)));
    // Rows point into the single value block and are never freed one by one. With 20 features, row
    // 3 starts at value 60.
    for (uint32_t i = 0; i < s->featBufLen; ++i) rows[i] = buffer + static_cast<size_t>(i) * s->featDim;
    for (uint32_t i = 0; i < frameCount; ++i) memcpy(rows[i], frames[i], sizeof(int16_t) * s->featDim);
    DBFree(s->featBuf);
    DBFree(s->featRows);
    s->featBuf = buffer;
    s->featRows = rows;
}

// Gives the first match's position in the subject array, which changes when an earlier subject is
// removed. IDs are stored in 16 bits, so a negative or larger `id` matches nothing.
int findIndex(const Speaker* s, int id) {
    for (uint16_t i = 0; i < s->numSubjects; ++i)
        if (s->subjects[i].id == id) return i;
    return -1;
}

// A last result that can be cut out: present, with entries, and spans that do not run
// backwards.
const SpeakerModList* usableResult(const Speaker* s) {
    const SpeakerModList* r = s->hasLastResult ? s->lastResult : nullptr;
    if (r == nullptr || r->count == 0 || r->starts == nullptr || r->ends == nullptr || r->ids == nullptr) return nullptr;
    return r;
}

}  // namespace

// The anti-speaker data, gender model and features database are freed through their
// container types, which know every array they own.
void speakerFreeThroughType(void* record, int count, const char* type) {
    if (record == nullptr) return;
    // The session lives only for this call: it is needed to look up the schema that tells which
    // fields own memory.
    zqvSession* session = zqvSessionCreate();
    zqvTypeSchema* t = nullptr;
    // Records lie back to back, recordSize bytes apart. A count of zero or less is taken as one,
    // since a pointer that is set means at least one record.
    if (session != nullptr && Cntr_FindType(session, type, &t) == CNTR_OK)
        for (int i = 0; i < (count > 0 ? count : 1); ++i)
            Cntr_FreeFields(session, t, static_cast<uint8_t*>(record) + static_cast<size_t>(i) * t->recordSize);
    zqvSessionDestroy(session);
    DBFree(record);
}

// Copies the four arrays as well as the record, so the copy has its own lifetime and is released
// with speakerModListFree. `l` must not be null.
SpeakerModList* speakerModListCopy(const SpeakerModList* l) {
    auto* c = static_cast<SpeakerModList*>(DBCalloc(sizeof(SpeakerModList)));
    c->count = l->count;
    c->starts = DBDup(l->starts, l->count);
    c->ends = DBDup(l->ends, l->count);
    c->ids = DBDup(l->ids, l->count);
    c->scores = DBDup(l->scores, l->count);
    return c;
}

void speakerModListFree(SpeakerModList* l) {
    if (l == nullptr) return;
    DBFree(l->starts);
    DBFree(l->ends);
    DBFree(l->ids);
    DBFree(l->scores);
    DBFree(l);
}

Speaker* Speaker_create(int subjectId, uint32_t maxRecordings, uint32_t numStates, int frameSize, int16_t featDim) {
    // Every refusal comes before the first allocation, so the error returns have nothing to
    // release.
    if (frameSize <= 0 || numStates == 0) {
        SPEAKER_LOG("Error in Speaker_create(): numStates = %u, frameSize = %d\n", numStates, frameSize);
        return nullptr;
    }
    if (featDim <= 0) {
        SPEAKER_LOG("Error in Speaker_create(): featDim = %d\n", featDim);
        return nullptr;
    }
    if (subjectId == SPEAKER_NO_SUBJECT) {
        SPEAKER_LOG("Error: subject ID of %d is not allowed\n", subjectId);
        return nullptr;
    }
    // The ring gets 200 / frameSize frames per state, rounded to the nearest whole frame. Ten
    // states with a frame size of 30 give 66.67, plus 0.5 is 67.17, cut to 67. The 200.0 makes
    // this a double calculation, so a large numStates cannot overflow.
    const double frames = numStates * 200.0 / frameSize + 0.5;
    // Leaves at most 65534 frames, so that the length also fits the 16-bit featStopIdx. The log
    // clamps the figure because converting a double beyond the 32-bit range is undefined.
    if (frames >= 65535.0) {
        SPEAKER_LOG("Error: circular buffer too long at %u frames (max is %d)\n",
                    frames < 4294967295.0 ? static_cast<uint32_t>(frames) : 0xFFFFFFFFu, 65534);
        return nullptr;
    }
    auto* s = static_cast<Speaker*>(DBCalloc(sizeof(Speaker)));
    s->featDim = static_cast<uint16_t>(featDim);
    s->featDim2 = s->featDim;
    s->featBufLen = s->featBufLen2 = static_cast<uint32_t>(frames);
    // Has to be known before allocateRing, which sizes the value block by it.
    s->featBufValues = s->featBufLen * s->featDim;
    allocateRing(s);
    s->featStartIdx = -1;
    s->featStopIdx = static_cast<uint16_t>(s->featBufLen);
    s->active = s->capture = 1;
    s->maxRecordings = maxRecordings;
    s->numSubjects = 1;
    s->subjects = static_cast<SpeakerSubject*>(DBCalloc(sizeof(SpeakerSubject)));
    subjectDefaults(&s->subjects[0], static_cast<uint16_t>(subjectId), maxRecordings);
    return s;
}

int Speaker_addSubject(Speaker* s, int id) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_addSubject called with NULL speaker object\n");
        return 0;
    }
    if (id == SPEAKER_NO_SUBJECT || id < 0 || id > 0xFFFF) {
        SPEAKER_LOG("Error: subject ID of %d is not allowed\n", id);
        return 0;
    }
    if (findIndex(s, id) >= 0) {
        SPEAKER_LOG("Error: subject ID %d already exists in speaker object\n", id);
        return 0;
    }
    if (s->numSubjects == 0xFFFE) return 0;  // the count and the not-found index are 16-bit
    // Growing the array may move it, so a SpeakerSubject pointer taken earlier is no longer valid
    // afterwards, while indexes are. The count goes up only once the new record is filled in.
    s->subjects = static_cast<SpeakerSubject*>(DBRealloc(s->subjects, sizeof(SpeakerSubject) * (s->numSubjects + 1u)));
    subjectDefaults(&s->subjects[s->numSubjects], static_cast<uint16_t>(id), s->maxRecordings);
    ++s->numSubjects;
    return 1;
}

uint16_t Speaker_findSubjectIdx(Speaker* s, int id) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_findSubjectIdx called with NULL speaker object\n");
        return 0;
    }
    int i = findIndex(s, id);
    return i < 0 ? SPEAKER_NO_SUBJECT : static_cast<uint16_t>(i);
}

int Speaker_IDlist(Speaker* s, int id, uint16_t** list, uint16_t* count) {
    // Both outputs are cleared first, so they are defined on the early return too. With no
    // subjects the list stays null; otherwise the caller has to free it.
    if (list != nullptr) *list = nullptr;
    if (count != nullptr) *count = 0;
    if (s == nullptr) {
        SPEAKER_LOG("Warning: Speaker_IDlist called with NULL speaker object\n");
        return 0;
    }
    if (list != nullptr && s->numSubjects != 0) {
        *list = static_cast<uint16_t*>(DBMalloc(sizeof(uint16_t) * s->numSubjects));
        for (uint16_t i = 0; i < s->numSubjects; ++i) (*list)[i] = s->subjects[i].id;
    }
    if (count != nullptr) *count = s->numSubjects;
    return findIndex(s, id) >= 0 ? 1 : 0;
}

int freeSubjectMemory(Speaker* s, int id) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: freeSubjectMemory called with NULL speaker object\n");
        return 0;
    }
    if (s->subjects == nullptr || s->numSubjects == 0) {
        SPEAKER_LOG("Error: freeSubjectMemory called with NULL subject object\n");
        return 0;
    }
    int i = findIndex(s, id);
    if (i < 0) {
        SPEAKER_LOG("Error: subject ID %d not found in speaker object\n", id);
        return 0;
    }
    // The record stays in the array, so the subject count and the indexes of all subjects are
    // unchanged.
    freeSubject(&s->subjects[i]);
    return 1;
}

// Drops recordings, networks, mask and ignored categories but leaves the ID enrolled;
// Speaker_removeSubject is the one that takes the subject out.
int Speaker_reset(Speaker* s, int id) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_reset called with NULL speaker object\n");
        return 0;
    }
    if (findIndex(s, id) < 0) {
        SPEAKER_LOG("Error: subject ID %d not found in speaker object\n", id);
        return 0;
    }
    int rc = freeSubjectMemory(s, id);
    if (rc != 1) SPEAKER_LOG("Error freeing subject memory\n");
    return rc;
}

int Speaker_removeSubject(Speaker* s, int id) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_removeSubject called with NULL speaker object\n");
        return 0;
    }
    int i = s->numSubjects != 0 ? findIndex(s, id) : -1;
    // An ID that is not there counts as removed already: the result is 1, with a warning only if
    // the speaker has other subjects.
    if (i < 0) {
        if (s->numSubjects != 0) SPEAKER_LOG("Warning: subject ID %d not found in speaker object\n", id);
        return 1;
    }
    freeSubject(&s->subjects[i]);
    // The later records move down with the pointers they own, so nothing is copied deeply or freed
    // twice. With four subjects and index 1 removed, 4 - 1 - 1 = 2 records move, and their indexes
    // drop by one.
    memmove(&s->subjects[i], &s->subjects[i + 1], sizeof(SpeakerSubject) * (s->numSubjects - i - 1u));
    if (--s->numSubjects == 0) {
        DBFree(s->subjects);
        s->subjects = nullptr;
    }
    return 1;
}

int Speaker_resetBuffers(Speaker* s) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_resetBuffers called with NULL speaker object\n");
        return 0;
    }
    // Only the alignment goes; the ring's frames and indexes stay. Speaker_linearizeData and
    // lastResultLabels return null until loadFeatBuf brings a new alignment.
    speakerModListFree(s->lastResult);
    s->lastResult = nullptr;
    s->hasLastResult = 0;
    return 1;
}

int Speaker_destroy(Speaker* s) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_destroy called with NULL speaker object\n");
        return 0;
    }
    // A speaker whose subjects were all removed skips this loop, which matters because
    // freeSubjectMemory reports an error for an empty subject array.
    for (int i = s->numSubjects; i-- > 0;) {
        int rc = freeSubjectMemory(s, s->subjects[i].id);
        if (rc != 1) return rc;
    }
    DBFree(s->subjects);
    speakerFreeThroughType(s->featsDB, s->featsDBCount, "speaker/speakerFeatsDB1");
    DBFree(s->featBuf);
    DBFree(s->featRows);
    speakerModListFree(s->lastResult);
    speakerFreeThroughType(s->antiData, s->antiCount, "speaker/speakerAntiData3");
    speakerFreeThroughType(s->genderModel, s->genderModelCount, "speaker/sfa1");
    DBFree(s);
    return 1;
}

int takeRecordingSlot(Speaker* s, uint16_t subjectIndex, int16_t score, int force) {
    if (s == nullptr || subjectIndex >= s->numSubjects) return -2;
    SpeakerSubject* sub = &s->subjects[subjectIndex];
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    // While the subject is below its limit a new slot is added whatever the score; scores are
    // compared only once the limit is reached.
    if (sub->numRecordings < sub->maxRecordings) {
        if (sub->numRecordings >= 0xFFFFFFFEu) {
            SPEAKER_LOG("Error: attempting to add more than %d recordings\n", static_cast<int>(sub->numRecordings));
            return -2;
        }
        sub->recordings = static_cast<SpeakerRecording*>(
            DBRealloc(sub->recordings, sizeof(SpeakerRecording) * (sub->numRecordings + 1u)));
        SpeakerRecording* slot = &sub->recordings[sub->numRecordings];
        memset(slot, 0, sizeof(*slot));
        slot->score = score;
        slot->time = now;
        return static_cast<int>(sub->numRecordings++);
    }
    int worst = -1;
    // Starts above the int16 range, so the first recording is always taken as the worst so far. A
    // limit of zero leaves nothing to compare and ends in -2.
    int32_t worstScore = 0x7FFFFFFF;
    uint32_t worstTime = now;
    for (uint32_t i = 0; i < sub->numRecordings; ++i) {
        const SpeakerRecording& r = sub->recordings[i];
        // The lowest score loses, and among equal scores the oldest. With scores 5, 3, 3 written
        // at times 10, 30, 20, index 1 replaces index 0 and index 2 then replaces index 1.
        if (r.score < worstScore || (r.score == worstScore && r.time < worstTime)) {
            worst = static_cast<int>(i);
            worstScore = r.score;
            worstTime = r.time;
        }
    }
    if (worst < 0) {
        SPEAKER_LOG("Error: worst score index not found, but numFiles = %d\n", static_cast<int>(sub->numRecordings));
        return -2;
    }
    // An equal score does not replace: a worst score of 3 turns down a new 3 unless `force` is
    // set.
    if (!force && worstScore >= score) return -1;
    SPEAKER_LOG("Replacing file %u (score=%d) -> (score=%d)\n", static_cast<unsigned>(worst), worstScore, score);
    // Only score and time change here. The slot still holds the old recording's data and
    // numValues, which are the caller's to replace.
    sub->recordings[worst].score = score;
    sub->recordings[worst].time = now;
    return worst;
}

int loadFeatBuf(Speaker* s, const SpeakerModList* alignment, int16_t* const* frames, uint32_t frameCount,
                int dimension) {
    if (s == nullptr || alignment == nullptr) return 0;
    // The old result is freed before the copy is made, so `alignment` must not be the speaker's
    // own lastResult. The new one stays in place even if a check below refuses the frames.
    speakerModListFree(s->lastResult);
    s->lastResult = speakerModListCopy(alignment);
    s->hasLastResult = 1;
    if (dimension != s->featDim) {
        SPEAKER_LOG("Error: feature dimension %d not the same as expected value %d\n", dimension, s->featDim);
        return 0;
    }
    if (frameCount > s->featBufLen) {
        SPEAKER_LOG("Error: number of frames %u > buffer length %u\n", frameCount, s->featBufLen);
        return 0;
    }
    if (frameCount != 0 && frames == nullptr) return 0;
    allocateRing(s, frames, frameCount);
    // The frames now start at row 0 in time order and the phrase ends at the newest one: 50 frames
    // give a stop index of 49 and no delay.
    s->featStartIdx = 0;
    s->featStopIdx = static_cast<uint16_t>(frameCount - 1);
    s->delay = 0;
    return 1;
}

void Speaker_freeRows(int16_t** rows) {
    if (rows == nullptr) return;
    // Row 0 points at the start of the shared block, so the rows must not have been reordered
    // before this call.
    DBFree(rows[0]);
    DBFree(rows);
}

int16_t** Speaker_linearizeData(Speaker* s, uint32_t* frameCount, uint32_t* dimension) {
    if (frameCount != nullptr) *frameCount = 0;
    if (dimension != nullptr) *dimension = 0;
    const SpeakerModList* r = s != nullptr ? usableResult(s) : nullptr;
    if (r == nullptr) {
        SPEAKER_LOG("Error: called Speaker_linearizeData() with NULL mod list\n");
        return nullptr;
    }
    const int32_t begin = r->starts[0], end = r->ends[r->count - 1], length = end - begin;
    const int32_t L = static_cast<int32_t>(s->featBufLen);
    // The phrase is the half-open range from bFrame to eFrame, counted back from the newest frame
    // and wrapped at the ring's length. With 100 ring frames, stop index 10, delay 5 and length
    // 30, eFrame is 6 and bFrame is 6 - 30 + 100 = 76: rows 76 to 99 and then 0 to 5 are copied,
    // 24 + 6 = 30.
    int32_t eFrame = static_cast<int32_t>(s->featStopIdx) - s->delay + 1;
    if (eFrame < 0) eFrame += L;
    int32_t bFrame = eFrame - length;
    if (bFrame < 0) bFrame += L;
    // The length and the ring positions come from a result and a ring that may not
    // agree (a result longer than the ring): every copy stays inside both.
    const bool fits = length > 0 && length <= L && eFrame <= L && bFrame >= 0 && bFrame < L;
    int32_t copied = 0;
    int16_t** rows = nullptr;
    if (fits) {
        auto* block = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * static_cast<size_t>(length) * s->featDim));
        rows = static_cast<int16_t**>(DBMalloc(sizeof(int16_t*) * static_cast<size_t>(length)));
        for (int32_t i = 0; i < length; ++i) rows[i] = block + static_cast<size_t>(i) * s->featDim;
        // When eFrame equals the ring's length, `c` wraps to 0 and never meets it; the count of
        // copied rows then ends the loop.
        for (int32_t c = bFrame; c != eFrame && copied < length;) {
            memcpy(rows[copied++], s->featRows[c], sizeof(int16_t) * s->featDim);
            if (++c == L) {
                if (eFrame == 0) break;
                c = 0;
            }
        }
    }
    // A partial cut is never handed out: the rows are freed and both outputs keep the zeros set at
    // the top.
    if (!fits || copied != length) {
        SPEAKER_LOG("Error! %d not equal to %d", copied, length);
        SPEAKER_LOG("Error! %d not equal to %d\n", copied, length);
        SPEAKER_LOG("wrdBegin = %d, wrdEnd = %d\n", begin, end);
        SPEAKER_LOG("delay = %d\n", s->delay);
        SPEAKER_LOG("featStopIdx = %d\n", s->featStopIdx);
        SPEAKER_LOG("featBufLen = %d\n", static_cast<int>(s->featBufLen));
        SPEAKER_LOG("bFrame = %d, eFrame = %d\n", bFrame, eFrame);
        SPEAKER_LOG("bIdx = %d cIdx = %d\n", bFrame, bFrame + copied);
        Speaker_freeRows(rows);
        return nullptr;
    }
    if (frameCount != nullptr) *frameCount = static_cast<uint32_t>(length);
    if (dimension != nullptr) *dimension = s->featDim;
    return rows;
}

uint16_t* lastResultLabels(Speaker* s, uint32_t frameCount) {
    const SpeakerModList* r = s != nullptr ? usableResult(s) : nullptr;
    if (r == nullptr) {
        SPEAKER_LOG("Error: called Speaker_linearizeData() with NULL mod list\n");
        return nullptr;
    }
    auto* labels = static_cast<uint16_t*>(DBMalloc(sizeof(uint16_t) * (frameCount ? frameCount : 1)));
    const int32_t first = r->starts[0];
    // The entry index only moves forward, since the ends are expected to rise. With a first start
    // of 10 and ends of 14 and 20, frames 0 to 3 get the first ID, 4 to 9 the second and later
    // ones 0xFFFF. Only the first start is read, so a gap between entries takes the later entry's
    // label.
    uint32_t entry = 0;
    for (uint32_t i = 0; i < frameCount; ++i) {
        while (entry < r->count && static_cast<int32_t>(r->ends[entry]) - first <= static_cast<int32_t>(i)) ++entry;
        labels[i] = entry < r->count ? r->ids[entry] : 0xFFFF;
    }
    return labels;
}

int Speaker_noop(void) { return 0; }

int Speaker_version(const char** text) {
    // Points at a string constant, which the caller must not free.
    if (text != nullptr) *text = "unknown";
    return 0;
}
