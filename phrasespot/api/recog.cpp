// Recognisers and searches: creation from object files, binding a search to a
// recogniser, destruction, and the sample-rate entry points.
#include "recog.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <memory>

#include "../container/cntr.h"
#include "../speaker/speaker_net.h"
#include "zqv_session.h"

namespace {

// Payload of a "raw" container object. Length counts bytes and is signed because it comes from the
// container, so readers here test it before use. NewRaw and FreeRaw below allocate and release the
// header and the data as two separate blocks.
struct RawRecord {  // "raw"
    uint8_t* data;
    int32_t length;
};

// The first bytes of a raw object, as many as fit `size`; an empty object has no data
// at all and copies nothing.
void CopyRaw(void* destination, size_t size, const RawRecord* raw) {
    // Returning early leaves the destination as the caller set it, so callers zero their arrays
    // first and a short object yields zeros for the values it lacks.
    if (raw->data == nullptr || raw->length <= 0) return;
    memcpy(destination, raw->data, static_cast<size_t>(raw->length) < size ? static_cast<size_t>(raw->length) : size);
}

// Adapts fread to the reader callback. A short read is reported as end or error; with neither flag
// set the status is 0. The status pointer is optional.
size_t FileRead(void* destination, size_t size, size_t count, void* user, int* status) {
    FILE* f = static_cast<FILE*>(user);
    size_t n = fread(destination, size, count, f);
    if (status != nullptr) *status = n == count ? ZQV_READ_OK : feof(f) ? ZQV_READ_END : ferror(f) ? ZQV_READ_ERROR : 0;
    return n;
}

// The count must be the one the list was allocated with, because the list itself carries no
// terminator.
void FreeLabels(char** labels, uint16_t count) {
    if (labels == nullptr) return;
    for (uint16_t i = 0; i < count; ++i) DBFree(labels[i]);
    DBFree(labels);
}

// `count` newline-separated texts of a raw object; missing ones are empty.
char** SplitLabels(const RawRecord* raw, uint16_t count) {
    // At least one slot is allocated, so a count of zero still gives a real list rather than a
    // zero-sized request.
    auto** labels = static_cast<char**>(DBCalloc(sizeof(char*) * (count ? count : 1)));
    const uint8_t* p = raw->data;
    const uint8_t* end = raw->data + (raw->length > 0 ? raw->length : 0);
    // For "yes\nno" and a count of 3, the first pass copies 3 bytes and steps over the newline,
    // the second stops at the end with "no", and the third finds p equal to end and stores an
    // empty string. Texts beyond the count are ignored.
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = p;
        while (e < end && *e != '\n') ++e;
        size_t n = static_cast<size_t>(e - p);
        labels[i] = static_cast<char*>(DBCalloc(n + 1));
        // The zeroed block of n + 1 bytes already supplies the terminator. Skipping n == 0 keeps
        // memcpy away from the null data pointer of an empty object.
        if (n) memcpy(labels[i], p, n);
        p = e < end ? e + 1 : e;
    }
    return labels;
}

// Releases a description read from a container; a shared one is left alone. The model, feature,
// names and duration pointers are views into the records of the four objects, so freeing the
// objects is what releases them.
void FreeDesc(zqvFrontDesc* d) {
    if (d == nullptr || d->shared) return;
    for (zqvObject* o : d->objects)
        if (o != nullptr) Cntr_ObjectFree(d->session, o);
    FreeLabels(d->labels1, d->labelCount);
    FreeLabels(d->labels2, d->labelCount);
    DBFree(d);
}

// Frames one pipe call may produce (see the frame slots of the recogniser record).
int16_t SlotCount(uint32_t maxSamples, uint32_t rate, float period, uint32_t lead) {
    // With 4000 samples at 16000 Hz, a period of 10 and a lead of 300: 250 ms give 25 frames, the
    // lead adds 30, and 3 spare slots make 58. Rate and period must be non-zero, which Build
    // checks before calling.
    double ms = static_cast<double>(maxSamples) * 1000.0 / rate;
    int64_t slots = static_cast<int64_t>(ceil(ms / period)) + static_cast<int64_t>(lead / period) + 3;
    return static_cast<int16_t>(slots);
}

