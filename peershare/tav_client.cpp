/*
 * Runs the engine's life: start-up, worker threads, logging, error exits and shutdown.
 * tav_client_main resets the global record mc, starts a stopper thread, opens the control sockets
 * and then launches the workers listed in kThreads plus the player's HTTP server, and returns
 * while they run. A stop request from a signal or an error exit just posts a semaphore; the
 * stopper thread wakes on it and runs the exit handler, which raises mc.stop_flag, joins the
 * workers and then frees the tables. g_state, written under g_state_lock, moves from running
 * through stopping to stopped, and a stopped engine can be started again in the same process.
 */
#include "tav_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "android/log.h"
#include "platform/clock.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_connectivity_manager.h"
#include "tav_api_native_jni.h"
#include "tav_conabs.h"
#include "tav_conabs_drv_ctrl.h"
#include "tav_loader.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_peer_tables.h"
#include "tav_qos_http.h"

tav_mc mc;
// Negative while no control descriptor is open; the exit handler tests for that before closing.
int MCS_global = -1;

// Defaults that ResetRecord repeats at each start. An option may replace the first four
// afterwards, before the threads that bind them exist.
uint16_t IDLS_PORT = 11000, DATA_PORT = 11001, BCN_PORT = 11002, IDLS_TCP_PORT = 12000, TAVRIN_LOADER_PORT = 20112;
char g_broadcast_ip[16] = "10.255.255.255";
char ifname[16] = "eth0";
std::atomic<uint8_t> g_amitxrx{0};

// Recursive, so a thread that already holds the app list may lock it again. The exit handler takes
// it before the shared-content lock group; code that needs both should keep that order to avoid a
// deadlock.
std::recursive_mutex g_app_list_mutex;
std::mutex g_cur_app_mutex;
std::mutex g_connectivity_mutex;
std::mutex g_hsl_param_mutex;
std::mutex g_send_queue_mutex;
std::mutex g_streaming_pos_mutex;
std::mutex g_network_reset_mutex;
std::mutex g_tcp_msg_mutex;
std::mutex g_meta_list_mutex, g_meta_transfer_mutex, g_meta_unit_mutex;

namespace {

/* ---- engine life ---- */

std::atomic<int> g_state{TAV_ENGINE_IDLE};
// Never destroyed: engine threads may still wait on them while the host process exits,
// and destroying a condition variable with waiters blocks.
std::mutex& g_state_lock = *new std::mutex;
// Serves two kinds of waiter: those waiting for g_state to change and those sleeping until
// mc.stop_flag is raised.
std::condition_variable& g_state_cv = *new std::condition_variable;

// The exit handler runs on this thread only: signal handlers and error exits just post
// the semaphore, which is safe from a signal handler.
sem_t g_stop_sem;
// The first signal number of a run is kept here, and g_stop_posted limits the run to one post of
// the semaphore.
std::atomic<int> g_stop_signo{0};
std::atomic<bool> g_stop_posted{false};
pthread_t g_stopper;
bool g_handlers_installed = false;
// Per thread, so code that called something which may have failed fatally can tell whether its own
// thread asked for the stop.
thread_local bool g_stop_requested_here = false;

constexpr int kThreadCount = 10;
pthread_t g_threads[kThreadCount];
// Marks which entries of g_threads hold a created thread, since joining one that never started is
// undefined.
bool g_thread_started[kThreadCount];

// The state changes under the lock, so a waiter that has tested its condition but not yet gone to
// sleep can't miss the notification.
void SetState(int state) {
    {
        std::lock_guard<std::mutex> hold(g_state_lock);
        g_state = state;
    }
    g_state_cv.notify_all();
}

// Serves both as the signal handler and as the common end of tav_client_request_stop. The number
// is stored before the post, so the stopper finds it when it wakes. With SIGINT followed by
// SIGTERM, the exchange keeps SIGINT and the second call posts nothing.
void OnSignal(int signo) {
    if (signo == SIGPIPE) return;
    int expected = 0;
    g_stop_signo.compare_exchange_strong(expected, signo);
    if (!g_stop_posted.exchange(true)) sem_post(&g_stop_sem);
}

void* Stopper(void*) {
    // sem_wait returns early with EINTR when a signal handler runs on this thread, so it is
    // retried; otherwise an unrelated signal would shut the engine down.
    while (sem_wait(&g_stop_sem) != 0 && errno == EINTR) {
    }
    int signo = g_stop_signo.load();
    // SIGQUIT takes the path that records a signal as the exit cause before entering the same exit
    // handler.
    if (signo == SIGQUIT) tav_client_sig_handler(signo);
    else tav_client_exit_handler(signo);
    return nullptr;
}

void InstallHandlers() {
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Lets system calls that support restarting resume after the handler instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
    struct sigaction ign{};
    // With SIGPIPE ignored, writing to a connection the other side has closed fails with EPIPE
    // instead of ending the process.
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, nullptr);
    g_handlers_installed = true;
}

