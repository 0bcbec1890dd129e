// Two phones over the radio stand-in: each phone's supplicant runs for the length of the
// phone's body, in the phone's own namespaces (see ForkPhone).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/test_support.h"

inline constexpr char kMacA[] = "02:00:00:00:00:0a";
inline constexpr char kMacB[] = "02:00:00:00:00:0b";

// The phone's radio (its supplicant, logging its commands to log) for the length of body;
// body's result, or 15 when the supplicant did not come up. local: the supplicant speaks
// over its local socket instead of UDP.
int WithRadio(const char* mac, const std::string& log, const std::function<int(pid_t radio)>& body,
              bool local = false);

// Waits for phones A and B (pids from ForkPhone; after_a runs once A ended) and expects
// both to have passed every step.
void ExpectPhonesPass(pid_t a, pid_t b, const std::function<void()>& after_a = {});

// Bytes of a content, different for each seed.
testsupport::Bytes SeededBytes(size_t n, uint32_t seed);

// After A (the sharing phone) and B (the receiver) ran in dir: A formed the group as source,
// B configured itself as sink and joined it; the supplicants' command logs are
// a.commands and b.commands. NFC hands B the sender's address as A's app gave it.
void ExpectGroupFormedByA(const testsupport::ScratchDir& dir, bool nfc);

// How often text occurs in the file at path (0 when it cannot be read).
int Occurrences(const std::string& path, const std::string& text);

// The last 30,000 bytes of each named file of dir, under its name.
void PrintTails(const testsupport::ScratchDir& dir, const std::vector<std::string>& names);
