// The stored preference file as the app opens it: whatever bytes are on disk, the
// first read sets a damaged file aside or reads it, a write afterwards succeeds and
// keeps every entry that was read, and each stored text deciphers or reads as stored.

#include "PlatformStore.h"
#include "PreferenceStore.h"
#include "PrefsCipher.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace quolva;

namespace {

QTemporaryDir& folder() {
    // In memory where there is a /dev/shm: every input is written to disk and read back.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/quolva-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/quolva-fuzz-XXXXXX"));
    return dir;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = folder().filePath(QStringLiteral("preferences.json"));
    QFile::remove(path + QStringLiteral(".damaged"));
    writeFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    auto platform = std::make_unique<PlatformStore>(path);
    const std::optional<PlatformStore::Map> loaded = platform->load();
    if (!loaded)
        __builtin_trap(); // a readable file always opens, damaged or not
    PreferenceStore store(std::move(platform));
    store.replaceMemory(*loaded);
    for (const auto& [key, value] : *loaded) {
        if (value.typeId() == QMetaType::QString)
            (void)prefsCipher().decrypt(value.toString());
    }

    // The write also enciphers any fixed-vector value anew; nothing read may be lost.
    if (!QCoro::waitFor(store.setEncryptedString(QStringLiteral("fuzz"), QStringLiteral("value"))))
        __builtin_trap();
    const auto after = PlatformStore(path).readAll();
    if (!after || after->size() < loaded->size() ||
        store.readEncryptedString(QStringLiteral("fuzz")) != QStringLiteral("value"))
        __builtin_trap();
    const QString written = PreferenceStore::storedKey(QStringLiteral("fuzz"));
    for (const auto& [key, value] : *loaded) {
        if (key == written)
            continue;
        const auto it = after->find(key);
        if (it == after->end())
            __builtin_trap();
        if (value.typeId() == QMetaType::QString &&
            prefsCipher().decrypt(it->second.toString()) != prefsCipher().decrypt(value.toString()))
            __builtin_trap();
    }
    return 0;
}
