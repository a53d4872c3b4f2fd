#pragma once
// Ports on 127.0.0.1 for the tests' own servers (a broker, websockify, a VNC service).

namespace quv::test {

// A port on 127.0.0.1 that nobody listens on just now (the kernel's choice for port 0); 0 when
// none could be had.
int freeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port.
bool acceptsOnLoopback(int port);

}  // namespace quv::test