// The parts every recogniser built from a description shares: front end, acoustic
// model, frame slots, endpointer. Null with the text set under `function`.
zqvRecog* Build(zqvSession* s, const char* function, zqvFrontDesc* d, uint32_t maxSamples, uint16_t preroll,
                uint8_t endpointer) {
    // The zeroed record matters: zqvRecogDestroy can run on it after any failed step below,
    // because parts that do not exist yet are still null.
    auto* r = static_cast<zqvRecog*>(DBCalloc(sizeof(zqvRecog)));
    r->netCount = 1;
    r->desc = d;
    r->lastDetectionEnd = 0xFFFFFFFF;
    auto fail = [&](const char* reason) {
        // The text is handed over first because the reason may live in a local buffer of Build,
        // which is gone once it returns.
        zqvFail(s, function, reason);
        r->desc = nullptr;  // the caller releases it
        zqvRecogDestroy(r);
        return static_cast<zqvRecog*>(nullptr);
    };
    if (d->acousticModel == nullptr) return fail("No acoustic model or dtwsv model found");
    // The period sizes the frame slots and the endpointer: a file's NaN or absurd value
    // is no feature object.
    if (d->features == nullptr) return fail("No feature object found");
    if (const char* fault = featObCFault(d->features)) {
        char reason[96];
        snprintf(reason, sizeof reason, "Damaged feature object: %s", fault);
        return fail(reason);
    }
    // The comparisons are written negated so that NaN is rejected too: NaN >= 1.0 is false, and
    // its negation takes the failure branch. A plain "< 1.0 or > 1000.0" would let NaN through to
    // the divisions in SlotCount.
    if (!(d->features->framePeriod >= 1.0f) || !(d->features->framePeriod <= 1000.0f) || d->features->sampleRate == 0)
        return fail("Damaged feature object: frame period or rate out of range");
    // Only 13 cepstra pass (13 * 3 = 39), which is what allows featureDim to be set to the
    // constant 39 below.
    if (d->acousticModel->numInputs != 40 || d->features->numCepstra * 3 != 39)
        return fail("Incompatible acoustic model");
    r->acoustic = cnnInit(d->acousticModel);
    if (r->acoustic == nullptr) return fail("Error initializing acoustic model");
    // Written into the description itself, so zqvRecogGetSampleRate and zqvRecogSetSpeaker can
    // read them later. Recognisers sharing one static description store the same values again.
    d->sampleRate = d->features->sampleRate;
    d->featureDim = 39;
    r->frontEnd = imfccddInit(d->features);
    if (r->frontEnd == nullptr) return fail("No feature object found");
    const float period = d->features->framePeriod;
    // A preroll of 65535 selects the default of 300. Without an endpointer the lead is 0 whatever
    // preroll says, and no extra frame slots are reserved for it.
    r->lead = endpointer ? (preroll == 65535 ? 300 : preroll) : 0;
    int16_t slots = SlotCount(maxSamples, d->sampleRate, period, r->lead);
    if (slots <= 0) return fail("buffer exceeds maxbuf size");
    r->slotCount = slots;
    r->frames = static_cast<int16_t**>(DBMalloc(sizeof(int16_t*) * slots));
    // All frames live in one zeroed block and frames[i] points i * featureDim values into it. With
    // 39 values per frame, frames[2] starts at value 78. Only frames[0] may be freed, as
    // zqvRecogDestroy does.
    auto* block = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * slots * d->featureDim));
    for (int16_t i = 0; i < slots; ++i) r->frames[i] = block + i * d->featureDim;
    r->energies = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * slots));
    if (endpointer) {
        int error = 0;
        r->ep = EP_Create(period, 5000, 400, static_cast<uint16_t>(r->lead), 10000, 60, 100, 0.4f, 0.0f,
                          static_cast<uint32_t>(d->featureDim), 60, 1500, &error);
        // A null result alone decides failure here; the error number is not looked at.
        if (r->ep == nullptr) return fail("Error initializing speech detector");
    }
    // Starting value, also used by the stub. A search read through zqvSearchCreateFromFunc
    // replaces it when its raw settings are longer than 4 bytes, and both search creators pass the
    // current value to the spotting decoder.
    r->delay = 0xFFFE;
    r->forceMode = 0;
    return r;
}

// The names objects of every member, one per names slot of a network.
Names3** MemberNames(zqvRecog* r, uint32_t* count) {
    const uint32_t n = r->netCount ? r->netCount : 1;
    auto** names = static_cast<Names3**>(DBCalloc(sizeof(Names3*) * n));
    for (uint32_t i = 0; i < n; ++i) {
        // A plain recogniser has no member list and stands in as its own single member.
        zqvRecog* m = (r->members != nullptr && i < r->netCount) ? r->members[i] : (i == 0 ? r : nullptr);
        names[i] = (m != nullptr && m->desc != nullptr) ? m->desc->names : nullptr;
    }
    *count = n;
    return names;
}

