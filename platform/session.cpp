/*
 * Turns SIGTERM, SIGHUP, SIGINT and the session manager's save request into calls of one handler
 * on the UI thread. The signal handler only writes a byte to a pipe; a notifier on the pipe's read
 * end drains it and calls the handler.
 */
#include "platform/session.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace {

int signalPipe[2] = {-1, -1};

// Writing to a non-blocking pipe is all a signal handler may safely do here; when the pipe is
// full, the byte is dropped rather than waited for.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void onSessionEnd(std::function<void()> handler) {
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qGuiApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qGuiApp, [shared] {
            char buf[16];
            // Reads until the pipe is empty, so several queued signals lead to one call.
            while (::read(signalPipe[0], buf, sizeof buf) > 0) {
            }
            (*shared)();
        });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // Interrupted system calls resume instead of failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
                     [shared](QSessionManager &) { (*shared)(); });
}

} // namespace plat
