#pragma once
// The TUIO port as the program binds it, for tests that hold it themselves or wait for it.
namespace kitchenRun {

// A UDP socket bound to the port on every local address, as the program binds it; -1 when
// another holds the port.
int bindUdpPort(int port);

// Waits until no other program holds the TUIO port (other runs on the same machine), for at
// most the given time; true when it is free.
bool waitForTuioPort(double seconds, int port = 3333);

}  // namespace kitchenRun
