// What the text-processing bridge shares with the front-ends: its sentence buffer, a
// NUL-terminated text that the English digit-run rewriting edits in place, and its text
// helpers.
#pragma once

extern "C" {

enum { MVTP_SENTENCE_BUF = 500 };
extern char g_szSentence[MVTP_SENTENCE_BUF];

// 1 when the text ends as a question: a "?" after which only bytes other than ".", ",",
// "!", ASCII letters and digits follow (blanks, quotes, brackets, multi-byte characters).
int Check_MVTP_QEDN(const char *text);
// ISO 8859-1 to UTF-8 in place. The text's buffer holds MVTP_SENTENCE_BUF bytes: a text
// whose result would not fit them with its terminator is refused (0) and left unchanged.
int MVTP_Western2UTF(char *text);

}  // extern "C"
