// The tokeniser, first stage of the marked-up pipelines: text in pieces and in UTF-8,
// UTF-16 or ISO-8859-1 becomes well-formed UTF-8 XML. Plain text is escaped and wrapped in
// a "parent" element; XML keeps its markup, loses comments and declarations, and in the
// lax modes has broken markup repaired with marker elements. Every run of text is followed
// by a "mark" element with its place in the input, and application tags stop the output so
// that the controller can hand them to the application.
#pragma once

#include <mvtp/tpc.h>
#include <mvtp/tpxml.h>

extern const char *const MVTP_PROCESSING_MODE_NAMES[4];
extern const char *const MVTP_APPLICATION_TAGS[3];         // "voice", "metadata", null
extern const char *const MVTP_APPLICATION_TAGS_SERVER[2];  // "lexicon", null
extern const char *const MVTP_XMLTOKEN_ALLOWED_ENTITIES[6];

// The detected input encoding, one value for the process: 0 UTF-8, 1 UTF-16 big-endian,
// 2 ISO-8859-1, 3 UTF-16 little-endian.
int MVTP_tokenise_encoding(void);
void MVTP_tokenise_set_encoding(int encoding);

struct MVTP_tokenise {
    const char *name;  // "tokenise"
    int xml;           // the input is XML (else plain text)
    int newdoc;
    int encoding_check;
    int repair;
    int iso;
    int mode;
    MVTP_tpc *owner;
    int chars;  // consumed so far
    int bytes;
    MVTP_array *open;  // start-tag texts of the open elements, outermost first
    MVTP_dystr *input;
    MVTP_dystr *output;
    MVTP_dystr *repair_text;
    MVTP_dystr *conv;
    MVTP_dystr *escape;
    MVTP_tpxml *patterns;  // owns the XML token expressions
    int in_comment;
    int in_cdata;
    int marks;
    int content;
    int pending;
    int reopened;
    MVTP_dystr *app_tag;
    const char *const *app_names;
};

MVTP_tokenise *MVTP_tokenise_new(MVTP_tpc *c);
void MVTP_tokenise_set_server_mode(MVTP_tokenise *t);
int MVTP_tokenise_reset(MVTP_tokenise *t, MVTP_tpc *c);
int MVTP_tokenise_reset_tpdb(MVTP_tokenise *t, MVTP_tpc *c);
// final: 0 more text follows, 1 end of document, 2 continue after an application tag.
const char *MVTP_tokenise_process(MVTP_tokenise *t, const char *text, int len, int final);
const char *MVTP_tokenise_application_tag(MVTP_tokenise *t, int *len, int *pending, int *content);
const char *MVTP_tokenise_escaped_xml(MVTP_tokenise *t, const char *text, int len, int *out_len);
const char *MVTP_tokenise_opentagname(const char *tag, int len, int *name_len);
const char *MVTP_tokenise_opentagattr(const char *tag, int len, int *attr_len);
void MVTP_tokenise_delete(MVTP_tokenise *t);
