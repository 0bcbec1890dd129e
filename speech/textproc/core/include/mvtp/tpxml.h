// The library's streaming XML reader: anchored expressions, tried in a fixed order, cut the
// input into tokens that are reported to the user's handlers. It never fails on malformed
// input; what it cannot read is skipped or waits for more text.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dystr.h>
#include <mvtp/io.h>

#include <pcre.h>

#include <vector>

enum {
    MVTP_XML_COMMENT_START, MVTP_XML_COMMENT_END, MVTP_XML_CDATA_START, MVTP_XML_CDATA_END,
    MVTP_XML_HEADER, MVTP_XML_DOCTYPE, MVTP_XML_EMPTY, MVTP_XML_CLOSE, MVTP_XML_OPEN,
    MVTP_HTML_OPEN, MVTP_XML_ENTITY, MVTP_XML_WHITESPACE, MVTP_XML_TEXT, MVTP_XML_CHAR,
    MVTP_XML_LINEBREAK, MVTP_XML_HSPACE, MVTP_XML_SEPARATOR
};

#if MVTP_OLDER_VERSION
constexpr int MVTP_TPXML_NREGEX = 14;
#else
constexpr int MVTP_TPXML_NREGEX = 17;
#endif

extern const char *const MVTP_XMLTOKEN_NAMES[17];

typedef void (*MVTP_tpxml_data_fn)(void *data, const char *text, int len);
typedef void (*MVTP_tpxml_start_fn)(void *data, const char *name, const char **attrs);
typedef void (*MVTP_tpxml_end_fn)(void *data, const char *name);
typedef void (*MVTP_tpxml_cdata_fn)(void *data);

struct MVTP_tpxml {
    MVTP_dystr *element;
    MVTP_array *attrs;   // pointers: name, value, ..., null
    MVTP_array *names;   // packed string array
    MVTP_array *values;  // packed string array
    int owns_regexes;
    pcre **regexes;      // MVTP_TPXML_NREGEX compiled expressions, then null
    int in_comment;
    int in_cdata;
    MVTP_dystr *input;
    void *userdata;
    MVTP_tpxml_data_fn chardata;
    MVTP_tpxml_data_fn entity;
    MVTP_tpxml_start_fn start;
    MVTP_tpxml_end_fn end;
    MVTP_tpxml_cdata_fn cdata_start;
    MVTP_tpxml_cdata_fn cdata_end;
    int byte_offset;
    int char_offset;
};

int MVTP_tpxml_setup_regex(MVTP_tpxml *x);
MVTP_tpxml *MVTP_tpxml_new(void);
MVTP_tpxml *MVTP_tpxml_set_userdata(MVTP_tpxml *x, void *data);
MVTP_tpxml *MVTP_tpxml_set_element_handler(MVTP_tpxml *x, MVTP_tpxml_start_fn start, MVTP_tpxml_end_fn end);
MVTP_tpxml *MVTP_tpxml_set_character_data_handler(MVTP_tpxml *x, MVTP_tpxml_data_fn handler);
MVTP_tpxml *MVTP_tpxml_set_entity_handler(MVTP_tpxml *x, MVTP_tpxml_data_fn handler);
MVTP_tpxml *MVTP_tpxml_set_cdata_section_handler(MVTP_tpxml *x, MVTP_tpxml_cdata_fn start, MVTP_tpxml_cdata_fn end);
int MVTP_tpxml_parse(MVTP_tpxml *x, const char *text, int len, int final);
void MVTP_tpxml_reset(MVTP_tpxml *x);
void MVTP_tpxml_delete(MVTP_tpxml *x);
pcre **MVTP_tpxml_get_regexs(MVTP_tpxml *x);
int MVTP_tpxml_get_no_compiled_regexs(MVTP_tpxml *x);
int MVTP_tpxml_get_compiled_regex_sz(MVTP_tpxml *x, int i);
// Copies compiled expression i into buf->buf; 1, or 0 when there is none or it does not fit.
int MVTP_tpxml_get_compiled_regex(MVTP_tpxml *x, int i, MVTP_fixedbuf *buf);
// Prints the reader's calls on the file read in pieces of chunk bytes (the last, short one
// final): "TAGOPEN:", "KEY:", "VAL:", "TAGCLOSE:" and "DATA[...]" lines. 0 when the file
// cannot be opened.
int MVTP_tpxml_test(const char *path, int chunk);
const char *MVTP_get_keyval(const char *text, int len, const char **name, int *nlen, const char **value, int *vlen);

// Whether a processing instruction opened at a "<?" of one buffer can end within it, which
// settles the XMLHeader expression before it runs. The expression's match is found by a
// scan that never turns back, so an instruction left open costs a scan to the buffer's end;
// from the many "<?" of one open stretch those scans fall into the same steps, and each step
// a failed scan took is remembered, which keeps all the scans of one pass linear.
class MVTP_tpxml_pi_scan {
public:
    // A buffer other than the one seen last (moved, grown or changed) is learnt afresh.
    bool MayClose(const char *buf, int len, int at);

private:
    const char *buf_ = nullptr;
    int len_ = -1;
    std::vector<bool> dead_;  // steps from which the scan runs off the end
};
