#pragma once

// The binding to the native core library, lib/libcore.so beside the resolved
// executable. Its functions are bound by symbol name once per process; texts cross
// as NUL-terminated UTF-8 in blocks taken from malloc and released with free.
//
// Start, stop, traffic, memory limit, environment and version are called on the UI
// thread. The two delay measurements run in background workers and open the
// library themselves (measureOutboundInWorker, measureActiveInWorker).
//
// Failures are thrown as CoreLibraryError: a library or symbol that cannot be
// loaded (with the loader's message) and a call made before binding.

#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace quolva {

class CoreLibraryError : public std::runtime_error {
public:
    explicit CoreLibraryError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The directory of the executable's resolved path, and <that>/lib/libcore.so.
QString executableDirectory();
QString coreLibraryPath();

// Loads the library at coreLibraryPath() and returns its loader handle; it is
// never closed.
void* openCoreLibrary();

// Binds StartCore, StopCore, GetTraffic, MeasureOutboundDelay, MeasureDelay,
// SetMemoryLimit, InitEnv and LibVersion, in that order; returns at once when bound.
// A missing symbol leaves the binding unset, so a later call tries again.
void bindCoreLibrary();
bool isCoreLibraryBound();

// bindCoreLibrary, SetMemoryLimit, then initCoreEnv(executableDirectory()).
void initCore();
void initCoreEnv(const QString& directory);

// StartCore's answer: empty when the core started, else the core's error text.
QString startCoreNative(const QString& configJson);
void stopCoreNative();
// The traffic totals, "download,upload".
QString readTraffic();
QString readCoreVersion();

// Opens the library in the calling thread and calls MeasureDelay(probeUrl) when
// active, else MeasureOutboundDelay(configJson, probeUrl). The native result as is:
// the time of five probes in milliseconds, or a value <= 0 when it failed.
qint64 measureDelayNative(const QString& configJson, const QString& probeUrl, bool active);

// Entry points for QtConcurrent::run; both probe coreProbeUrl().
qint64 measureOutboundInWorker(const QString& configJson);
qint64 measureActiveInWorker();
QString coreProbeUrl();

// Text conversion. toNativeText returns a malloc'ed NUL-terminated UTF-8 copy;
// takeNativeText reads a returned text up to its NUL and frees it (null gives "").
char* toNativeText(const QString& text);
QString takeNativeText(char* text);

} // namespace quolva
