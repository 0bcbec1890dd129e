// The thermal logging daemon: samples the temperature sensors, CPU and GPU clocks and the
// backlight (and in bms mode the battery current) and writes two profile lines a period
// to standard output and to a time-stamped file in /data.
#pragma once

namespace thermlogd {

// Runs the daemon on the clock in force; it returns only after RequestStop (which
// nothing but a test calls), with 0.
int Run(bool bms);
void RequestStop();

}  // namespace thermlogd
