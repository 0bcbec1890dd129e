// Reports are counted always and filtered by the level of their type; file output is opened
// per report so that a log stays complete when the process dies.
#include <mvtp/logger.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

// Indexed by level, 0 to 4, and also the list of names accepted for loglevel.
const char *const MVTP_ERROR_LEVEL_NAMES[5] = {"DEBUG", "INFO", "WARN", "ERROR", "CRITICAL"};

// Indexed by error type, in step with MVTP_ERROR_INFO_LEVEL: a type added here needs its level
// there, and the bound 18 in this file's checks has to follow.
const char *const MVTP_ERROR_INFO_NAME[19] = {
    "Attempted set of unknown error type",
    "Expat parse error",
    "Channel reset caused data loss",
    "XML/Text switch with no flush signal",
    "Failed to open text processing database for reading",
    "Failed to open text processing database for writing",
    "Endianess of database and system differ",
    "Database object is not valid",
    "Critical write error",
    "Configuration file error",
    "Message",
    "Missing file",
    "Corrupt or incorrently formatted input file",
    "File/dir already exists",
    "Message",
    "Log file missing",
    "Message",
    "Message",
    "Message",
};

// Type 10, for example, has level 1 and prints as INFO; type 15 has level 2 and prints as WARN.
const int MVTP_ERROR_INFO_LEVEL[19] = {2, 4, 2, 3, 4, 4, 2, 2, 4, 2, 1, 2, 3, 2, 2, 2, 4, 3, 0};

namespace {

constexpr int kLogFileMissing = 15;
constexpr int kMissingFile = 11;
constexpr int kConfigError = 9;
constexpr int kMessage = 10;

// Shared by the whole process and copied into a logger when it is made. A change of directory
// therefore does not reach loggers that already exist, so the host should set it first.
std::string g_host_logdir;
bool g_files_allowed = false;

// A setting that is not there counts as off. Only the first four characters are compared, and the
// configuration store has already turned "true" and "TRUE" into "True".
bool Flag(MVTP_configsettings *s, const char *key) {
    const char *v = MVTP_configsettings_lookup(s, "log", 3, key, -1);
    return v && std::strncmp(v, "True", 4) == 0;
}

// A component of a file name inside the host's directory.
bool PlainName(const char *s) {
    // Without a slash and without the two directory names, the text cannot lead out of the
    // directory it is appended to. Null and empty names are refused as well.
    return s && *s && !std::strchr(s, '/') && std::strcmp(s, ".") != 0 && std::strcmp(s, "..") != 0;
}

// Opens a file inside the host's directory without following a link, mode 0600.
FILE *OpenLogFile(const char *path, bool truncate) {
    if (!path) return nullptr;
    // O_NOFOLLOW applies to the last part of the path only; links within the host's directory path
    // are still followed. The mode takes effect only when the file is created.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    int fd = ::open(path, flags, 0600);
    if (fd < 0) return nullptr;
    FILE *f = ::fdopen(fd, truncate ? "w" : "a");
    // fclose closes the descriptor later, but when fdopen fails no stream owns it and it has to be
    // closed here.
    if (!f) ::close(fd);
    return f;
}

int LevelOf(int type) { return (type >= 0 && type <= 18) ? MVTP_ERROR_INFO_LEVEL[type] : MVTP_ERROR_INFO_LEVEL[0]; }

}  // namespace

void MVTP_logger_set_host_logdir(const char *dir) {
    g_files_allowed = dir != nullptr && *dir != 0;
    // A null pointer must not be assigned to a std::string, hence the choice; null and "" both
    // switch files off.
    g_host_logdir = g_files_allowed ? dir : "";
}

