// Configuration documents as a flat key/value store, and the pairing of a built-in default
// configuration with an optional user one. Keys are element + occurrence + "|" + attribute;
// the element's counter is element + "|".
#pragma once

#include <mvtp/array.h>
#include <mvtp/dystr.h>
#include <mvtp/tpxml.h>

struct MVTP_config {
    MVTP_dystr *key;     // builds keys
    char *name;          // the expected root element
    MVTP_array *store;   // str2str
    MVTP_array *stack;   // names of the open elements, innermost last
    char *text;          // document text read from a file, or null
    MVTP_tpxml *reader;  // parses into this configuration
    MVTP_array *starts;  // int: where each open element's entry begins in the stack
};

struct MVTP_configsettings {
    MVTP_config *def;
    MVTP_config *user;  // null when there is none
};

MVTP_config *MVTP_config_new(const char *name, int len);
void MVTP_config_delete(MVTP_config *c);
int MVTP_config_load(MVTP_config *c, const char *text, int len);
// Pieces of one document, ending with an empty string.
int MVTP_config_loads(MVTP_config *c, const char *const *texts);
int MVTP_config_loadf(MVTP_config *c, const char *path);
// The same loads, offered an optional normalisation rule set. The rule set's XML token
// table is never kept and cannot change the parse, so the document is read as above.
struct MVTP_nrules;
int MVTP_config_load_prealloc(MVTP_config *c, const char *text, int len, MVTP_nrules *rules);
int MVTP_config_loads_prealloc(MVTP_config *c, const char *const *texts, MVTP_nrules *rules);
// Reader callbacks: attrs holds name/value pairs and ends with a null name.
void MVTP_config_start_element(void *c, const char *name, const char **attrs);
void MVTP_config_end_element(void *c, const char *name);
const char *MVTP_config_lookup(MVTP_config *c, const char *element, int len, const char *attribute);
const char *MVTP_config_lookup_idx(MVTP_config *c, const char *element, int len, const char *attribute,
                                   int alen, int index);
int MVTP_config_lookup_n(MVTP_config *c, const char *element, int len);
MVTP_array *MVTP_config_dict(MVTP_config *c);

MVTP_configsettings *MVTP_configsettings_new(MVTP_config *def, MVTP_config *user);
// Settings of a component: its default document (pieces ending with "") under the root
// name, overridden by the file at path when one is given and loads; *missing is set to 1
// when a path was given that could not be loaded.
MVTP_configsettings *MVTP_configsettings_load(const char *root, const char *const *defaults, const char *path,
                                              int *missing);
void MVTP_configsettings_delete(MVTP_configsettings *s);
const char *MVTP_configsettings_lookup(MVTP_configsettings *s, const char *element, int len,
                                       const char *attribute, int alen);