// Does nothing when InstallHandlers was skipped, as it is inside a Java VM. The three stop signals
// go back to the default action, while SIGPIPE stays ignored.
void RestoreHandlers() {
    if (!g_handlers_installed) return;
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &dfl, nullptr);
    sigaction(SIGINT, &dfl, nullptr);
    sigaction(SIGQUIT, &dfl, nullptr);
    g_handlers_installed = false;
}

void Vlog(int prio, const char* fmt, va_list ap) { __android_log_vprint(prio, TAVRIN_LOG_TAG, fmt, ap); }

std::string Format(const char* fmt, va_list ap) {
    // Longer messages are cut to 1023 characters plus the terminating zero.
    char buf[1024];
    vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

const char* ConsoleTarget() {
    // An unset or empty variable means the null device.
    const char* target = getenv("TAVRIN_CONSOLE");
    return target != nullptr && target[0] ? target : "/dev/null";
}

// Shuts the socket down but leaves the descriptor open, so its number can't be handed to another
// file while a thread is still using it. The exit handler joins the workers between this and
// CloseSocket.
void WakeSocket(std::atomic<int>& fd) {
    int s = fd.load();
    if (s >= 0) shutdown(s, SHUT_RDWR);
}

void CloseSocket(std::atomic<int>& fd) {
    // The number is swapped out before the close, so a second call finds -1 and does nothing.
    int s = fd.exchange(-1);
    if (s >= 0) close(s);
}

}  // namespace

// The fixed order is list, transfer, unit, and the unlock runs backwards. These mutexes are not
// recursive: a thread that already holds the group would deadlock by calling this again.
void tav_client_mutex_lock_related_meta() {
    g_meta_list_mutex.lock();
    g_meta_transfer_mutex.lock();
    g_meta_unit_mutex.lock();
}

void tav_client_mutex_unlock_related_meta() {
    g_meta_unit_mutex.unlock();
    g_meta_transfer_mutex.unlock();
    g_meta_list_mutex.unlock();
}

void tav_log(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Vlog(ANDROID_LOG_DEBUG, fmt, ap);
    va_end(ap);
}

void tav_client_warning(const char* func, const char* file, int line, const char* fmt, ...) {
    // Saved first, because formatting and printing may overwrite errno before it is logged.
    int err = errno;
    va_list ap;
    va_start(ap, fmt);
    std::string text = Format(fmt, ap);
    va_end(ap);
    fprintf(stderr, "[ %s():%d] [#WARNING]%s\n", func, line, text.c_str());
    __android_log_print(ANDROID_LOG_WARN, TAVRIN_LOG_TAG, "[%s:%d][#WARNING][SYSMSG%d:%s]\n%s", file, line, err,
                        strerror(err), text.c_str());
}

// Despite its name it returns to the caller: it logs, alarms the apps and posts a stop that the
// stopper thread carries out. The caller must therefore leave its own work right after the call.
void tav_client_error_exit(const char* func, const char* file, int line, const char* fmt, ...) {
    int err = errno;
    va_list ap;
    va_start(ap, fmt);
    std::string text = Format(fmt, ap);
    va_end(ap);
    // The watchdog's cause (the last app found dead) is what the apps are told; any other
    // error exit is an error.
    if (mc.exit_cause.load() != TAV_EXIT_APP_DEAD) mc.exit_cause = TAV_EXIT_ERROR;
    fprintf(stderr, "[ %s():%d ] [#ERROR_EXIT:%s]%s\n", func, line, strerror(err), text.c_str());
    __android_log_print(ANDROID_LOG_ERROR, TAVRIN_LOG_TAG, "[%s:%d][#ERROR EXIT][SYSMSG:%s]\n%s\n", file, line,
                        strerror(err), text.c_str());
    tav_api_send_engine_error_alarm2all(strerror(err), func, line);
    tav_client_request_stop(SIGINT);
}

void tav_client_request_stop(int signo) {
    // Set on the calling thread, which can read it back through
    // tav_client_take_stop_requested_here.
    g_stop_requested_here = true;
    // OnSignal drops SIGPIPE, so a stop requested with that number is passed on as SIGTERM;
    // otherwise the request would be lost.
    OnSignal(signo == SIGPIPE ? SIGTERM : signo);
}

// Reads and clears the mark, so a request is reported once, and only to the thread that made it.
bool tav_client_take_stop_requested_here() {
    bool was = g_stop_requested_here;
    g_stop_requested_here = false;
    return was;
}

int tav_client_engine_state() { return g_state.load(); }

