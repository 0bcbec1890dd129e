// Tools that work on a database file by its path, without loading it: header and index
// texts, finding, searching and extracting objects, and writing a copy with one object
// replaced, added or deleted. They only read the source database.
#pragma once

#include <mvtp/io.h>

#include <cstdio>

enum {
    MVTP_TPDBIO_OK = 0,
    MVTP_TPDBIO_CANT_OPEN = 1,      // the database (or, for modify, a bad name)
    MVTP_TPDBIO_CANT_WRITE = 2,     // the output of modify
    MVTP_TPDBIO_NO_OBJECT_FILE = 3,
    MVTP_TPDBIO_CANT_EXTRACT = 4,   // the output of extract
    MVTP_TPDBIO_BAD_MAGIC = 5,
    MVTP_TPDBIO_NOTHING = 6,        // nothing to do: the object is not there
    MVTP_TPDBIO_BYTE_ORDER = 7,
    MVTP_TPDBIO_SHORT = 8,          // the database ends early (or a record leaves it)
    MVTP_TPDBIO_SHORT_WRITE = 9,
};

// The record offset of the object named exactly name, 0 when absent, -1 when the offset
// text is unreadable.
int MVTP_tpdb_io_offset(FILE *file, const char *name);
// Seeks the file to the object's record; null when the object is absent.
FILE *MVTP_tpdb_io_fpseek(FILE *file, const char *name);
// Opens and checks the database and seeks to the object's record; null when a check
// fails or the object is absent. The caller closes the stream.
FILE *MVTP_tpdb_io_fp(const char *path, const char *name);
int MVTP_tpdb_obj_extract(const char *path, const char *name, const char *out);
// The texts (size: bytes without the terminator that follows them); the byte-swapped
// reading of a file of the other byte order is given too. MVTP_fixedbuf_delete them.
MVTP_fixedbuf *MVTP_tpdb_io_get_header(const char *path);
MVTP_fixedbuf *MVTP_tpdb_io_get_index(const char *path);
// The names whose type part contains type and whose name part contains every filter
// (null or empty filters match all), each NUL-terminated; size is their total length.
MVTP_fixedbuf *MVTP_tpdb_io_search(const char *path, const char *type, const char *f1, const char *f2,
                                   const char *f3, const char *f4);
// object null (or an empty file) deletes the object; otherwise it replaces or adds it.
int MVTP_tpdb_obj_modify(const char *object, const char *name, const char *path, const char *out);
