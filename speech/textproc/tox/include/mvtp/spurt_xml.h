// The library's XML output of one analysed spurt: statistics, an opening pause, the speech
// with the tokens' markup nested by tabs, and a closing pause. Token texts are written as
// they are (the tokeniser has escaped them); attribute values escape only the single quote.
#pragma once

#include <mvtp/tox.h>

// Empties out and writes the spurt; out stays empty for a spurt without tokens.
int MVTP_toxspurt_xml(MVTP_toxspurt *spurt, MVTP_dystr *out);

int _write_indent(MVTP_dystr *out, int n);
int _write_opentag(const MVTP_toxtag *tag, MVTP_dystr *out, const char *pos);
int _write_closetag(const MVTP_toxtag *tag, MVTP_dystr *out);
int _write_pause(const MVTP_toxtoken *token, MVTP_dystr *out, int opening);
int _write_token(const MVTP_toxtoken *token, MVTP_dystr *out, int *level);
int _write_split_break(MVTP_toxtag *tag, MVTP_dystr *out);
int _write_empty_spurt(const MVTP_toxtoken *token, MVTP_dystr *out);
