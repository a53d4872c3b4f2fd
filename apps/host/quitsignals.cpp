#include "quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quv::host {

namespace {

// [0] the handler writes, [1] the event loop reads.
int signalSocket[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSocket[0], &c, 1);
}

}  // namespace

void catchQuitSignals()
{
    if (signalSocket[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) return;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent)
{
    catchQuitSignals();
    if (signalSocket[1] < 0) return;
    // What came before is still in the socket: the notifier fires as soon as the loop runs.
    notifier_ = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] { QCoreApplication::quit(); });
}

}  // namespace quv::host
