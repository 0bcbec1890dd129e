// The stand-in's radio mode: the supplicants of several phones meet over an "air" link
// (an interface the test joins them with) and announce devices, carry service-discovery
// frames and form groups as the P2P radio would.
#pragma once

#include <string>

struct RadioOptions {
    std::string air;                   // interface the frames travel on
    std::string mac = "02:00:00:00:00:01";
    std::string name = "Phone";
    std::string group_net = "192.168.49";  // the group's /24; the owner is .1
    std::string log_path;              // every command, one line each
    bool local = false;                // commands on the abstract name instead of UDP
};

// The command endpoint of the extension: UDP 127.0.0.1:20000, or the abstract name.
int OpenExtensionSocket(bool local);

// Runs until SIGTERM or SIGINT; the process exit status.
int RunRadio(const RadioOptions& options);