// Gives 1 once the engine is stopped or idle and 0 on timeout. Idle counts too, so a caller does
// not wait for an engine that was never started.
int tav_client_wait_stopped(int timeout_ms) {
    std::unique_lock<std::mutex> hold(g_state_lock);
    return g_state_cv.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                               [] { return g_state == TAV_ENGINE_STOPPED || g_state == TAV_ENGINE_IDLE; })
               ? 1
               : 0;
}

void tav_client_wait_for_stop_flag(int timeout_ms) {
    std::unique_lock<std::mutex> hold(g_state_lock);
    // The exit handler raises stop_flag without this lock, but then calls SetState, which takes
    // the lock and notifies. That wakes the sleepers here before their timeout.
    g_state_cv.wait_for(hold, std::chrono::milliseconds(timeout_ms), [] { return mc.stop_flag.load() != 0; });
}

/* ---- options and configuration ---- */

int tav_client_get_opt(int argc, char** argv, const char* option) {
    size_t n = strlen(option);
    // The search starts after the program name, so a hit is at least 1 and callers can test for a
    // result above 0. The comparison covers the option's length alone: "-version" also matches
    // "-ver".
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && strncmp(argv[i], option, n) == 0) return i;
    return -1;
}

// Finds the first argument, program name included, whose last n characters equal those of text.
// For "video.mp4" with ".mp4" and n = 4, the length is 9 and the comparison starts at offset 5. A
// negative n finds nothing, and a null text stops the engine.
int tav_client_get_opt_tail(int argc, char** argv, const char* text, int n) {
    if (text == nullptr) {
        TAV_ERROR_EXIT("null option text");
        return -1;
    }
    for (int i = 0; i < argc; ++i) {
        size_t len = strlen(argv[i]);
        if (n >= 0 && len >= size_t(n) && strncmp(argv[i] + len - size_t(n), text, size_t(n)) == 0) return i;
    }
    return -1;
}

void tav_client_port_change(uint16_t idls, uint16_t data, uint16_t bcn, uint16_t tcp) {
    // Values of 100 or below leave the current port as it is, so passing 0 changes nothing for
    // that port.
    if (idls > 100) IDLS_PORT = idls;
    if (data > 100) DATA_PORT = data;
    if (bcn > 100) BCN_PORT = bcn;
    if (tcp > 100) IDLS_TCP_PORT = tcp;
}

// Fills in constants; nothing is read from outside. It must run before tav_client_init_mc, which
// divides by a rate derived from idls_sending_bw.
void tav_client_read_config() {
    tav_config& c = mc.cfg;
    c.idls_sending_bw = 21000000.0;
    c.req_intval = 0.1;
    c.max_idls_t = 300000;
    c.max_idls_t_first_data = 45000;
    c.max_idls_ack_delay = 45000;
    c.freq_swt_cool_t = 10000;
    c.freq_swt_enable = 0;
    c.probing_interval_idle = 1000000;
    c.probing_interval_non_idle = 2000000;
    c.trace = 1;
    c.debug = 0;
    c.idls_pms = 0;
    c.idls_drop_th = 2;
    c.idls_retry_th = 25;
}

void tav_client_show_dbg_engine_spec_info(int result) {
    printf("[#CFG-INFO] ==========================================\n");
    printf("[#CFG-INFO] option result[%d]\n", result);
    // These values are written out here and not taken from mc.cfg, so a setting changed in
    // tav_client_read_config has to be changed here as well for the printout to agree.
    const struct { const char* name; double v; bool real; } items[] = {
        {"iDLS_SENDING_BW_INC", 2000000.0, true}, {"iDLS_SENDING_BW", 21000000.0, true}, {"TRACE", 1, false},
        {"DEBUG", 0, false}, {"REQ_INTVAL", 0.1, true}, {"PLAY_OUT", 0, false}, {"FREQ_SWT_COOL_T", 10000, false},
        {"MAX_iDLS_T", 300000, false}, {"MAX_iDLS_T_FIRST_DATA", 45000, false}, {"MAX_iDLS_ACK_DELAY", 45000, false},
        {"PROBING_INTERVAL_IDLE", 1000000, false}, {"PROBING_INTERVAL_NON_IDLE", 2000000, false},
        {"PROBING_INTERVAL_CONTENT_CHANGE", 150000, false}, {"iDLS_DROP_TH", 2, false}, {"iDLS_RETRY_TH", 25, false},
        {"iDLS_PMS", 0, false}, {"FREQ_SWT_ENABLE", 0, false}, {"MAX_RESP_REPITITION", 1, false},
        {"MAX_FIN_REPITITION", 1, false}, {"MAX_REQUEST_TIMEOUT", 20.0, true}, {"MAX_BEACON_REPITITION", 7, false}};
    for (const auto& it : items) {
        if (it.real) printf("[#CFG-INFO] %s[%.1f]\n", it.name, it.v);
        else printf("[#CFG-INFO] %s[%d]\n", it.name, int(it.v));
    }
    printf("[#CFG-INFO] ==========================================\n");
    printf("[#DBG-INFO] TAVRIN_HTTP_STREAMING OFF\n");
    printf("[#MK-INFO] TAVRIN_REQ_UNICAST ON\n");
    printf("[#MK-INFO] TAVRIN_HALF_HSL ON\n");
}

