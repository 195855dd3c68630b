// Test helper: writes one growing entry to a store file again and again until killed.
#include "PlatformStore.h"
#include "PreferenceStore.h"
#include "PrefsCipher.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    quolva::PlatformStore store(QString::fromLocal8Bit(argv[1]));
    const QString big = QString::fromLocal8Bit(argv[2]);
    const QString key = quolva::PreferenceStore::storedKey(QStringLiteral("COUNTER"));
    for (qint64 i = 0;; ++i) {
        store.write(key, quolva::encryptPrefText(big + QString::number(i)));
        store.write(quolva::PreferenceStore::storedKey(QStringLiteral("N%1").arg(i % 50)), i);
    }
}
