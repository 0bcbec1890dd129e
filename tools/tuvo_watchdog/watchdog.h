// The logging-agent watchdog: after a start delay, every 5 seconds, restarts the agent
// "tuvo" when the modem restarted (a flag file) or when its process is gone.
#pragma once

#include <string>
#include <vector>

namespace tuvo {

// Runs the watchdog on the clock in force; it returns only after RequestStop (which
// nothing but a test calls), with 0.
int Run();
void RequestStop();

// True when pid, a decimal number, is whole the PID field (the second) of a line of a
// ps listing; *position is where it stands.
bool ListingHasPid(const std::string& listing, const std::string& pid, size_t* position);

// Runs argv[0] (looked up on PATH when it has no slash) with its standard output into
// *output when that is given; the low 8 bits of its exit status, 127 when it could not run.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace tuvo