void tav_client_parameter_preprocessing(int argc, char** argv) {
    int i = tav_client_get_opt(argc, argv, "-rtype");
    // The word after -rtype is compared without regard to case, and a -rtype at the very end is
    // ignored because there is no word to read.
    if (i > 0 && i + 1 < argc && strcasecmp(argv[i + 1], "nfc") == 0)
        tav_client_port_change(21000, 21001, 21002, 22000);
}

void tav_client_init_mc() {
    mc.fast_unreg = 0;
    mc.hsl_fin = 0;
    memset(mc.host_duid, 0, sizeof mc.host_duid);
    mc.app_count = 0;
    mc.cur_app = nullptr;
    gettimeofday(&mc.start_time, nullptr);
    // With the configured 21000000 this is 11328 / 21000000, about 0.00054. ResetRecord leaves the
    // bandwidth at zero, which would make the interval infinite if the configuration were not
    // filled in first.
    mc.unit_interval = 1.0 / (mc.cfg.idls_sending_bw / 11328.0);
    srand48(getpid());
    // The default cause: a stop that sets no cause of its own is reported as an error.
    mc.exit_cause = TAV_EXIT_ERROR;
    mc.fsm_status = TAVRIN_NOT_ASSOC;
}

namespace {

// Globals outlive a run, so a restart in the same process has to put them back by hand. It runs
// before any thread of the new run exists and so takes no locks. A new field of mc that carries
// state needs a line here.
void ResetRecord() {
    mc.fast_unreg = 0;
    mc.hsl_fin = 0;
    memset(mc.host_duid, 0, sizeof mc.host_duid);
    mc.app_count = 0;
    mc.cur_app = nullptr;
    memset(mc.hsl_init_hash, 0, sizeof mc.hsl_init_hash);
    mc.hsl_app_tag = 0;
    memset(mc.my_ifname, 0, sizeof mc.my_ifname);
    memset(mc.my_mac, 0, sizeof mc.my_mac);
    mc.my_ip = mc.my_brd_ip = 0;
    mc.fsm_status = TAVRIN_NOT_ASSOC;
    tav_client_xfer_reset();
    mc.all_done = 0;
    mc.unit_interval = 0;
    mc.start_time = timeval{};
    mc.streaming_pos_low = mc.streaming_pos_high = 0;
    mc.streaming_wait = 0;
    mc.bcn_status = 0;
    mc.con_head = nullptr;
    mc.con_count = 0;
    mc.cfg = tav_config{};
    // Zero is a valid descriptor, so an unopened socket must be -1 for WakeSocket and CloseSocket
    // to skip it.
    for (auto* s : {&mc.sock_tcp_srv, &mc.sock_ifctl, &mc.sock_signaling, &mc.sock_bcn_recv, &mc.sock_data_send,
                    &mc.sock_data_recv, &mc.sock_loader})
        *s = -1;
    // A flag left raised from the last run would end the new workers at once and make the exit
    // handler return without doing anything.
    mc.stop_flag = 0;
    mc.exit_cause = 0;
    mc.send_queue = tav_send_msg_queue{};
    tav_util_adq_destory(&mc.adq);
    // An earlier run may have moved the ports, for instance to 21000 and up with -rtype nfc.
    IDLS_PORT = 11000;
    DATA_PORT = 11001;
    BCN_PORT = 11002;
    IDLS_TCP_PORT = 12000;
    TAVRIN_LOADER_PORT = 20112;
    snprintf(g_broadcast_ip, sizeof g_broadcast_ip, "10.255.255.255");
    snprintf(ifname, sizeof ifname, "eth0");
    g_amitxrx = 0;
    MCS_global = -1;
}

qos_http_interface* g_qos_interface = nullptr;
pthread_t g_http_thread;
bool g_http_started = false;

struct ThreadEntry {
    const char* name;
    void* (*fn)(void*);
};

// The index of an entry is also its index in g_threads and g_thread_started. kThreadCount must
// equal the number of entries, since a missing one would leave a null function to start.
const ThreadEntry kThreads[kThreadCount] = {
    {"tav_client_idls_tcp_srv", tav_client_idls_tcp_srv},
    {"tav_client_idls_signaling_recv", tav_client_idls_signaling_recv},
    {"tav_client_idls_beacon_send", tav_client_idls_beacon_send},
    {"tav_client_idls_beacon_recv", tav_client_idls_beacon_recv},
    {"tav_client_data_recv", tav_client_data_recv},
    {"tav_client_send_data_from_mc", tav_client_send_data_from_mc},
    {"tav_client_send_auto_neighbor_to_app_thr", tav_client_send_auto_neighbor_to_app_thr},
    {"tav_client_hsl_main", tav_client_hsl_main},
    {"tav_loader_listener", tav_loader_listener},
    {"tav_client_handle_fsm_tr", tav_client_handle_fsm_tr},
};

// A failed start-up step: the error exit has posted the stop; run it before returning so
// the caller sees a stopped engine.
int FailStart() {
    // The wait is bounded at ten seconds. The result is 0, as after a good start, so callers tell
    // the two apart by the engine state.
    tav_client_wait_stopped(10000);
    return 0;
}

}  // namespace