// Whether the decoder's score vector holds every output the members' networks write,
// and the three fixed scores after them; a network that claims fewer would be written
// past its end.
bool OutputsFit(zqvRecog* r, const SearchNetwork* net) {
    // Also keeps outputCount - 3 from going negative before the cast to unsigned below, where it
    // would turn into a huge limit that accepts everything.
    if (net->outputCount < 3) return false;
    for (uint32_t i = 0; i < (r->netCount ? r->netCount : 1u); ++i) {
        zqvRecog* m = (r->members != nullptr) ? r->members[i] : r;
        // A hybrid may hold null members, and a stub has no acoustic model; neither writes
        // outputs, so there is nothing to check.
        if (m == nullptr || m->desc == nullptr || m->desc->acousticModel == nullptr) continue;
        uint32_t start = (net->modelOutputStart != nullptr && i < net->modelCount) ? net->modelOutputStart[i] : 0;
        // With 103 outputs the limit is 100. A member starting at 60 with 40 outputs ends exactly
        // there and fits; with 41 it would run into the three fixed scores and is refused.
        if (start + m->desc->acousticModel->numOutputs > static_cast<uint32_t>(net->outputCount - 3)) return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Opens the file, lets zqvRecogCreateFromFunc pull the objects through FileRead, and closes the
// file whether or not that worked. The path is only needed during this call.
zqvRecog* zqvRecogCreateFromFile(zqvSession* s, const char* path, uint32_t maxSamples, uint16_t preroll,
                                 uint8_t endpointer) {
    if (s == nullptr) return nullptr;
    FILE* f = path != nullptr ? fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        zqvFail(s, "zqvzqvRecogCreateFromFile", "Could not open file", path != nullptr ? path : "");
        return nullptr;
    }
    zqvRecog* r = zqvRecogCreateFromFunc(s, FileRead, f, maxSamples, preroll, endpointer);
    fclose(f);
    return r;
}

// Sorts the objects of a container into one description, then has Build make the recogniser from
// it. Typed objects are recognised by type name in any order, while raw objects are told apart by
// their position among the raw ones. On success the recogniser owns the description.
zqvRecog* zqvRecogCreateFromFunc(zqvSession* s, zqvReadFunc read, void* user, uint32_t maxSamples,
                                 uint16_t preroll, uint8_t endpointer) {
    if (s == nullptr) return nullptr;
    static const char* kFunction = "zqvRecogCreateFromFunc";
    return DBCatchPanic(
        [&]() -> zqvRecog* {
            zqvObjList* list = objReadFunc(s, read, user);
            if (list == nullptr) return nullptr;
            auto* d = static_cast<zqvFrontDesc*>(DBCalloc(sizeof(zqvFrontDesc)));
            d->session = s;
            int raws = 0;
            // Once set, the loop keeps running but takes nothing more, so the remaining nodes and
            // objects are still released.
            const char* failure = nullptr;
            while (list != nullptr) {
                zqvObjList* node = list;
                // The next pointer has to be read before the node is freed.
                list = list->next;
                zqvObject* o = node->object;
                DBFree(node);
                const char* type = Cntr_TypeName(o->type);
                // True means the description has taken the object over. Everything else, including
                // unknown types, repeated models and raw objects whose contents were copied, is
                // freed at the end of the pass.
                bool kept = false;
                if (failure != nullptr) {
                } else if (strcmp(type, "nn/cnnC") == 0 && d->objects[0] == nullptr) {
                    d->objects[0] = o, d->acousticModel = static_cast<CnnC*>(o->record), kept = true;
                } else if (strcmp(type, "mfccdd/iconstant5") == 0 && d->objects[1] == nullptr) {
                    d->objects[1] = o, d->features = static_cast<featObC*>(o->record), kept = true;
                } else if (strcmp(type, "nn/descript3") == 0 || strcmp(type, "nn/descript2") == 0) {
                    if (d->names != nullptr) {
                        // A second names object is an error, unlike a second acoustic model or
                        // feature object, which is dropped in favour of the first.
                        failure = "names object already existts";
                    } else if (type[11] == '3') {
                        // Index 11 is the last character of "nn/descript3", so this branch takes
                        // the current format as it is.
                        d->objects[2] = o, d->names = static_cast<Names3*>(o->record), kept = true;
                    } else {
                        // The older format is converted into a new record, wrapped in an object of
                        // its own so that FreeDesc can release it like the others. The object that
                        // was read is not kept and is freed below.
                        Names3* up = namesUpgrade(static_cast<Names2*>(o->record));
                        zqvTypeSchema* t3 = nullptr;
                        if (up != nullptr && Cntr_FindType(s, "nn/descript3", &t3) == CNTR_OK) {
                            d->objects[2] = Cntr_ObjectNew(s, t3, up);
                            d->names = up;
                        } else {
                            namesFree(up);
                        }
                    }
                } else if (strcmp(type, "nn/durmodel") == 0 && d->objects[3] == nullptr) {
                    d->objects[3] = o, d->durationModel = o->record, kept = true;
                } else if (strcmp(type, "raw") == 0) {
                    auto* raw = static_cast<RawRecord*>(o->record);
                    const int32_t len = raw->length;
                    if (raws == 0) {
                        // Six floats: three parameters, then three fixed scores. A 12-byte object
                        // fills the parameters and leaves the scores at 0.
                        float v[6] = {0, 0, 0, 0, 0, 0};
                        CopyRaw(v, sizeof v, raw);
                        for (int i = 0; i < 3; ++i) d->param[i] = v[i];
                        for (int i = 0; i < 3; ++i) {
                            float f = v[3 + i];
                            // NaN becomes 0 and out-of-range values are clamped, since converting
                            // them directly to int16_t is undefined. For example 40000 gives
                            // 32767, and 12.7 is cut to 12.
                            d->fixedScores[i] = static_cast<int16_t>(!(f == f) ? 0 : f > 32767 ? 32767 : f < -32768 ? -32768 : f);
                        }
                    } else if (raws == 1) {
                        // The count is two bytes in the machine's own byte order. A shorter object
                        // or a negative number gives 0 labels.
                        int16_t c = 0;
                        if (len >= 2) memcpy(&c, raw->data, 2);
                        d->labelCount = static_cast<uint16_t>(c > 0 ? c : 0);
                    } else if (raws == 2 && d->labels1 == nullptr) {
                        // Relies on the count from the raw object before it, so the order of count
                        // first and texts after must hold in the container.
                        d->labels1 = SplitLabels(raw, d->labelCount);
                    } else if (raws == 3 && d->labels2 == nullptr) {
                        d->labels2 = SplitLabels(raw, d->labelCount);
                    }
                    // Every raw object counts, even one whose content was too short to use, which
                    // keeps the positions of the later ones fixed.
                    ++raws;
                }
                if (!kept) Cntr_ObjectFree(s, o);
            }
            if (failure != nullptr) {
                zqvFail(s, kFunction, failure);
                FreeDesc(d);
                return nullptr;
            }
            // Label lists of a count without their texts still hold `count` entries.
            if (d->labels1 == nullptr && d->labelCount) d->labels1 = static_cast<char**>(DBCalloc(sizeof(char*) * d->labelCount));
            if (d->labels2 == nullptr && d->labelCount) d->labels2 = static_cast<char**>(DBCalloc(sizeof(char*) * d->labelCount));
            zqvRecog* r = Build(s, kFunction, d, maxSamples, preroll, endpointer);
            // Build detached the description before destroying the partial recogniser, so this is
            // its only release.
            if (r == nullptr) {
                FreeDesc(d);
                return nullptr;
            }
            r->checks = static_cast<CheckSettings*>(DBCalloc(sizeof(CheckSettings)));
            checkSettingsDefaults(r->checks);
            return r;
        },
        static_cast<zqvRecog*>(nullptr));
}

// Builds from a description compiled into a table. The table keeps ownership, so it must outlive
// the recogniser.
zqvRecog* zqvRecogCreateFromStatic(zqvSession* s, const zqvStaticRecogTable* table, uint32_t index,
                                   uint32_t maxSamples, uint16_t preroll, uint8_t endpointer) {
    if (s == nullptr) return nullptr;
    static const char* kFunction = "zqvRecogCreateFromStatic";
    if (table == nullptr || index >= table->count || table->descriptions[index] == nullptr) {
        zqvFail(s, kFunction, "recognizer index is out of range");
        return nullptr;
    }
    zqvFrontDesc* d = table->descriptions[index];
    if (d->acousticModel == nullptr) {
        zqvFail(s, kFunction, "No acoustic model found");
        return nullptr;
    }
    zqvRecog* r = DBCatchPanic([&] { return Build(s, kFunction, d, maxSamples, preroll, endpointer); },
                               static_cast<zqvRecog*>(nullptr));
    // Set only after success. If Build fails it has already cleared the desc pointer, so the
    // table's description is not released there either.
    if (r != nullptr) r->descBorrowed = 1;
    return r;
}

// A recogniser with nothing but a sample rate and default check settings. Rate queries and sample
// conversion work on it; zqvSearchCreateFromFunc refuses it because it has no feature object.
zqvRecog* zqvRecogCreateStub(zqvSession* s, uint32_t sampleRate) {
    if (s == nullptr) return nullptr;
    auto* r = static_cast<zqvRecog*>(DBCalloc(sizeof(zqvRecog)));
    r->netCount = 1;
    r->desc = static_cast<zqvFrontDesc*>(DBCalloc(sizeof(zqvFrontDesc)));
    r->desc->sampleRate = sampleRate;
    r->checks = static_cast<CheckSettings*>(DBCalloc(sizeof(CheckSettings)));
    checkSettingsDefaults(r->checks);
    r->lastDetectionEnd = 0xFFFFFFFF;
    r->delay = 0xFFFE;
    return r;
}

// Releases what the recogniser owns. The speaker, the decoders and the fixed scores bound by
// zqvRecogInit belong to others and are left alone.
void zqvRecogDestroy(zqvRecog* r) {
    if (r == nullptr) return;
    if (r->members != nullptr) {
        // Starts at 1 because members[0] is the leading recogniser itself; starting at 0 would
        // recurse into r without end.
        for (uint16_t i = 1; i < r->netCount; ++i) zqvRecogDestroy(r->members[i]);
        DBFree(r->members);
    }
    DBFree(r->kept);
    EP_Destroy(r->ep);
    cnnEvalFree(r->acoustic);
    featObFree(r->frontEnd);
    // The frame block is reachable only through frames[0], so it must go before the pointer array.
    if (r->frames != nullptr) DBFree(r->frames[0]);
    DBFree(r->frames);
    DBFree(r->energies);
    for (int16_t i = 0; i < r->resultCount; ++i) DBFree(r->results[i]);
    DBFree(r->results);
    AlignmentList_Free(r->lastPath);
    if (!r->descBorrowed) FreeDesc(r->desc);
    DBFree(r->wordAlign);
    DBFree(r->phoneAlign);
    sampleConverterFree(r->converter);
    cnnEvalFree(r->speakerNet);
    DBFree(r->checks);
    DBFree(r);
}

// Returns 0 for a missing recogniser or description, which callers treat as failure. The error
// text needs a session; without one the result is 0 alone.
uint32_t zqvRecogGetSampleRate(zqvSession* s, zqvRecog* r) {
    if (r == nullptr || r->desc == nullptr) {
        if (s != nullptr) zqvFail(s, "zqvRecogGetSampleRate", "recog object not found.");
        return 0;
    }
    return r->desc->sampleRate;
}

int zqvRecogSampleConvert(zqvSession* s, zqvRecog* r, uint32_t inputRate, const int16_t* samples, uint32_t count,
                          int16_t** out, uint32_t* outCount) {
    const uint32_t rate = zqvRecogGetSampleRate(s, r);
    // Also catches a null recogniser, before its converter field is touched. The converter is
    // passed by address and lives in the recogniser between calls, until zqvRecogDestroy.
    if (rate == 0) return 0;
    return sampleConvert(s, &r->converter, rate, inputRate, samples, count, out, outCount);
}

// Attaches a speaker, or detaches the current one when given null. The pointer is stored without
// taking ownership. A rejected speaker leaves the previous one in place.
int zqvRecogSetSpeaker(zqvSession* s, zqvRecog* r, Speaker* speaker) {
    if (r == nullptr) {
        if (s != nullptr) zqvFail(s, "zqvRecogSetSpeaker", "recog object not found.");
        return 0;
    }
    if (speaker != nullptr && r->desc != nullptr && speaker->featDim != static_cast<uint16_t>(r->desc->featureDim)) {
        if (s != nullptr) zqvFail(s, "zqvRecogSetSpeaker", "speaker object has another feature size");
        return 0;
    }
    r->speaker = speaker;
    // The evaluator left from the previous speaker is dropped here; clearing the pointer prevents
    // a second release at destruction.
    cnnEvalFree(r->speakerNet);
    r->speakerNet = nullptr;
    return 1;
}

zqvSearch* zqvSearchCreateFromFile(zqvSession* s, zqvRecog* r, const char* path, uint32_t nbest) {
    if (s == nullptr) return nullptr;
    FILE* f = path != nullptr ? fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        zqvFail(s, "zqvSearchCreateFromFile", "Could not open file", path != nullptr ? path : "");
        return nullptr;
    }
    zqvSearch* search = zqvSearchCreateFromFunc(s, r, FileRead, f, nbest);
    fclose(f);
    return search;
}

