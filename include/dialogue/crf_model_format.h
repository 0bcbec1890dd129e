/* The entity tagger's model file (QZNM.db or QZXXXXXXX.db), shared by the tagger and
 * crf_model_build. Little-endian:
 *
 *   offset               size    field
 *   0                    4       int32 S, states (labels)
 *   4                    4       int32 F, features
 *   8                    4       int32 P, parameter-index entries (F in a sound model)
 *   12                   4       int32 W, weights
 *   16                   50 S    label names, one 50-byte slot each, scrambled
 *   16+50S               50 F    feature names, the same
 *   16+50S+50F           8 W     pairs: byte 0 state id, bytes 1-3 unused, 4-7 int32 feature
 *   16+50S+50F+8W        8 W     weights, IEEE-754 doubles; weight j belongs to pair j
 *
 * Names are scrambled with the resource key, terminator included, the key restarting at
 * each slot. The pairs of one feature stand together; a feature "@" + label carries the
 * transitions from that label. The text form holds the same four blocks unscrambled,
 * each after a header line whose fourth field is its line count. */
#ifndef DIALOGUE_CRF_MODEL_FORMAT_H
#define DIALOGUE_CRF_MODEL_FORMAT_H

enum {
    CRF_HEADER_SIZE = 16,
    CRF_NAME_SLOT = 50,          /* 49 bytes and the NUL */
    CRF_PAIR_SIZE = 8,
    CRF_WEIGHT_SIZE = 8,
    CRF_MAX_PAIRS = 30,          /* states one feature pairs with */
    CRF_MAX_STATES = 256,        /* state ids are one byte */
    CRF_MAX_TRANSITIONS = 1000,  /* the transition table */
    CRF_LINE_SIZE = 1000,        /* input and text-model lines: 999 bytes */
    CRF_MAX_FIELDS = 50,         /* fields of a token line: the label and 49 features */
    CRF_FIELD_SIZE = 50,         /* 49 bytes and the NUL */
    CRF_MAX_TOKENS = 50,         /* tokens of a sentence */
    CRF_OUTPUT_SIZE = 10000,     /* the label text crf_main_on_memory writes */
};

#endif
