/* What differs between the Spanish, English and Korean dialogue builds, chosen by the
 * compile definition DIALOG_BUILD_ES, DIALOG_BUILD_EN or DIALOG_BUILD_KO that the
 * build's static library carries; the core and the language packs read it here. */
#ifndef DIALOGUE_DIALOG_BUILD_H
#define DIALOGUE_DIALOG_BUILD_H

#if defined(DIALOG_BUILD_ES) + defined(DIALOG_BUILD_EN) + defined(DIALOG_BUILD_KO) != 1
#error "define exactly one of DIALOG_BUILD_ES, DIALOG_BUILD_EN, DIALOG_BUILD_KO"
#endif

#if defined(DIALOG_BUILD_ES)
#define DIALOG_LOCALE_DIR "es_MX/"
#elif defined(DIALOG_BUILD_EN)
#define DIALOG_LOCALE_DIR "en_US/"
#else
#define DIALOG_LOCALE_DIR "ko_KR/"
#endif

/* The select-list entry that stands for every SNS engine. */
#if defined(DIALOG_BUILD_KO)
#define DIALOG_ALL_SNS_ENGINES "\xB8\xF0\xB5\xCE"
#else
#define DIALOG_ALL_SNS_ENGINES "Both"
#endif

/* Resource databases lie in root + DIALOG_DB_DIR + DIALOG_LOCALE_DIR. */
#define DIALOG_DB_DIR "db/"

#include <android/log_personal.h>

/* Log tag of every dialogue deliverable. */
#define DIALOG_LOG_TAG "Doreroda"

/* Utterances, hypotheses and contacts go only through this: debug priority, and
 * compiled out of release builds. */
#define DIALOG_LOG_PERSONAL(...) ALOG_PERSONAL(DIALOG_LOG_TAG, __VA_ARGS__)

/* The longest resource root whose database directory still fits a 100-byte path field. */
enum { DIALOG_ROOT_MAX = 100 - 1 - (sizeof(DIALOG_DB_DIR) - 1) - (sizeof(DIALOG_LOCALE_DIR) - 1) };

#endif
