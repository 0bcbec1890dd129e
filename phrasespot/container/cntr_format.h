// The container byte format, shared by the writer and the parser.
//
// A file is zero or more objects back to back, nothing before, between or after them.
// One object:
//
//   offset      size   content
//   0           4      L, unsigned big-endian: name length + 2 + body size
//   4           n      type name (a registered zqvTypeSchema), no length prefix
//   4 + n       1      0
//   5 + n       1      0x0A
//   6 + n       L-n-2  body: the record's fields in field order, a field that another
//                      depends on emitted where first needed (see cntr_kinds.cpp)
//
// Every number is big-endian (floats and doubles by their bit patterns); there is no
// padding and no alignment.
#pragma once

#include <stddef.h>

constexpr size_t CNTR_LENGTH_BYTES = 4;
constexpr size_t CNTR_NAME_TRAILER = 2;  // the 0 and the separator
constexpr unsigned char CNTR_SEPARATOR = 0x0A;
