// File and byte I/O and allocation wrappers of the text-processing library.
// Fed by the engine's dictionary file record (engine builds) or by streams that loaders
// open; feeds every serialised-object reader and writer and all library allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Read source -------------------------------------------------------------------
// A source is a FILE*. In the engine builds (MVTP_READ_ENGINE_RECORD=1) the stream of the
// engine's dictionary record, as returned by MVTP_dbsource(), is the database source: its
// reading position is the record's position field and every read goes through the
// engine's seek-and-read. Any other stream is read with the standard functions. The
// Spanish dialogue build has no database source. A null source reads nothing.
#if MVTP_READ_ENGINE_RECORD
FILE *MVTP_dbsource(void);  // the open database stream, or null while the engine has none
#endif

// whence 0 sets, 1 adds to the position (database source); a stream is seeked as given.
// 1 on success; 0 for a null source or a failed stream seek.
int MVTP_fseek(FILE *file, long offset, int whence);
// Whole items of size bytes read into buf.
int MVTP_fread(void *buf, int size, int count, FILE *file);
// Bytes between the position and the end of the source; 0 when it cannot be told.
long MVTP_fremaining(FILE *file);
// The next n bytes of a source for a reader that keeps a large block as it is stored (a
// lexicon's entry area, a cost table): mapped read-only from the file when the source is a
// plain file and the block is large, so that only the pages a lookup touches are ever
// read; otherwise read into an owned copy. The position moves past the block. The file
// must stay as it is while the view is held.
struct MVTP_fview {
    const unsigned char *bytes;  // the n bytes; null while nothing is held
    void *map;                   // the mapping holding them, or null for an owned copy
    size_t maplen;
};
// 1 with the bytes held in v, or 0 with nothing held (a short source, a failed read).
int MVTP_fview_take(FILE *file, int64_t n, MVTP_fview *v);
void MVTP_fview_release(MVTP_fview *v);  // nothing for an empty view; v is left empty
// n int32 values; each byte-reversed when swap is non-zero. Returns the items read.
int MVTP_int_read(FILE *file, int32_t *dst, int n, int swap);
// One line of at most n - 1 bytes (through the first "\n"), NUL-terminated; the position
// is left at the start of the next line. Returns buf (empty at the end of the data).
char *MVTP_fgets(char *buf, int n, FILE *file);
// A length byte and that many bytes; buf must hold 256 bytes. Returns the items read.
int MVTP_char255_read(FILE *file, char *buf, int *len);

// Plain streams.
long MVTP_filesize(FILE *f);  // leaves the stream at its start
int MVTP_fileexists(const char *path);
// The whole file as a NUL-terminated text to MVTP_free; null, after "Can't open file: %s\n"
// on standard output, when it cannot be opened (the text readers' message).
char *MVTP_file_text(const char *path);

// ---- Serialisation into memory -----------------------------------------------------
int MVTP_littleendian(void);  // 1: the host is taken to be little-endian
// Copies n int32 to dst, each byte-reversed when swap is non-null; returns dst + 4n.
char *MVTP_int_write(const int32_t *src, char *dst, int n, const void *swap);
int MVTP_nobytes(uint32_t v);  // 1, 2 or 4: the width of v in a compact object
char *MVTP_write_bytes(char *dst, uint32_t v, int width);  // little-endian; null for a bad width
uint32_t MVTP_read_bytes(const char *src, int width);      // 0 for a bad width
char *MVTP_swap_bytes(void *p, int width);                 // in place; null for a bad width
int MVTP_char255_write_sz(const char *s, int len);
char *MVTP_char255_write(const char *s, int len, char *dst);  // at most 255 bytes are kept

// ---- Other -------------------------------------------------------------------------
// Local time as "%Y%m%d%H%M%S"; at most len - 1 characters kept. Returns 14, or 0.
int MVTP_date(char *dst, int len);

struct MVTP_fixedbuf {
    int32_t size;  // bytes in buf
    char *buf;     // owned, zero-filled
};
MVTP_fixedbuf *MVTP_fixedbuf_new(int size);
MVTP_fixedbuf *MVTP_fixedbuf_frombytes(const void *bytes, int n);
void MVTP_fixedbuf_delete(MVTP_fixedbuf *b);

// ---- Allocation: every block of the library comes from here, zero-filled ------------
void *MVTP_malloc(size_t size);
void *MVTP_calloc(size_t a, size_t b);
void MVTP_free(void *p);
void *MVTP_memcpy(void *dst, const void *src, size_t n);
void *MVTP_memmove(void *dst, const void *src, size_t n);
void *MVTP_memset(void *dst, int value, size_t n);