MVTP_logger *MVTP_logger_new(const char *name, int len, MVTP_configsettings *settings) {
    if (!name || len < 0) return nullptr;
    auto *l = static_cast<MVTP_logger *>(MVTP_calloc(1, sizeof(MVTP_logger)));
    if (!l) return nullptr;
    l->name = MVTP_strndup(name, len);
    l->buf = MVTP_dystr_newcustom("", 0, 8, 256);
    l->types = MVTP_intarray_new();
    l->messages = MVTP_strarray_new();
    if (!l->name || !l->buf || !l->types || !l->messages) {
        MVTP_logger_delete(l);
        return nullptr;
    }
    if (!settings) {
        // Without settings everything goes to standard output and nothing to the store or a file.
        // The level stays 0 from the zeroed memory, so no type is filtered out.
        l->log = l->tostdout = 1;
        MVTP_logger_set_error(l, kMessage, "COMMENCED_LOG: No config using defaults", nullptr);
        return l;
    }
    l->log = Flag(settings, "log");
    l->store = Flag(settings, "logstore");
    l->tofile = Flag(settings, "logtofile");
    l->tostdout = Flag(settings, "logstdout");
    l->modulelog = Flag(settings, "logmoduleoutput");
    if (MVTP_configsettings_lookup(settings, "log", 3, "logdir", -1) && g_files_allowed) {
        // The configured directory is only a data file's wish; files go where the host says.
        l->logdir = MVTP_strndup(g_host_logdir.data(), static_cast<int>(g_host_logdir.size()));
        // A name unfit for a file leaves logfile null. The first report meant for the file then
        // fails to open it and switches file output off.
        if (PlainName(l->name)) {
            std::string path = g_host_logdir + "/" + l->name + ".log";
            l->logfile = MVTP_strndup(path.data(), static_cast<int>(path.size()));
        }
    }
    // This has to come before the first report below, which would otherwise already try to open a
    // file.
    if (!g_files_allowed) {
        l->tofile = 0;
        l->modulelog = 0;
    }
    // Sent while the level is still 0, so the opening message passes even when loglevel is ERROR.
    // It also means that a new logger starts with a count of 1, not 0.
    MVTP_logger_set_error(l, kMessage, "COMMENCED_LOG", nullptr);
    const char *level = MVTP_configsettings_lookup(settings, "log", 3, "loglevel", -1);
    if (level) {
        bool known = false;
        for (int i = 0; i < 5; ++i) {
            if (std::strcmp(level, MVTP_ERROR_LEVEL_NAMES[i]) == 0) {
                l->level = i;
                known = true;
            }
        }
        // The comparison answers non-zero for equal texts.
        if (MVTP_strcmp_nocase(level, "NONE") != 0) {
            // One above CRITICAL, the highest level, so the filter in MVTP_logger_set_error stops
            // each report.
            l->level = 5;
            known = true;
        } else if (MVTP_strcmp_nocase(level, "ALL") != 0) {
            l->level = 0;
            known = true;
        }
        // An unknown name leaves the level at 0, so this warning passes the filter and later
        // reports do too.
        if (!known) MVTP_logger_set_error(l, kConfigError, "Invalid log level", level);
    }
    return l;
}

