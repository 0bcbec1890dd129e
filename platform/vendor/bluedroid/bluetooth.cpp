// Test-mode entries that record each call; results are fixed per entry.
#include <bluedroid/bluetooth.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Hands back result unchanged whether or not the call could be logged. argc says how many of a, b
// and c belong to the call, so a real zero argument is still written while unused defaults are
// left out. For example, bt_le_transmitter_test(5, 37, 0) appends "bt_le_transmitter_test 5 37 0"
// and returns 109.
int Record(int result, const char* name, int argc = 0, int a = 0, int b = 0, int c = 0) {
    static std::mutex lock;
    const char* path = std::getenv("BLUEDROID_CALL_LOG");
    if (path == nullptr || *path == '\0') return result;
    // Held from open to close, so lines from concurrent threads don't mix.
    std::lock_guard<std::mutex> guard(lock);
    // Append mode keeps earlier lines, and closing after each call lets a reader see the line at
    // once.
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s", name);
        const int args[3] = {a, b, c};
        for (int i = 0; i < argc; ++i) std::fprintf(f, " %d", args[i]);
        std::fprintf(f, "\n");
        std::fclose(f);
    }
    return result;
}

}  // namespace

extern "C" {

// Results run from 101 to 112, one per entry, so a call routed to the wrong entry shows in its
// result.
int bluetooth_load_bdaddress(void) { return Record(101, "bluetooth_load_bdaddress"); }
int bluetooth_enter_dut_mode(int mode) { return Record(102, "bluetooth_enter_dut_mode", 1, mode); }
int bluetooth_exit_dut_mode(void) { return Record(103, "bluetooth_exit_dut_mode"); }
int bluetooth_is_dut_mode(void) { return Record(104, "bluetooth_is_dut_mode"); }
int bluetooth_enter_dut_mode_ble(int mode) { return Record(105, "bluetooth_enter_dut_mode_ble", 1, mode); }
int bluetooth_is_ble_dut_mode(void) { return Record(106, "bluetooth_is_ble_dut_mode"); }
int bluetooth_enter_ssp_debug_mode(void) { return Record(107, "bluetooth_enter_ssp_debug_mode"); }
int bluetooth_exit_ssp_debug_mode(void) { return Record(108, "bluetooth_exit_ssp_debug_mode"); }
int bt_le_transmitter_test(int channel, int length, int payload) {
    return Record(109, "bt_le_transmitter_test", 3, channel, length, payload);
}
int bt_le_receiver_test(int channel) { return Record(110, "bt_le_receiver_test", 1, channel); }
int bt_le_tx_test_end(void) { return Record(111, "bt_le_tx_test_end"); }
int bt_le_rx_test_end(void) { return Record(112, "bt_le_rx_test_end"); }

}  // extern "C"