// A process that exits with the engine running (a JVM leaving) runs this before the
// library's statics go: the engine's threads must not outlive what they use.
static void StopAtExit() {
    if (g_state.load() != TAV_ENGINE_RUNNING) return;
    tav_client_request_stop(SIGTERM);
    // The limit keeps a slow shutdown from holding up the process exit for more than five seconds.
    tav_client_wait_stopped(5000);
}

// Returns 0 with the engine running in its threads, after a printed option, or after a failed step
// that has been stopped again. It returns -1 when an engine is already running or stopping, or
// when the stopper thread can't be created.
int tav_client_main(int argc, char** argv) {
    {
        std::lock_guard<std::mutex> hold(g_state_lock);
        // The test and the change to running share one lock, so of two simultaneous calls just one
        // goes on.
        if (g_state == TAV_ENGINE_RUNNING || g_state == TAV_ENGINE_STOPPING) return -1;
        g_state = TAV_ENGINE_RUNNING;
    }
    // Registered after every static of the library is built, so it runs before they go.
    static std::once_flag at_exit;
    // Once per process: a restarted engine must not register the exit function again.
    std::call_once(at_exit, [] { atexit(StopAtExit); });
    // 1. a clean record
    ResetRecord();
    g_stop_signo = 0;
    // If this stayed true from the last run, OnSignal would never post and the new run could not
    // be stopped. It is cleared before the stopper and the signal handlers exist.
    g_stop_posted = false;
    sem_init(&g_stop_sem, 0, 0);
    memset(g_thread_started, 0, sizeof g_thread_started);
    __android_log_print(ANDROID_LOG_INFO, TAVRIN_LOG_TAG, "------------------------------------------------\n");
    __android_log_print(ANDROID_LOG_INFO, TAVRIN_LOG_TAG, "Tavrin [Version %s]\n", TAVRIN_ENGINE_VERSION);
    __android_log_print(ANDROID_LOG_INFO, TAVRIN_LOG_TAG, "Binary Create Date: %s %s\n", __DATE__, __TIME__);
    __android_log_print(ANDROID_LOG_INFO, TAVRIN_LOG_TAG, "------------------------------------------------\n");
    // 2. console output goes where the setting says (the phone: the null device)
    fflush(stdout);
    fflush(stderr);
    if (freopen(ConsoleTarget(), "a", stdout) == nullptr || freopen(ConsoleTarget(), "a", stderr) == nullptr)
        __android_log_print(ANDROID_LOG_WARN, TAVRIN_LOG_TAG, "console redirect failed\n");
    // Set right after reopening and before anything is printed: stdout goes out line by line,
    // stderr immediately.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    // 3. options
    if (tav_client_get_opt(argc, argv, "-ver") > 0) {
        printf("Tavrin [Version %s]\n", TAVRIN_ENGINE_VERSION);
        printf("Binary Create Date: %s %s\n", __DATE__, __TIME__);
        // No thread has started yet, so the state simply goes back to idle; left at running, it
        // would make the next start return -1.
        SetState(TAV_ENGINE_IDLE);
        return 0;
    }
    if (tav_client_get_opt(argc, argv, "-dbg") > 0) {
        tav_client_show_dbg_engine_spec_info(0);
        SetState(TAV_ENGINE_IDLE);
        return 0;
    }
    // Ports must be settled here, before the receiving threads read and bind them.
    tav_client_parameter_preprocessing(argc, argv);
    tav_client_show_dbg_engine_spec_info(0);
    // Stops requested from here on run on the stopper thread.
    if (pthread_create(&g_stopper, nullptr, Stopper, nullptr) != 0) {
        // Without a stopper nobody could run the exit handler, so the start is given up and a
        // later call may try again.
        SetState(TAV_ENGINE_IDLE);
        return -1;
    }
    // In a Java VM the process signals belong to the VM.
    if (!tav_api_jni_have_vm()) InstallHandlers();
    // 4. loader
    tav_log("[OP-IN]\n");
    if (tav_client_send_pid_to_loader() < 0) {
        TAV_ERROR_EXIT("pid send error");
        return FailStart();
    }
    // 5, 6. control and interface sockets
    MCS_global = tav_conabs_sockets_open();
    if (MCS_global < 0) {
        TAV_ERROR_EXIT("error exit");
        return FailStart();
    }
    int ifctl = socket(AF_INET, SOCK_DGRAM, 0);
    if (ifctl < 0) {
        TAV_ERROR_EXIT("interface socket");
        return FailStart();
    }
    mc.sock_ifctl = ifctl;
    // 7. tables and record
    if (tav_api_app_reg_manager_create() < 0) return FailStart();
    tav_client_read_config();
    tav_client_init_mc();
    // 9. threads
    for (int i = 0; i < kThreadCount; ++i) {
        if (pthread_create(&g_threads[i], nullptr, kThreads[i].fn, nullptr) != 0) {
            printf("[@%s]thread create error\n", kThreads[i].name);
            // A worker that can't be created is reported and left out, and the engine runs on with
            // the others. Its started mark stays false, so shutdown won't join it.
            continue;
        }
        g_thread_started[i] = true;
    }
    // The player's server runs from the start, so the port of every play-out URL is its own.
    tav_client_qos_http_interface_init();
    g_http_started = pthread_create(&g_http_thread, nullptr, tav_qos_http_streaming_server, nullptr) == 0;
    if (!g_http_started) printf("[@tav_qos_http_streaming_server]thread create error\n");
    // 10. ready
    tav_api_jni_send_engine_stat_to_app(1);
    tav_log("[OP-ON] ver=[%s]:bin[%s %s]\n", TAVRIN_ENGINE_VERSION, __DATE__, __TIME__);
    return 0;
}