// Reads one network plus optional raw settings and gives it a decoder suited to the recogniser.
// Delay and gate settings go straight into the recogniser while the list is walked, so they are in
// place when the decoder is created.
zqvSearch* zqvSearchCreateFromFunc(zqvSession* s, zqvRecog* r, zqvReadFunc read, void* user, uint32_t nbest) {
    if (s == nullptr) return nullptr;
    static const char* kFunction = "zqvSearchCreateFromFile";
    if (r == nullptr || r->desc == nullptr || r->desc->features == nullptr) {
        zqvFail(s, kFunction, "Recog object not found.");
        return nullptr;
    }
    return DBCatchPanic(
        [&]() -> zqvSearch* {
            uint32_t nameCount = 0;
            std::unique_ptr<Names3*, DBDeleter> names(MemberNames(r, &nameCount));
            zqvObjList* list = objReadFunc(s, read, user);
            if (list == nullptr) return nullptr;
            SearchNetwork* net = nullptr;
            // Negative means not given, so an explicit 0 from the settings is respected while the
            // defaults further down apply otherwise.
            float overstay = -1.0f;
            bool failed = false;
            for (zqvObjList* node = list; node != nullptr && !failed; node = node->next) {
                zqvObject* o = node->object;
                const char* type = Cntr_TypeName(o->type);
                if (strcmp(type, "raw") == 0) {
                    auto* raw = static_cast<RawRecord*>(o->record);
                    float v[5] = {0, 0, 0, 0, 0};
                    const int32_t len = raw->length;
                    CopyRaw(v, sizeof v, raw);
                    // The byte length decides which settings exist: 4 bytes carry only the
                    // overstay, 8 add the delay, and 20 add the three gate values. Absent ones
                    // keep their present values.
                    if (len >= 4) overstay = v[0];
                    // NaN and negatives become 0, 70000 becomes 65535 and 12.9 becomes 12. The
                    // negated test is what catches NaN.
                    if (len > 4) r->delay = static_cast<uint16_t>(!(v[1] >= 0) ? 0 : v[1] > 65535 ? 65535 : v[1]);
                    if (len > 16) {
                        r->gateMargin = v[2], r->gateShortHalfLife = v[3], r->gateLongHalfLife = v[4];
                        // Run after all three values are stored, so whatever is computed from them
                        // uses the new set.
                        recogGateRecompute(r);
                    }
                } else if (net == nullptr) {
                    net = searchFromObject(s, o);
                    failed = net == nullptr;
                } else {
                    zqvFail(s, kFunction, "Unsupported search type");
                    failed = true;
                }
            }
            // The network is held separately from the list by now, so each failure below has to
            // release it as well.
            zqvObjListFree(s, list);
            if (!failed && net == nullptr) {
                zqvFail(s, kFunction, "Unsupported search type");
                failed = true;
            }
            if (failed) {
                Net_Free(net);
                return nullptr;
            }
            // NaN fails this test. Near a period of 10 two floats one step apart (about 9.5e-7)
            // still match; above 16 the steps are larger than the tolerance, so the periods must
            // be equal.
            if (!(fabsf(net->framePeriod - r->desc->features->framePeriod) <= 1e-6f)) {
                zqvFail(s, kFunction, "Acoustic model and search have different frame rates.");
                Net_Free(net);
                return nullptr;
            }
            auto* search = static_cast<zqvSearch*>(DBCalloc(sizeof(zqvSearch)));
            // From here the search owns the network, and zqvSearchDestroy alone cleans up on
            // failure.
            search->net = net;
            // A network with thresholds is run by the spotting decoder, one without by the n-best
            // decoder.
            const bool spotting = net->thresholdCount != 0;
            if (!OutputsFit(r, net)) {
                zqvFail(s, kFunction, spotting ? "Initialization 2: Search incompatible with language pack"
                                               : "Initialization 1: Search incompatible with language pack");
                zqvSearchDestroy(search);
                return nullptr;
            }
            if (spotting) {
                // Without a given overstay, spotting uses 0.05, whereas the n-best branch falls
                // back to the description's third parameter.
                search->tuning = vitTuning(1.0f, 1000.0f, 1000.0f, r->desc->param[1], overstay >= 0 ? overstay : 0.05f);
                search->vit = vitFromTuning(net, names.get(), search->tuning, r->keepMode > 2 ? 1 : 0, r->delay);
                if (search->vit == nullptr) {
                    zqvFail(s, kFunction, "Initialization 2: Search incompatible with language pack");
                    zqvSearchDestroy(search);
                    return nullptr;
                }
                Vit_Reset(search->vit, 0);
            } else {
                search->tuning = vitTuning(1.0f, 500.0f, 1000.0f, r->desc->param[1],
                                           overstay >= 0 ? overstay : r->desc->param[2]);
                // The requested list size is fitted to 16 bits: 0 becomes 1 and anything above
                // 65535 becomes 65535.
                search->nbest = Nb_Create(net, names.get(), 1.0f, 500.0f, r->desc->param[1],
                                          overstay >= 0 ? overstay : r->desc->param[2], 0,
                                          static_cast<uint16_t>(nbest == 0 ? 1 : nbest > 0xFFFF ? 0xFFFF : nbest));
                if (search->nbest == nullptr) {
                    zqvFail(s, kFunction, "Initialization 1: Search incompatible with language pack");
                    zqvSearchDestroy(search);
                    return nullptr;
                }
                Nb_Reset(search->nbest, 0);
            }
            r->lastDetectionEnd = 0xFFFFFFFF;
            // The search keeps its own copy, and zqvRecogInit points the recogniser at that copy.
            memcpy(search->fixedScores, r->desc->fixedScores, sizeof search->fixedScores);
            return search;
        },
        static_cast<zqvSearch*>(nullptr));
}

