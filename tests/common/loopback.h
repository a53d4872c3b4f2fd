#pragma once
// Ports on 127.0.0.1 for the tests' own servers. A port found free is free only until somebody
// binds it, and other tests run beside ours: a server in the test listens on a socket it holds
// from the start (LoopbackListener); a server program the test starts is offered a candidate
// and tried again on another when it finds the candidate taken (common/broker.h), or binds port
// 0 itself and says which port it got.

namespace quv::test {

// A listening socket on 127.0.0.1 at a port the kernel chose, held as long as the listener
// lives: nobody else gets its port meanwhile. Nothing accepts its connections.
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 16);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool listening() const noexcept { return port_ > 0; }
    int port() const noexcept { return port_; }
    // Fills its backlog with connections nobody accepts: a further connection then gets no
    // answer at all, as from a host that swallows it. Made with a backlog of 0.
    bool fillBacklog();

private:
    int fd_ = -1;
    int port_ = 0;
    int held_[4] = {-1, -1, -1, -1};
};

// A port for a server program that binds it itself: the kernel's choice for port 0 just now; 0
// when none could be had. Somebody may take it before the server binds it: only for a server
// that is started again on another candidate when it finds its port taken.
int candidateLoopbackPort();
// Whether a listener could bind 127.0.0.1:port now.
bool bindableOnLoopback(int port);
// Whether something accepts connections on 127.0.0.1:port.
bool acceptsOnLoopback(int port);

}  // namespace quv::test
