#pragma once
// Loopback ports for test servers: one the kernel just picked (free a moment ago; a caller that
// loses a race for it picks again), and a wait until something accepts connections on a port.
#include <chrono>

namespace testing_support {

int FreeLoopbackPort();
bool PortAccepts(int port);
bool WaitUntilPortAccepts(int port, std::chrono::milliseconds limit);

}  // namespace testing_support
