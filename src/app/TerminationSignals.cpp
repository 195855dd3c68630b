/*
 * Carries a signal from its handler to the event loop over a socket pair, since a handler may call
 * only a few functions. The handler writes one byte; a notifier on the other end reads it and
 * calls quit.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quolva {

namespace {
int signalWriteEnd = -1;

void onTerminationSignal(int) {
    // The interrupted code may be about to read errno, so it is put back after the write.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request that has not been read.
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = saved;
}
} // namespace

void quitOnTerminationSignals(std::function<void()> quit) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        qWarning("quolva: termination signals keep their default action");
        return;
    }
    // Set before the handlers that write to it are installed.
    signalWriteEnd = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readEnd = ends[0], quit = std::move(quit)] {
                         // Several signals that arrive before this runs are drained together and
                         // give one quit.
                         char bytes[16];
                         while (::read(readEnd, bytes, sizeof bytes) > 0) {
                         }
                         quit();
                     });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace quolva