void tav_client_qos_http_interface_init() {
    // A second call keeps the existing object, because the server may already hold its address.
    if (g_qos_interface != nullptr) return;
    // Passes addresses into mc and of meta_list, so the server sees current values, not a
    // snapshot. The two lock functions go along because records reached through meta_list need the
    // shared-content lock group.
    g_qos_interface = new qos_http_interface{&mc.cfg,
                                             &g_file_mutex,
                                             tav_client_mutex_lock_related_meta,
                                             tav_client_mutex_unlock_related_meta,
                                             &mc.exit_cause,
                                             &meta_list,
                                             &mc.streaming_wait,
                                             &mc.stop_flag,
                                             TAVRIN_STREAMING_CHUNKED_SUPPORT_VERSION,
                                             TAVRIN_STREAMING_CHUNKED_SUPPORT_VERSION};
    tav_qos_http_init(g_qos_interface);
}

void tav_client_qos_http_interface_destroy() {
    // The server's own cleanup comes first, while the interface is still valid; its pointer is
    // then cleared before the object is deleted. The server thread must have been joined by now.
    tav_qos_http_destroy();
    tav_qos_http_init(nullptr);
    delete g_qos_interface;
    g_qos_interface = nullptr;
}

/* ---- connection control ---- */

void* tav_client_hsl_main(void*) {
    tav_log("[#HSL CTRL] IN\n");
    while (!mc.stop_flag.load() && mc.hsl_app_tag.load() == 0) tav_client_wait_for_stop_flag(100);
    // The wait above ends on a stop or on a non-zero app tag, rechecked at least every 100 ms. The
    // stop is tested first so that no connection is started during shutdown.
    if (mc.stop_flag.load()) return nullptr;
    if (mc.fast_unreg.load()) {
        tav_log("[#HSL CTRL] ## DETECT FAST UNREG. BREAK ##\n");
        return nullptr;
    }
    // The passphrase hash never reaches the log.
    tav_log("[#HSL CTRL] INIT HSL - HASH[<%zu bytes>]\n", sizeof mc.hsl_init_hash);
    int con_type = 0;
    bool have_app;
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        have_app = mc.cur_app != nullptr;
        // Copied while the app list is locked, since cur_app may change or go away once the lock
        // is released.
        if (have_app) con_type = mc.cur_app->con_type;
    }
    if (have_app) {
        int r;
        {
            // Keeps the hash and the tag from changing while the library is being set up with
            // them.
            std::lock_guard<std::mutex> hold(g_hsl_param_mutex);
            uint16_t tag = mc.hsl_app_tag.load();
            r = THLInitTavrinHslModule(mc.hsl_init_hash, 10, &tag, 1, 5, "wlan0", 1, 0, 1, 3, 0);
        }
        if (r != 0) {
            tav_log("[#HSL CTRL] FAIL INIT_HSL![%d] - WARN-NUM[%d]\n", r, 179);
            tav_api_send_engine_warning_alarm2all(179, 'W', __func__, __LINE__);
            return nullptr;
        }
    }
    if (have_app && con_type == KIND_NFC) {
        tav_log("[#HSL CTRL] THLSetSdPolicy:NFC\n");
        THLSetSdPolicy(4);
    } else if (have_app && con_type == KIND_QX) {
        tav_log("[#HSL CTRL] THLSetSdPolicy:QX\n");
        THLSetSdPolicy(2);
    } else {
        tav_log("NOT FOUND CONNECTION TYPE[%d]\n", con_type);
    }
    // Registered before the start, so events raised as soon as the library runs find their
    // receiver.
    THLRegCallback(1, tav_client_cb_rx_event_from_hsl_lib);
    tav_log("[#HSL CTRL] START HSL\n");
    THLStartHSL();
    tav_log("[#HSL CTRL] START HSL OUT\n");
    return nullptr;
}

