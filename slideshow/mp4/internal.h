// Helpers shared by the movie-file reader, the sample access and the writer: absolute
// seeks that neither wrap nor leave the data, the one place a damaged box is reported,
// and tables that grow by doubling.
#pragma once

#include <mp4/mp4_file.h>

#include <cstdint>
#include <cstdlib>

namespace mp4 {

// Moves to an absolute position; a target at or past the data's end leaves the stream at
// the end (byte aligned).
void SeekTo(BSFile* bs, uint64_t target);

// Every inconsistent count, length or size found while reading boxes returns through
// here, so one breakpoint catches them all.
int Damaged();

// Bytes from the stream's position to min(end, fileSize); 0 when already past.
uint64_t BytesLeft(const BSFile* bs, uint64_t end);

// First index of the 4-byte start code 00 00 01 code (one of codes) in bytes, or -1.
int64_t FindStartCode(const unsigned char* bytes, uint64_t count, const uint8_t* codes, int codeCount);

// Makes room for entry count (the table holds count entries). Capacity doubles at each
// power of two, so a long recording does not copy its tables once per sample. false when
// memory runs out or the count is beyond what a 32-bit box can describe; the table is
// then unchanged.
template <class T>
bool GrowTable(T** table, uint32_t count) {
    if (count >= (1u << 28)) return false;
    if (count != 0 && (count & (count - 1)) != 0) return true;
    size_t capacity = count ? static_cast<size_t>(count) * 2 : 1;
    void* grown = std::realloc(*table, capacity * sizeof(T));
    if (!grown) return false;
    *table = static_cast<T*>(grown);
    return true;
}

// A table of exactly count entries laid out for GrowTable to go on from.
template <class T>
T* NewTable(uint32_t count) {
    size_t capacity = 1;
    while (capacity < count) capacity *= 2;
    return static_cast<T*>(std::calloc(capacity, sizeof(T)));
}

// Builds the track's run starts (SkmStsc::runStarts) once its tables are read; without
// memory the look-ups walk the runs instead.
void IndexRuns(SkmTrack& t);

// Frees the box record with every table and copy it owns (reader and writer alike).
void FreeBoxRecord(MP4FileInfo* info);

}  // namespace mp4
