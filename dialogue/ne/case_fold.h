// Which case folder a build uses where the builds differ (set per build in
// CMakeLists.txt): the English build folds ASCII only everywhere; the Korean build folds
// ASCII only in the annotation match, so that CP949 syllables stay intact.
#ifndef DIALOGUE_NE_CASE_FOLD_H
#define DIALOGUE_NE_CASE_FOLD_H

#include <dialogue/ne_strings.h>

#if DIALOG_ASCII_CASE_FOLD
#define DIALOG_CASE_FOLD upper2lower_1byte
#else
#define DIALOG_CASE_FOLD upper2lower_utf8
#endif

#if DIALOG_ASCII_ANNOT_FOLD
#define DIALOG_ANNOT_CASE_FOLD upper2lower_1byte
#else
#define DIALOG_ANNOT_CASE_FOLD upper2lower_utf8
#endif

#endif