/* ---- signalling receiver ---- */

int tav_client_is_ignore_packet(const uint8_t* packet, int length) {
    // The result is 1 for a packet to drop and 0 for one to process. Types up to 100 are checked
    // by length alone, 101 to 248 need a common header with a known app tag, and 249 upwards are
    // dropped.
    if (packet == nullptr || length < 1) return 1;
    uint8_t type = packet[0];
    if (type >= 249) return 1;
    if (type <= 100) {
        bool exact;
        int need = tav_client_signaling_min_len(type, &exact);
        // If the needed length is 20, an exact type accepts 20 bytes and nothing else, while the
        // others accept 20 or more and drop 19.
        return (exact ? length != need : length < need) ? 1 : 0;
    }
    if (length < TAV_COM_HEAD_LEN) return 1;
    tav_com_head h;
    tav_api_read_com_head(packet, &h);
    // A header that announces more body than arrived is dropped, so handlers don't read past the
    // data: with 7 bytes after the header, a body_len of 8 fails. Extra trailing bytes are
    // tolerated.
    if (h.body_len > length - TAV_COM_HEAD_LEN) return 1;
    if (tav_api_app_reg_manager_find_by_apptag(h.app_tag) != nullptr)
        return tav_util_adq_is_exist_data(&mc.adq, h.ueatid, h.app_tag);
    // An app tag that isn't in the table yet can pass with a registration request and nothing
    // else.
    return type == AE_INTF_APP_REG_REQ ? 0 : 1;
}

void tav_client_recv_datagrams(uint16_t port, std::atomic<int>& slot, const char* name,
                               const std::function<void(uint8_t*, int, uint32_t)>& take) {
    int fd = tav_util_bind_udp_sock_any(port);
    if (fd < 0) {
        TAV_ERROR_EXIT("bind %s port[%d]", name, port);
        return;
    }
    // Published so that the exit handler can shut the socket down from its own thread.
    slot = fd;
    // One byte more than recvfrom may fill, which leaves room for the zero written at packet[n]
    // even when n is 1500.
    uint8_t packet[1501];
    while (!mc.stop_flag.load()) {
        pollfd p{fd, POLLIN, 0};
        // The 200 ms limit makes the loop notice a stop when no traffic arrives. The flag is
        // tested again after the wait, so a datagram that comes in during shutdown isn't
        // processed.
        if (poll(&p, 1, 200) <= 0 || mc.stop_flag.load()) continue;
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        ssize_t n = recvfrom(fd, packet, 1500, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n <= 0) continue;
        packet[n] = 0;
        take(packet, int(n), from.sin_addr.s_addr);
    }
    close(fd);
}

void* tav_client_idls_signaling_recv(void*) {
    tav_client_recv_datagrams(IDLS_PORT, mc.sock_signaling, "signaling", [](uint8_t* packet, int length,
                                                                          uint32_t source) {
        if (tav_client_is_ignore_packet(packet, length)) {
            // An app message from this phone that was dropped, as a repeated one is, still goes to
            // the queue with its byte 1 and the big-endian number in bytes 2 and 3; 0x12 0x34
            // gives 0x1234.
            if (packet[0] >= 101 && packet[0] < 249 && length >= TAV_COM_HEAD_LEN && source == TAV_SOURCE_LOCAL)
                tav_util_adq_send_data(&mc.adq, packet[1], uint16_t(packet[2] << 8 | packet[3]));
            return;
        }
        // Peers speak from the group network only (the socket stays bound to all
        // addresses, since broadcasts must reach it).
        bool from_peer = packet[0] < 100 || packet[0] == EA_INTF_AUTO_TX_PROGRESS;
        // Local senders are exempt from the group check, because this phone's own apps use the
        // same port.
        if (from_peer && source != TAV_SOURCE_LOCAL && !tav_client_is_from_group_net(source)) return;
        tav_client_process_signaling(packet, length, source);
        tav_client_process_ae_signaling(packet, length, source);
    });
    return nullptr;
}

/* ---- shutdown ---- */