// Same choice of decoder as zqvSearchCreateFromFunc, but for a network from a table and with
// default tuning, as there are no raw settings to read.
zqvSearch* zqvSearchCreateFromStatic(zqvSession* s, zqvRecog* r, const zqvStaticSearchTable* table, uint32_t index,
                                     uint32_t nbest) {
    if (s == nullptr) return nullptr;
    static const char* kFunction = "zqvSearchCreateFromStatic";
    if (r == nullptr || r->desc == nullptr) {
        zqvFail(s, kFunction, "Recog object not found");
        return nullptr;
    }
    if (table == nullptr || index >= table->count || table->networks[index] == nullptr) {
        zqvFail(s, kFunction, "Search index is out of range");
        return nullptr;
    }
    return DBCatchPanic(
        [&]() -> zqvSearch* {
            SearchNetwork* net = table->networks[index];
            auto* search = static_cast<zqvSearch*>(DBCalloc(sizeof(zqvSearch)));
            // Marked before anything can fail, so that zqvSearchDestroy leaves the table's network
            // alone on every path.
            search->shared = 1;
            search->net = net;
            uint32_t nameCount = 0;
            std::unique_ptr<Names3*, DBDeleter> names(MemberNames(r, &nameCount));
            if (OutputsFit(r, net) && net->thresholdCount != 0) {
                search->tuning = vitTuning(1.0f, 1000.0f, 1000.0f, r->desc->param[1], 0.05f);
                search->vit = vitFromTuning(net, nullptr, search->tuning, r->keepMode > 2 ? 1 : 0, r->delay);
            } else if (OutputsFit(r, net)) {
                search->tuning = vitTuning(1.0f, 500.0f, 1000.0f, r->desc->param[1], r->desc->param[2]);
                search->nbest = Nb_Create(net, names.get(), 1.0f, 500.0f, r->desc->param[1], r->desc->param[2], 0,
                                          static_cast<uint16_t>(nbest == 0 ? 1 : nbest > 0xFFFF ? 0xFFFF : nbest));
            }
            // A network whose outputs do not fit and a decoder that could not be created both end
            // with neither decoder set, so one test covers them.
            if (search->vit == nullptr && search->nbest == nullptr) {
                zqvFail(s, kFunction, "During initialization");
                zqvSearchDestroy(search);
                return static_cast<zqvSearch*>(nullptr);
            }
            r->lastDetectionEnd = 0xFFFFFFFF;
            memcpy(search->fixedScores, r->desc->fixedScores, sizeof search->fixedScores);
            return search;
        },
        static_cast<zqvSearch*>(nullptr));
}

