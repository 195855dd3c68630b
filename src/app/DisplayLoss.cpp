#include "DisplayLoss.h"

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace quolva {

namespace {
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using ConnectionHasError = int (*)(void* connection);

std::atomic_flag ending = ATOMIC_FLAG_INIT;
// Until the app leaves its event loop: the connection closes with the app object.
std::atomic<void*> xcbConnection = nullptr;
ConnectionHasError connectionHasError = nullptr;

[[noreturn]] void endOnce(int status) {
    if (!ending.test_and_set()) {
        std::fputs("quolva: the X server has gone; ending\n", stderr);
        ::_exit(status);
    }
    // The first thread ends the process.
    for (;;)
        ::pause();
}

int onXlibIoError(void*) {
    endOnce(1);
}

// Qt's xcb path calls exit() from the main thread: the first exit handler to run.
void onExit(int status, void*) {
    void* connection = xcbConnection.load();
    if (connection && connectionHasError && connectionHasError(connection) != 0)
        endOnce(status);
}

// From the libraries the xcb platform already loaded: the app links neither.
template <typename Function> Function loadedFunction(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}
} // namespace

void endOnceWhenDisplayIsLost() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    if (auto setHandler = loadedFunction<SetIoErrorHandler>("XSetIOErrorHandler"))
        setHandler(onXlibIoError);
    connectionHasError = loadedFunction<ConnectionHasError>("xcb_connection_has_error");
    if (!xcbConnection.exchange(x11->connection()))
        QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, [] { xcbConnection = nullptr; });
    ::on_exit(onExit, nullptr);
}

} // namespace quolva