void tav_client_exit_handler(int signo) {
    // The exchange lets one call per run through. This must run on the stopper thread: it joins
    // the workers, and a worker that ran it would be joining itself.
    if (mc.stop_flag.exchange(1)) return;
    SetState(TAV_ENGINE_STOPPING);
    g_state_cv.notify_all();
    tav_client_bye_bcn();
    {
        std::lock_guard<std::mutex> hold(g_network_reset_mutex);
        tav_client_reset_network_stat();
    }
    tav_log("[TAVRIN EXIT] NEW STOP HSL\n");
    THLStopHSL_SAFE();
    char text[64];
    snprintf(text, sizeof text, "[TAVRIN EXIT] EXIT RECV NUM[%d]\n", signo);
    tav_client_timer_off();
    mc.fsm_status = TAVRIN_NOT_ASSOC;
    tav_client_mutex_lock_related_meta();
    // Only marks the records, since workers may still be using them; the memory is released by
    // del_all further down, after the threads have left.
    tav_api_sa_meta_manager_reserve_del_all(meta_list, 0xffff);
    tav_client_mutex_unlock_related_meta();
    if (tav_api_app_reg_manager_total_app_count() > 0) {
        tav_api_send_engine_error_alarm2all(text, __func__, __LINE__);
        tav_client_byemsg_to_all_neighbor();
    }
    tav_log("[## TAV_EXIT ##] COM PROCESS\n");
    tav_client_delete_tcp_lists();
    // Wake the receivers, let every engine thread leave, then close what they used.
    for (auto* s : {&mc.sock_tcp_srv, &mc.sock_signaling, &mc.sock_bcn_recv, &mc.sock_data_recv, &mc.sock_loader})
        WakeSocket(*s);
    for (int i = 0; i < kThreadCount; ++i) {
        if (g_thread_started[i]) pthread_join(g_threads[i], nullptr);
        g_thread_started[i] = false;
    }
    // Joined before the interface is destroyed, because the server works through the pointers in
    // it.
    if (g_http_started) pthread_join(g_http_thread, nullptr);
    g_http_started = false;
    tav_client_qos_http_interface_destroy();
    if (MCS_global >= 0) close(MCS_global);
    MCS_global = -1;
    for (auto* s : {&mc.sock_tcp_srv, &mc.sock_ifctl, &mc.sock_signaling, &mc.sock_bcn_recv, &mc.sock_data_send,
                    &mc.sock_data_recv})
        CloseSocket(*s);
    // A peer's data connection runs on a thread of its own, which holds its content until
    // its connection, shut down above, lets it go.
    for (int waited = 0; waited < 200; ++waited) {
        // Up to 200 rounds of 10 ms, two seconds in all. The lock group is released before each
        // sleep, since the connection threads need it to give up their records.
        tav_client_mutex_lock_related_meta();
        bool held = false;
        for (tav_meta* m = meta_list; m != nullptr; m = m->next) held = held || m->ref_count > 0;
        tav_client_mutex_unlock_related_meta();
        if (!held) break;
        usleep(10000);
    }
    tav_log("[## TAV_EXIT ##] CLOSE SHARED VAR\n");
    {
        // The tables go after the workers have been joined, and under the app list lock first,
        // then the shared-content group.
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        tav_api_neighbor_manager_del_all();
        tav_api_app_reg_manager_del_all();
        tav_api_app_reg_manager_destroy();
        tav_client_free_nbr_report();
        tav_client_mutex_lock_related_meta();
        tav_api_sa_meta_manager_del_all(&meta_list);
        tav_client_mutex_unlock_related_meta();
    }
    tav_util_adq_destory(&mc.adq);
    {
        std::lock_guard<std::mutex> hold(g_send_queue_mutex);
        tav_util_clear_send_msg_queue();
    }
    tav_log("[## TAV_EXIT ##] CLOSE HEAP\n");
    tav_log_user_close_all();
    {
        std::lock_guard<std::mutex> hold(g_connectivity_mutex);
        tav_api_connectivity_manager_del_all();
    }
    tav_log("F..\n");
    THLStopHSL();
    tav_log("[## TAV_EXIT ##] FINAL CLOSE!!\n");
    RestoreHandlers();
    // This code runs on that very thread, which can't join itself, so it is detached to have its
    // resources released when it ends.
    pthread_detach(g_stopper);
    // Must stay last: a waiter released by it may call tav_client_main at once, and ResetRecord
    // would then collide with any cleanup still going on.
    SetState(TAV_ENGINE_STOPPED);
}

void tav_client_sig_handler(int signo) {
    TAV_WARN("EXIT RECV NUM[%d]", signo);
    if (signo == SIGPIPE) {
        TAV_WARN("[#WARN] EXIT RECV NUM[%d]", signo);
        return;
    }
    // Set before the exit handler runs, which leaves the cause alone; the other stop signals go
    // straight there and keep the cause already recorded.
    mc.exit_cause = TAV_EXIT_SIGNAL;
    if (tav_api_app_reg_manager_total_app_count() > 0) {
        tav_api_send_engine_error_alarm2all("", __func__, __LINE__);
        tav_client_byemsg_to_all_neighbor();
    }
    tav_client_exit_handler(signo);
}
