// Moves the calling process into a network namespace of its own with loopback up, so
// the engine's fixed ports and broadcasts never reach the host's network.
#pragma once

bool EnterPrivateNetwork();
