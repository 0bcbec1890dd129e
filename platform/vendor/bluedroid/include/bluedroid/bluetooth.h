/* The platform Bluetooth library's test-mode entries (libbluedroid). On this machine a
 * stand-in: each call appends its name and arguments as one line to the file named by
 * BLUEDROID_CALL_LOG (when set) and returns a result of its own, so a test can see that
 * a call arrived with its arguments and that its result came back unchanged. */
#ifndef BLUEDROID_BLUETOOTH_H
#define BLUEDROID_BLUETOOTH_H

#ifdef __cplusplus
extern "C" {
#endif

int bluetooth_load_bdaddress(void);
int bluetooth_enter_dut_mode(int mode);
int bluetooth_exit_dut_mode(void);
int bluetooth_is_dut_mode(void);
int bluetooth_enter_dut_mode_ble(int mode);
int bluetooth_is_ble_dut_mode(void);
int bluetooth_enter_ssp_debug_mode(void);
int bluetooth_exit_ssp_debug_mode(void);
int bt_le_transmitter_test(int channel, int length, int payload);
int bt_le_receiver_test(int channel);
int bt_le_tx_test_end(void);
int bt_le_rx_test_end(void);

#ifdef __cplusplus
}
#endif

#endif