void zqvSearchDestroy(zqvSearch* search) {
    if (search == nullptr) return;
    // Decoders hold a pointer to the network, so they are released before it.
    Nb_Free(search->nbest);
    Vit_Free(search->vit);
    if (!search->shared) Net_Free(search->net);
    DBFree(search);
}

// Binds a search to the recogniser and sets how much alignment detail is kept. The recogniser only
// borrows the decoder and scores, so the search must stay alive while bound. A null search is
// accepted and leaves no decoder bound.
int zqvRecogInit(zqvSession* s, zqvRecog* r, zqvSearch* search, uint8_t mode) {
    if (r == nullptr || r->desc == nullptr) {
        if (s != nullptr) zqvFail(s, "zqvRecogInit", "recog object not found.");
        return 0;
    }
    // The old binding is cleared first, so a failure below cannot leave pointers into an earlier
    // search.
    r->nbest = nullptr;
    r->vit = nullptr;
    r->fixedScores = nullptr;
    r->frameFunc = nullptr;
    r->resultFunc = nullptr;
    r->resetFunc = nullptr;
    r->lastDetectionEnd = 0xFFFFFFFF;
    if (search != nullptr && r->desc->features != nullptr) {
        // The network the decoder really runs on is checked first; the search's own pointer serves
        // only when there is no decoder.
        const SearchNetwork* net = search->vit != nullptr ? search->vit->net : search->nbest != nullptr ? search->nbest->net : search->net;
        if (net != nullptr && !(fabsf(net->framePeriod - r->desc->features->framePeriod) <= 1e-6f)) {
            if (s != nullptr) zqvFail(s, "zqvRecogInit", "search and net have different frame sizes.");
            cnnEvalFree(r->acoustic);
            r->acoustic = nullptr;
            return 0;
        }
    }
    r->keepMode = mode;
    const uint32_t rate = r->desc->sampleRate;
    if (search != nullptr && search->vit != nullptr) {
        VitDecoder* v = search->vit;
        r->vit = v;
        r->fixedScores = search->fixedScores;
        // Duration weights force mode 3 whatever the caller asked for, which leads to the
        // phone-level branch below.
        if (v->net->durWeightCount != 0) r->keepMode = 3;
        if (r->keepMode == 0) {
            DBFree(r->wordAlign);
            DBFree(r->phoneAlign);
            // Pointers and capacities are cleared together; a capacity left over would claim room
            // in a freed buffer.
            r->wordAlign = r->phoneAlign = nullptr;
            r->wordAlignCap = r->phoneAlignCap = 0;
        } else if (r->keepMode > 2 && (v->level & VIT_LEVEL_PHONES) == 0) {
            // Hands over the addresses of the decoder's back-pointer arrays so they can be
            // replaced in place. The reset afterwards starts decoding afresh on the widened
            // storage. A decoder that already has the phone level skips this.
            TbBackPointers o = {&v->bp16, &v->nextBp16, &v->bp32, &v->nextBp32, v->net->stateCount};
            Tb_Widen(v->tb, &o);
            Vit_Reset(v, 0);
        }
    } else if (search != nullptr && search->nbest != nullptr) {
        r->nbest = search->nbest;
        r->fixedScores = search->fixedScores;
        // Narrow storage is chosen only if no alignment is wanted and no speaker is attached, so
        // the speaker should be set before this call. Modes 1 and 2 leave the storage as it is.
        if (r->keepMode == 0 && r->speaker == nullptr) Nb_Narrow(r->nbest);
        else if (r->keepMode > 2) Nb_Widen(r->nbest);
    }
    if ((r->vit != nullptr && r->speaker != nullptr) || r->nbest != nullptr) {
        const SearchNetwork* net = r->vit != nullptr ? r->vit->net : r->nbest->net;
        // Allows 0.3 seconds of samples per state, at most 10 seconds. At 16000 Hz, 20 states give
        // 96000 samples; 34 states would give 163200 and are held to 160000.
        double a = floor(0.3 * net->stateCount * rate), b = 10.0 * rate;
        r->keptMax = static_cast<uint32_t>(a < b ? a : b);
    } else {
        r->keptMax = 10 * rate;
    }
    return zqvRecogReset(s, r);
}

}  // extern "C"

