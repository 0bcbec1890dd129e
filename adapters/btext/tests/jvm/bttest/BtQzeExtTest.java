// Loads the Bluetooth natives as the system service does and calls each of the 16: every
// call reaches the Bluetooth library with its arguments and its result comes back
// unchanged; the CPU clock is written to its file. Exits non-zero on any mismatch.
package bttest;

import com.qze.systemservice.service.BtQzeExtService;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

public final class BtQzeExtTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    private static void removeTree(Path dir) throws IOException {
        if (!Files.exists(dir)) return;
        try (Stream<Path> walk = Files.walk(dir)) {
            for (Path p : walk.sorted(Comparator.reverseOrder()).toList()) Files.delete(p);
        }
    }

    public static void main(String[] args) throws Exception {
        Path scratch = Path.of(args[0]);
        removeTree(scratch);
        Path clockDir = scratch.resolve("root/sys/devices/system/cpu/cpu0/cpufreq");
        Files.createDirectories(clockDir);
        try {
            run(scratch, clockDir);
        } finally {
            removeTree(scratch);
        }
        System.out.println(failures == 0 ? "all passed" : failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    private static void run(Path scratch, Path clockDir) throws IOException {
        BtQzeExtService s = new BtQzeExtService();
        check(s.loadBluetoothAddressNative() == 101, "loadBluetoothAddressNative");
        check(s.enterBluetoothDUTModeNative(7) == 102, "enterBluetoothDUTModeNative");
        check(s.exitBluetoothDUTModeNative() == 103, "exitBluetoothDUTModeNative");
        check(s.isBluetoothDUTModeNative() == 104, "isBluetoothDUTModeNative");
        check(s.enterBluetoothDUTModeBleNative(3) == 105, "enterBluetoothDUTModeBleNative");
        check(s.exitBluetoothDUTModeBleNative() == 105, "exitBluetoothDUTModeBleNative");
        check(s.isBluetoothBleDUTModeNative() == 106, "isBluetoothBleDUTModeNative");
        check(s.SSPDebugModeEnableNative() == 107, "SSPDebugModeEnableNative");
        check(s.SSPDebugModeDisableNative() == 108, "SSPDebugModeDisableNative");
        check(s.startLeTransmitterTestNative(19, 37, 2) == 109, "startLeTransmitterTestNative");
        check(s.startLeReceiverTestNative(39) == 110, "startLeReceiverTestNative");
        check(s.endLeTxTestNative() == 111, "endLeTxTestNative");
        check(s.endLeRxTestNative() == 112, "endLeRxTestNative");
        check(s.HCIDumpEnableNative() == 0, "HCIDumpEnableNative");
        check(s.HCIDumpDisableNative() == 0, "HCIDumpDisableNative");
        List<String> calls = Files.readAllLines(scratch.resolve("calls.log"), StandardCharsets.UTF_8);
        List<String> want = List.of("bluetooth_load_bdaddress", "bluetooth_enter_dut_mode 7",
                "bluetooth_exit_dut_mode", "bluetooth_is_dut_mode", "bluetooth_enter_dut_mode_ble 3",
                "bluetooth_enter_dut_mode_ble 40", "bluetooth_is_ble_dut_mode", "bluetooth_enter_ssp_debug_mode",
                "bluetooth_exit_ssp_debug_mode", "bt_le_transmitter_test 19 37 2", "bt_le_receiver_test 39",
                "bt_le_tx_test_end", "bt_le_rx_test_end");
        check(calls.equals(want), "the library saw " + calls);

        // The clock is written as a number, with no shell: a second call replaces it.
        check(s.changeCPUMinclockNative(300000) == 0, "changeCPUMinclockNative returns 0");
        Path clock = clockDir.resolve("scaling_min_freq");
        check(Files.readString(clock).equals("300000"), "the clock file holds 300000");
        check(s.changeCPUMinclockNative(96000) == 0 && Files.readString(clock).equals("96000"), "and then 96000");
        // Without the clock file's folder the call still returns 0.
        removeTree(clockDir);
        check(s.changeCPUMinclockNative(1) == 0, "changeCPUMinclockNative without the file returns 0");
    }
}
