/*
 * Loads the core with dlopen, keeps function pointers in one process-wide record and wraps the
 * calls, so that Qt strings cross as malloc'ed UTF-8 text. bindCoreLibrary, or initCore which
 * calls it, has to succeed before the start, stop, traffic, environment and version wrappers,
 * which otherwise throw. The delay measurements do not touch that record: they open the library
 * and look up their function on each call, so they work without a binding.
 */
#include "CoreLibrary.h"

#include "DeploymentSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace quolva {

namespace {

using StartCoreFn = char* (*)(char*);
using NoArgTextFn = char* (*)();
using MeasureOutboundDelayFn = qint64 (*)(char*, char*);
using MeasureDelayFn = qint64 (*)(char*);
using SetMemoryLimitFn = void (*)();
using InitEnvFn = void (*)(char*, char*);

struct BoundCore {
    bool bound = false;
    StartCoreFn startCore = nullptr;
    NoArgTextFn stopCore = nullptr;
    NoArgTextFn getTraffic = nullptr;
    SetMemoryLimitFn setMemoryLimit = nullptr;
    InitEnvFn initEnv = nullptr;
    NoArgTextFn libVersion = nullptr;
};

BoundCore& boundCore() {
    static BoundCore core;
    return core;
}

// A text handed to a native call: freed when the call has returned, or failed.
class NativeText {
public:
    explicit NativeText(const QString& text) : m_text(toNativeText(text)) {}
    ~NativeText() { std::free(m_text); }
    // A copy would free the same block a second time.
    NativeText(const NativeText&) = delete;
    NativeText& operator=(const NativeText&) = delete;
    char* get() const { return m_text; }

private:
    char* m_text;
};

QString loaderError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown loader error");
}

template <typename Fn> Fn resolve(void* library, const char* symbol) {
    // Clears an error left by an earlier loader call, so that the message read after a failed
    // dlsym is about this symbol.
    dlerror();
    auto fn = reinterpret_cast<Fn>(dlsym(library, symbol));
    if (!fn)
        throw CoreLibraryError(loaderError());
    return fn;
}

template <typename Fn> Fn requireBound(Fn fn, const char* symbol) {
    // Turns a call made too early into an exception the caller can catch, where calling a null
    // pointer would be undefined behaviour.
    if (!boundCore().bound || !fn)
        throw CoreLibraryError(
            QStringLiteral("the core library is not bound: %1 is unset").arg(QString::fromLatin1(symbol)));
    return fn;
}

} // namespace

char* toNativeText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The size counts UTF-8 bytes, not characters, plus one for the NUL: "é" takes 2 bytes and
    // gets a block of 3. The block has to come from malloc because NativeText releases it with
    // free.
    auto* block = static_cast<char*>(std::malloc(static_cast<size_t>(utf8.size()) + 1));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, utf8.constData(), static_cast<size_t>(utf8.size()));
    block[utf8.size()] = '\0';
    return block;
}

QString takeNativeText(char* text) {
    if (!text)
        return {};
    // fromUtf8 makes its own copy, so the block can be freed right after.
    const QString result = QString::fromUtf8(text);
    std::free(text);
    return result;
}

QString executableDirectory() {
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QStringLiteral("/proc/self/exe");
    // Follows symlinks: started through a link /usr/bin/app to /opt/app/app, the result is
    // /opt/app, and the library is looked for under it. The canonical path is empty when the file
    // does not exist; the unresolved path is then kept.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        path = resolved;
    return QFileInfo(path).absolutePath();
}

QString coreLibraryPath() {
    return executableDirectory() + QStringLiteral("/lib/libcore.so");
}

void* openCoreLibrary() {
    // RTLD_NOW makes an undefined function in the library fail here, not in the middle of a later
    // call; RTLD_LOCAL keeps the core's symbols out of the lookup for libraries loaded afterwards.
    // When the file is already loaded, dlopen gives the same handle with one more reference.
    void* library = dlopen(QFile::encodeName(coreLibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw CoreLibraryError(loaderError());
    return library;
}

void bindCoreLibrary() {
    BoundCore& core = boundCore();
    if (core.bound)
        return;
    void* library = openCoreLibrary();
    // Filled apart from the shared record, so that a symbol missing halfway leaves that record
    // wholly unset.
    BoundCore next;
    try {
        next.startCore = resolve<StartCoreFn>(library, "StartCore");
        next.stopCore = resolve<NoArgTextFn>(library, "StopCore");
        next.getTraffic = resolve<NoArgTextFn>(library, "GetTraffic");
        // The delay functions are bound again by the workers that measure; here
        // they only have to exist.
        resolve<MeasureOutboundDelayFn>(library, "MeasureOutboundDelay");
        resolve<MeasureDelayFn>(library, "MeasureDelay");
        next.setMemoryLimit = resolve<SetMemoryLimitFn>(library, "SetMemoryLimit");
        next.initEnv = resolve<InitEnvFn>(library, "InitEnv");
        next.libVersion = resolve<NoArgTextFn>(library, "LibVersion");
    } catch (const CoreLibraryError&) {
        // Let go of the incomplete library, so that a retry loads the file anew.
        dlclose(library);
        throw;
    }
    next.bound = true;
    core = next; // the library stays loaded for the life of the process
}

bool isCoreLibraryBound() {
    return boundCore().bound;
}

void initCore() {
    bindCoreLibrary();
    requireBound(boundCore().setMemoryLimit, "SetMemoryLimit")();
    initCoreEnv(executableDirectory());
}

void initCoreEnv(const QString& directory) {
    const auto initEnv = requireBound(boundCore().initEnv, "InitEnv");
    const NativeText first(directory);
    const NativeText second(QString{});
    initEnv(first.get(), second.get());
}

QString startCoreNative(const QString& configJson) {
    const auto startCore = requireBound(boundCore().startCore, "StartCore");
    const NativeText config(configJson);
    return takeNativeText(startCore(config.get()));
}

void stopCoreNative() {
    const auto stopCore = requireBound(boundCore().stopCore, "StopCore");
    // The answer is not read, but it is the caller's to release.
    std::free(stopCore());
}

QString readTraffic() {
    return takeNativeText(requireBound(boundCore().getTraffic, "GetTraffic")());
}

QString readCoreVersion() {
    return takeNativeText(requireBound(boundCore().libVersion, "LibVersion")());
}

qint64 measureDelayNative(const QString& configJson, const QString& probeUrl, bool active) {
    void* library = openCoreLibrary();
    const NativeText url(probeUrl);
    qint64 result = 0;
    if (active) {
        result = resolve<MeasureDelayFn>(library, "MeasureDelay")(url.get());
    } else {
        const auto measure = resolve<MeasureOutboundDelayFn>(library, "MeasureOutboundDelay");
        const NativeText config(configJson);
        result = measure(config.get(), url.get());
    }
    return result;
}

QString coreProbeUrl() {
    return deployment().probeUrl;
}

qint64 measureOutboundInWorker(const QString& configJson) {
    return measureDelayNative(configJson, coreProbeUrl(), false);
}

qint64 measureActiveInWorker() {
    // The configuration is ignored on the active path, which hands over the URL alone.
    return measureDelayNative(QString{}, coreProbeUrl(), true);
}

} // namespace quolva
