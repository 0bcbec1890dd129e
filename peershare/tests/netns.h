// Network namespaces for the engine's tests: its fixed ports and broadcasts never reach
// the host's network.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// Moves the calling process into a network namespace of its own with loopback up.
bool EnterPrivateNetwork();

// Forks a child into a network namespace of its own, joined to the caller's (already
// private) one by a veth pair whose ends are both named "eth0": the caller's 10.9.0.1/24
// (the group owner's address), the child's 10.9.0.2/24. The child runs body and exits
// with its result (10..12 when its end could not be set up). The child's pid, or -1.
pid_t ForkJoinedPeer(const std::function<int()>& body);

// As ForkJoinedPeer, but `link` (given the child's pid) makes the device "eth0" in both
// namespaces, as a relay that shapes the traffic between them does; false fails the fork.
pid_t ForkLinkedPeer(const std::function<bool(pid_t)>& link, const std::function<int()>& body);

// Forks a phone: a child with network, PID and mount namespaces of its own (its /proc
// shows only its own processes, numbered from 301 on, so a lookup above 200 finds them),
// into whose network the caller moves `link`, renamed "wlan0" there and brought up
// with loopback. The child runs body as the namespace's first process and exits with its
// result (10..13 when its namespaces could not be set up). The child's pid, or -1.
pid_t ForkPhone(const std::string& link, const std::function<int()>& body);

// Forks a child into a network namespace of its own whose "eth0" (address/24, the given
// MAC) is a port of the bridge "br0" in the caller's (already private) namespace, made by
// the first call. Children of one caller share one link. The child runs body and exits
// with its result (10..12 when its end could not be set up). The child's pid, or -1.
pid_t ForkOnBridge(const std::string& address, const std::string& mac, const std::function<int()>& body);

// Puts standard output and error back where they went before an engine sent them to its
// console (saved with dup), and closes the copies.
void RestoreConsole(int saved_out, int saved_err);