// Returns 0 for a null logger or when the log file cannot be opened. A report held back by the log
// switch or by its level still answers 1 and has been counted.
int MVTP_logger_set_error(MVTP_logger *l, int type, const char *message, const char *detail) {
    if (!l) return 0;
    ++l->nerrors;
    if (!l->log) return 1;
    if (type < 0 || type > 18) type = 0;
    int level = LevelOf(type);
    // With loglevel ERROR the minimum is 3: a plain message of type 10, level 1, stops here, while
    // type 3, level 3, goes on.
    if (level < l->level) return 1;

    FILE *file = nullptr;
    // The file is opened before the text is built, because the nested report below writes into the
    // same l->buf and would overwrite it.
    if (l->tofile) {
        file = OpenLogFile(l->logfile, false);
        // The nested call fails to open the file as well, but its type ends the recursion and lets
        // it reach the other outputs. Afterwards file output is switched off, so the failure is
        // reported once; the report that met it ends with 0.
        if (!file && type != kLogFileMissing) {
            MVTP_logger_set_error(l, kLogFileMissing, "Logger can't print to file: ",
                                  l->logfile ? l->logfile : "(no log directory)");
            l->tofile = 0;
            return 0;
        }
    }

    char when[32] = {0};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(when, sizeof when, "%a_%b_%d_%H:%M:%S_%Y", &tm);
    // ctime pads a one-digit day with a space, which becomes "_".
    if (when[8] == '0') when[8] = '_';

    MVTP_dystr_replace(l->buf, message ? message : "", -1);
    if (detail) MVTP_dystr_append2(l->buf, " : ", 3, detail, -1);
    const char *text = MVTP_dystr_cstr(l->buf);

    if (l->store) {
        // Message and type are added together, so the same index finds both in the two accessors
        // below.
        MVTP_strarray_add(l->messages, text, -1);
        MVTP_intarray_add(l->types, type);
    }
    if (l->tostdout)
        std::printf("%s %s : %s [%s] %s\n", when, l->name, MVTP_ERROR_LEVEL_NAMES[level], MVTP_ERROR_INFO_NAME[type],
                    text);
    if (file) {
        if (type != kLogFileMissing)
            std::fprintf(file, "%s %s : %s [%s] %s\n", when, l->name, MVTP_ERROR_LEVEL_NAMES[level],
                         MVTP_ERROR_INFO_NAME[type], text);
        std::fclose(file);
    }
    return 1;
}

int MVTP_logger_logmodule(MVTP_logger *l, const char *owner, const char *module, int n, const char *text) {
    if (!l || !l->modulelog || !l->logdir) return 0;
    FILE *f = nullptr;
    std::string path = std::string(l->logdir) + "/" + (module ? module : "") + "_" + (owner ? owner : "") + ".log";
    // The piece numbered 1 starts the file afresh and other numbers append, so a module's dump has
    // to begin with n == 1. A null or unfit name leaves f null and is reported with the path that
    // was built.
    if (PlainName(module) && PlainName(owner)) f = OpenLogFile(path.c_str(), n == 1);
    if (!f) {
        MVTP_logger_set_error(l, kMissingFile, "Can't open module log file: ", path.c_str());
        return 0;
    }
    if (text) std::fputs(text, f);
    std::fclose(f);
    return 1;
}

int MVTP_logger_modulelogging(const MVTP_logger *l) { return l ? l->modulelog : 0; }
int MVTP_logger_no_errors(const MVTP_logger *l) { return l ? l->nerrors : 0; }

int MVTP_logger_error_type(const MVTP_logger *l, int i) {
    // The bound is the number of stored reports, not nerrors, which also counts those that were
    // filtered or came while storing was off.
    if (!l || i < 0 || i >= MVTP_intarray_sz(l->types)) return -1;
    return MVTP_intarray_idx(l->types, i);
}

const char *MVTP_logger_error_msg(const MVTP_logger *l, int i) {
    if (!l || i < 0 || i >= MVTP_strarray_sz(l->messages)) return nullptr;
    return MVTP_strarray_idx(l->messages, i);
}

const char *MVTP_logger_error_name(int type) {
    // An unknown type gets the text of type 0, just as MVTP_logger_set_error files it under 0.
    return (type >= 0 && type <= 18) ? MVTP_ERROR_INFO_NAME[type] : MVTP_ERROR_INFO_NAME[0];
}

// Only the count and the stored reports are cleared; level, outputs and file names stay as
// configured.
void MVTP_logger_reset(MVTP_logger *l) {
    if (!l) return;
    MVTP_intarray_clear(l->types);
    MVTP_strarray_clear(l->messages);
    l->nerrors = 0;
}

// Also called by MVTP_logger_new on a half-built logger, hence the null checks on the members.
void MVTP_logger_delete(MVTP_logger *l) {
    if (!l) return;
    MVTP_free(l->name);
    MVTP_free(l->logdir);
    MVTP_free(l->logfile);
    if (l->buf) MVTP_dystr_delete(l->buf);
    if (l->types) MVTP_intarray_delete(l->types);
    if (l->messages) MVTP_strarray_delete(l->messages);
    MVTP_free(l);
}