namespace {

void FreeRaw(void* record) {
    auto* raw = static_cast<RawRecord*>(record);
    DBFree(raw->data);
    DBFree(raw);
}

// Copies the data, so callers may pass a local array. The length must not be negative; for zero,
// one byte is still allocated.
RawRecord* NewRaw(const void* data, int32_t length) {
    auto* raw = static_cast<RawRecord*>(DBCalloc(sizeof(RawRecord)));
    raw->length = length;
    raw->data = static_cast<uint8_t*>(DBMalloc(length > 0 ? length : 1));
    memcpy(raw->data, data, static_cast<size_t>(length));
    return raw;
}

// Builds an object list node by node; a record whose type or object cannot be made is
// released with `release`, and the whole list with it.
struct ListBuilder {
    zqvSession* s;
    const char* function;
    zqvObjList* head = nullptr;
    // Address of the link the next node goes into, at first the builder's own head. Appending
    // needs no walk, but a copied builder would still point into the original, so it is used in
    // place.
    zqvObjList** tail = &head;
    bool failed = false;
    // Takes ownership of the record in every case: it ends up in the list or is passed to release.
    // Callers can therefore pass a fresh copy directly and ignore the result.
    bool Add(const char* typeName, void* record, void (*release)(void*)) {
        // Failure is sticky: after the first one, later records are only released. A null record
        // means the copy made by the caller failed.
        if (failed || record == nullptr) {
            if (record != nullptr) release(record);
            if (!failed) zqvFail(s, function, "could not copy an object");
            failed = true;
            return false;
        }
        zqvTypeSchema* type = nullptr;
        zqvObject* o = nullptr;
        if (Cntr_FindType(s, typeName, &type) == CNTR_OK) o = Cntr_ObjectNew(s, type, record);
        if (o == nullptr) {
            release(record);
            failed = true;
            return false;
        }
        auto* node = static_cast<zqvObjList*>(DBCalloc(sizeof(zqvObjList)));
        node->object = o;
        *tail = node;
        tail = &node->next;
        return true;
    }
    // All or nothing: after any failure the nodes built so far are freed and null is returned, so
    // a partial list does not get out.
    zqvObjList* Finish() {
        if (!failed) return head;
        zqvObjListFree(s, head);
        return nullptr;
    }
};

}  // namespace

