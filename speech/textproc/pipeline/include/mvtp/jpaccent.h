// The Japanese accent module: after the pronounce module has given each Japanese token
// its accent type and mora count, the compound, accent and number rule tables of the
// database join tokens into accent phrases and decide each phrase's accent type; the
// module then rewrites the mark of every vowel in the tokens' phonemes ("1" nucleus, "2"
// high, "0" low). The accent-connection lookup is shared with word disambiguation.
#pragma once

#include <mvtp/tpc.h>

#if !MVTP_OLDER_VERSION

// Context kinds of the rule items: part of speech "[...]", normalised text "(...)", accent
// type (no bracket), part of speech by its third segment "{...}", accent-connection rule
// name "<...>".
enum { MVTP_JPA_POS, MVTP_JPA_TEXT, MVTP_JPA_ATYPE, MVTP_JPA_POS3, MVTP_JPA_ACONR, MVTP_JPA_KINDS };
enum { MVTP_JPA_RULE_NAME = 64 };  // room of the lookup's rule name, terminator included

struct MVTP_jpaccent {
    const char *name;                         // "jpaccenting"
    MVTP_tpc *owner;
    int job;                                  // last job argument; 1 after a reset
    MVTP_dystr *work, *work2;                 // scratch texts
    MVTP_array *ints;                         // scratch integer list
    MVTP_array *out;                          // the output list: the spurts processed
    const char *slot[MVTP_JPA_KINDS][3];      // per kind: previous, current, next value;
                                              // "^"/"$" at the edges, null for no value;
                                              // read only within one process call
    MVTP_dystr *log;                          // only with module logging on
    MVTP_hashstrarray *compound, *accent, *numbers;  // database-owned; all three or none
};

MVTP_jpaccent *MVTP_jpaccent_new(MVTP_tpc *c);
int MVTP_jpaccent_reset(MVTP_jpaccent *m, MVTP_tpc *c);
int MVTP_jpaccent_reset_tpdb(MVTP_jpaccent *m, MVTP_tpc *c);
// Rewrites the spurts' tokens in place; returns the output list (the same spurts, owned
// by the module until its next call).
MVTP_array *MVTP_jpaccent_process(MVTP_jpaccent *m, MVTP_array *spurts, int job);
void MVTP_jpaccent_delete(MVTP_jpaccent *m);

// Chooses the first alternative of acon ("cond%...%rule@n/...") whose conditions all
// occur in pos: its index, its rule name into rule_out (MVTP_JPA_RULE_NAME bytes; a
// longer name is cut) and its number. -1, "*" and 0 when none applies.
int MVTP_accentjp_get_aconrule(const char *acon, const char *pos, char *rule_out, int *number_out);

#endif
