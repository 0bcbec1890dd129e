// Generated records for any container type: small consistent lengths, dimensions that
// match their data, random values; arrays allocated through the store. Used by the
// round-trip tests and by the fuzz seed writer.
#pragma once

#include <string.h>

#include <random>
#include <vector>

#include "api/zqv_session.h"
#include "container/cntr.h"


// Fill works in passes over the schema: mark the length fields, set lengths and fixed data,
// correct the counts that depend on nesting or dimensions, have Cntr_InitRecord set up the arrays,
// then fill those and recurse into nested records. The order matters, because the arrays are sized
// from the lengths.
class Generator {
public:
    // The session is kept as a plain pointer and must outlive the generator. The same seed with
    // the same sequence of calls draws the same values.
    Generator(zqvSession* s, uint32_t seed) : s_(s), rng_(seed) {}

    // Fills a zero-filled record: lengths small and consistent, dimensions matching
    // their data, every value random; arrays allocated through the store.
    bool Fill(zqvTypeSchema* t, void* rec, int depth = 0) {
        std::vector<bool> isLength(t->numFields, false), isDims(t->numFields, false);
        for (uint32_t f = 0; f < t->numFields; ++f) {
            const Cntr_Field& fd = t->fields[f];
            // Which descriptor word names the length field depends on the kind: word3 for record
            // arrays, word2 for the other variable arrays. All are marked before anything is
            // written, since random bytes in a length would give a wrong size.
            if (fd.kind == CK_RECORD_ARRAY) isLength[fd.word3] = true;
            else if (!Cntr_IsFixedKind(fd.kind) && fd.kind != CK_NDARRAY && fd.kind != CK_NNLAYERS) isLength[fd.word2] = true;
            if (fd.kind == CK_NDARRAY) isDims[fd.word2] = true;
        }
        for (uint32_t f = 0; f < t->numFields; ++f) {
            const Cntr_Field& fd = t->fields[f];
            // Gives 1 to 3, so arrays start out non-empty.
            if (isLength[f]) SetLength(t, f, rec, 1 + rng_() % 3);
            else if (fd.kind == CK_BYTES || fd.kind == CK_INT16 || fd.kind == CK_INT32 || fd.kind == CK_FLOAT ||
                     fd.kind == CK_DOUBLE)
                RandomBytes(Addr(t, f, rec), static_cast<size_t>(fd.word2) * ElementSize(fd.kind));
        }
        // Runs after all lengths are set because it overwrites some of them.
        for (uint32_t f = 0; f < t->numFields; ++f) {
            const Cntr_Field& fd = t->fields[f];
            // Records at depth 0 to 3 may hold record arrays; at depth 4 the count becomes 0,
            // which ends the recursion when a type holds an array of its own type.
            if (fd.kind == CK_RECORD_ARRAY) {
                zqvTypeSchema* nested = nullptr;
                // A count beyond the nesting depth, or of a type nobody registered, stays 0.
                if (depth > 3 || Cntr_FindType(s_, fd.nested, &nested) != CNTR_OK) SetLength(t, fd.word3, rec, 0);
            }
            if (fd.kind == CK_NDARRAY) {
                int32_t* dims = static_cast<int32_t*>(Addr(t, fd.word2, rec));
                int32_t product = 1;
                // The dimension field's own word2 is the number of dimensions. Dimensions 2, 3 and
                // 1 give a product of 6.
                for (int32_t i = 0; i < t->fields[fd.word2].word2; ++i) product *= (dims[i] = 1 + rng_() % 3);
                // Two steps: word3 names the field holding the data, and that field's word2 names
                // its length.
                SetLength(t, t->fields[fd.word3].word2, rec, product);
            }
        }
        // Cleared so that a message found after a failed init is not one left from earlier.
        s_->errorText[0] = '\0';
        if (Cntr_InitRecord(s_, t, rec, 0) != rec) return false;
        for (uint32_t f = 0; f < t->numFields; ++f) {
            const Cntr_Field& fd = t->fields[f];
            if (fd.kind == CK_NDARRAY || fd.kind == CK_NNLAYERS) continue;
            if (!Cntr_IsFixedKind(fd.kind) && fd.kind != CK_RECORD_ARRAY) {
                int64_t len = Cntr_LengthOf(t, f, rec);
                RandomBytes(*static_cast<void**>(Addr(t, f, rec)), static_cast<size_t>(len) * ElementSize(fd.kind));
            }
            if (fd.kind == CK_RECORD_ARRAY || fd.kind == CK_RECORDS) {
                zqvTypeSchema* nested = nullptr;
                // Inline records have a fixed count in word3 and start at the field itself; a
                // record array takes its count from the length field and is reached through a
                // stored pointer. Both step by word4 bytes.
                int64_t n = fd.kind == CK_RECORDS ? fd.word3 : Cntr_LengthOf(t, f, rec);
                if (n == 0 || Cntr_FindType(s_, fd.nested, &nested) != CNTR_OK) continue;
                auto* base = fd.kind == CK_RECORDS ? static_cast<uint8_t*>(Addr(t, f, rec))
                                                   : *static_cast<uint8_t**>(Addr(t, f, rec));
                for (int64_t i = 0; i < n; ++i)
                    if (!Fill(nested, base + i * fd.word4, depth + 1)) return false;
            }
        }
        return true;
    }

private:
    static uint32_t ElementSize(Cntr_Kind k) {
        // Indexed by the numeric value of the kind, so it must follow the order of Cntr_Kind.
        // Kinds from 10 on give 0, and RandomBytes then writes nothing.
        static const uint32_t kSizes[] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 8};
        return k < 10 ? kSizes[k] : 0;
    }
    void* Addr(zqvTypeSchema* t, uint32_t f, void* rec) { return static_cast<uint8_t*>(rec) + t->fields[f].offset; }
    // Stores v at the field's own width, so v must fit it. memcpy avoids relying on the field's
    // alignment.
    void SetLength(zqvTypeSchema* t, uint32_t f, void* rec, int32_t v) {
        void* p = Addr(t, f, rec);
        if (t->fields[f].kind == CK_BYTES) *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v);
        else if (t->fields[f].kind == CK_INT16) { int16_t x = static_cast<int16_t>(v); memcpy(p, &x, 2); }
        else memcpy(p, &v, 4);
    }
    void RandomBytes(void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(rng_());
    }
    zqvSession* s_;
    std::mt19937 rng_;
};

