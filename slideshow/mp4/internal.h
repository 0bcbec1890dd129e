// Helpers shared by the movie-file reader and the sample access: absolute seeks that
// neither wrap nor leave the data, and the one place a damaged box is reported.
#pragma once

#include <mp4/mp4_file.h>

#include <cstdint>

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

// Frees the box record with every table and copy it owns (reader and writer alike).
void FreeBoxRecord(MP4FileInfo* info);

}  // namespace mp4
