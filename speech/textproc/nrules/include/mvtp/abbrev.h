// Abbreviation dictionaries (an abbreviation as written -> a flag and its expansion), their
// text and serialised forms, and the manager of the named channel dictionaries that
// applications add at run time.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dystr.h>
#include <mvtp/io.h>

#include <cstdio>

constexpr int MVTP_ABBREV_MAX_EXPANSION = 253;

// The value of a key is one flag character ('t': the abbreviation absorbs a following
// full stop, 'f': it does not) and the expansion.
struct MVTP_abbdict {
    MVTP_hashstrarray *table;
};

struct MVTP_abbmgr {
    MVTP_array *names;  // string array, in priority order
    MVTP_array *dicts;  // MVTP_abbdict pointers
    MVTP_array *owned;  // int array: 1 when the manager deletes the dictionary
};

MVTP_abbdict *MVTP_abbdict_new(int size);
void MVTP_abbdict_delete(MVTP_abbdict *d);
int MVTP_abbdict_add(MVTP_abbdict *d, const char *abbrev, int alen, const char *expansion, int elen, const char *flag);
const char *MVTP_abbdict_lookup(const MVTP_abbdict *d, const char *text, int len, int *flag);
int MVTP_abbdict_sz(const MVTP_abbdict *d);

MVTP_abbdict *MVTP_deserialise_abbrev(const char *text);
MVTP_abbdict *MVTP_abbrev_readtxt(const char *path);
MVTP_abbdict *MVTP_abbrev_loadcustom(FILE *file, long limit);
int MVTP_abbrev_writetxt(const MVTP_abbdict *d, const char *path);
MVTP_abbdict *MVTP_abbrev_load(FILE *file, int swap);
MVTP_abbdict *MVTP_abbrev_load_limit(FILE *file, int swap, long limit);
MVTP_abbdict *MVTPPy_abbrev_load(const char *path);
int MVTP_tpobj_abbrev_write(void *dict, char *dst, const void *options);
int MVTPPy_abbrev_write(const MVTP_abbdict *d, MVTP_fixedbuf *out);

MVTP_abbmgr *MVTP_abbmgr_new(void);
void MVTP_abbmgr_delete(MVTP_abbmgr *m);
int MVTP_abbmgr_sz(const MVTP_abbmgr *m);
MVTP_abbdict *MVTP_abbmgr_item_abbrev(const MVTP_abbmgr *m, int i);
int MVTP_abbmgr_add_channel_abbrev(MVTP_abbmgr *m, const char *path, const char *name, int position);
int MVTP_abbmgr_remove_channel_abbrev(MVTP_abbmgr *m, const char *name);