// Makes a list that zqvRecogCreateFromFunc understands: parameters, names, features, network.
// Names and network come from the arguments and may be left out. Everything is a copy or rebuilt,
// so the list does not depend on the recogniser afterwards.
zqvObjList* RecogObjectList(zqvSession* s, zqvRecog* r, const CnnC* net, zqvRecog* namesSource) {
    if (s == nullptr) return nullptr;
    if (r == nullptr || r->desc == nullptr) {
        zqvFail(s, "RecogObjectList", "recog object not found.");
        return nullptr;
    }
    return DBCatchPanic(
        [&]() -> zqvObjList* {
            ListBuilder list{s, "RecogObjectList"};
            const zqvFrontDesc* d = r->desc;
            // Same layout as the first raw object on reading: three parameters, then the fixed
            // scores as floats, which hold every int16_t value exactly.
            const float params[6] = {d->param[0], d->param[1], d->param[2], static_cast<float>(d->fixedScores[0]),
                                     static_cast<float>(d->fixedScores[1]), static_cast<float>(d->fixedScores[2])};
            list.Add("raw", NewRaw(params, sizeof params), FreeRaw);
            if (namesSource != nullptr && namesSource->desc != nullptr && namesSource->desc->names != nullptr)
                list.Add("nn/descript3", namesCopy(namesSource->desc->names),
                         [](void* n) { namesFree(static_cast<Names3*>(n)); });
            if (const featObC* f = d->features)
                list.Add("mfccdd/iconstant5",
                         featObCBuild(f->framePeriod, f->windowLength, f->sampleRate, f->numFilters, f->numCepstra,
                                      f->deltaWindow),
                         [](void* c) { featObCFree(static_cast<featObC*>(c)); });
            if (net != nullptr) list.Add("nn/cnnC", netFromStored(net), [](void* n) { netFree(static_cast<CnnC*>(n)); });
            return list.Finish();
        },
        static_cast<zqvObjList*>(nullptr));
}

// Counterpart of zqvSearchCreateFromFunc. The network is cloned, so the search keeps its own.
zqvObjList* SearchObjectList(zqvSession* s, zqvSearch* search, float overstay, float delay) {
    if (s == nullptr) return nullptr;
    if (search == nullptr || search->net == nullptr) {
        zqvFail(s, "SearchObjectList", "search object not found.");
        return nullptr;
    }
    return DBCatchPanic(
        [&]() -> zqvObjList* {
            ListBuilder list{s, "SearchObjectList"};
            list.Add("usearch/searchfC14", cloneSearch(search->net),
                     [](void* n) { Net_Free(static_cast<SearchNetwork*>(n)); });
            // These 8 bytes are enough for the reader to set overstay and delay, but too short for
            // the gate values, which stay as they are on the reading recogniser.
            const float settings[2] = {overstay, delay};
            list.Add("raw", NewRaw(settings, sizeof settings), FreeRaw);
            return list.Finish();
        },
        static_cast<zqvObjList*>(nullptr));
}

// Joins several recognisers into one led by the first, which then owns the others. All checks come
// before the first change, so a rejected call leaves every recogniser as it was. Members after the
// first may be null.
extern "C" int zqvRecogCreateHybrid(zqvSession* s, zqvRecog** recogs, zqvPron** prons, uint16_t count,
                                    const uint32_t* valuesA, const uint32_t* valuesB, const int16_t* valuesC,
                                    zqvRecog** recogOut, zqvPron** pronOut) {
    if (s == nullptr) return 0;
    static const char* kFunction = "zqvzqvRecogCreateHybrid";
    if (count <= 1) {
        zqvFail(s, kFunction, "Hybrid count must be greater than one");
        return 0;
    }
    if (recogs == nullptr) {
        zqvFail(s, kFunction, "Recog object list not specified");
        return 0;
    }
    if (recogs[0] == nullptr) {
        zqvFail(s, kFunction, "Recognition object is NULL");
        return 0;
    }
    if (prons != nullptr && prons[0] == nullptr) {
        zqvFail(s, kFunction, "Pronunciation object is NULL");
        return 0;
    }
    // The hybrid destroys its members: one listed twice, or one that already leads a
    // hybrid, would be destroyed twice.
    for (uint16_t i = 0; i < count; ++i) {
        if (recogs[i] != nullptr && recogs[i]->members != nullptr) {
            zqvFail(s, kFunction, "Recognition object is already a hybrid");
            return 0;
        }
        for (uint16_t j = 0; j < i; ++j)
            if (recogs[i] != nullptr && recogs[i] == recogs[j]) {
                zqvFail(s, kFunction, "Recognition object listed twice");
                return 0;
            }
    }
    return DBCatchPanic(
        [&] {
            // The recogniser list is copied because zqvRecogDestroy frees it; the caller keeps its
            // own array.
            auto** members = static_cast<zqvRecog**>(DBMalloc(sizeof(zqvRecog*) * count));
            for (uint16_t i = 0; i < count; ++i) {
                members[i] = recogs[i];
                if (recogs[i] == nullptr) continue;
                if (valuesA != nullptr) recogs[i]->hybridA = valuesA[i];
                if (valuesB != nullptr) recogs[i]->hybridB = valuesB[i];
                if (valuesC != nullptr) recogs[i]->hybridC = valuesC[i];
            }
            // No new recogniser is made: the first one gains the member list, so destroying it
            // releases the whole group and the caller must not destroy the others separately.
            zqvRecog* hybrid = recogs[0];
            hybrid->members = members;
            hybrid->netCount = count;
            if (recogOut != nullptr) *recogOut = hybrid;
            if (prons != nullptr) {
                // Unlike the recognisers, this array is stored as passed, so it has to stay valid
                // for as long as the leading pronunciation object refers to it.
                prons[0]->members = prons;
                prons[0]->count = count;
                if (pronOut != nullptr) *pronOut = prons[0];
            }
            return 1;
        },
        0);
}
