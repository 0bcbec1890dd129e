// Diagnostics of the library's components: each report has an error type whose level is
// filtered against the configured minimum, and goes to standard output, an in-memory store
// and/or a log file. Reports never stop processing.
#pragma once

#include <mvtp/array.h>
#include <mvtp/config.h>
#include <mvtp/dystr.h>

extern const char *const MVTP_ERROR_LEVEL_NAMES[5];
extern const char *const MVTP_ERROR_INFO_NAME[19];
extern const int MVTP_ERROR_INFO_LEVEL[19];

struct MVTP_logger {
    char *name;
    int nerrors;
    MVTP_array *types;     // int array
    MVTP_array *messages;  // string array
    int level;             // 0..5, 5 lets nothing through
    int log;
    int store;
    int tofile;
    int tostdout;
    int modulelog;
    char *logdir;
    char *logfile;
    MVTP_dystr *buf;
};

// Log files and module dumps are written only into a directory the host names here (null,
// the default, keeps them off): a data file's own configuration must not choose where the
// library writes. Logger and module names become plain file names inside it.
void MVTP_logger_set_host_logdir(const char *dir);

MVTP_logger *MVTP_logger_new(const char *name, int len, MVTP_configsettings *settings);
int MVTP_logger_set_error(MVTP_logger *l, int type, const char *message, const char *detail);
int MVTP_logger_logmodule(MVTP_logger *l, const char *owner, const char *module, int n, const char *text);
int MVTP_logger_modulelogging(const MVTP_logger *l);
int MVTP_logger_no_errors(const MVTP_logger *l);
int MVTP_logger_error_type(const MVTP_logger *l, int i);
const char *MVTP_logger_error_msg(const MVTP_logger *l, int i);
const char *MVTP_logger_error_name(int type);
void MVTP_logger_reset(MVTP_logger *l);
void MVTP_logger_delete(MVTP_logger *l);
