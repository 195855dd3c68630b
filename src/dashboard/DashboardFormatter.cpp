#include "DashboardFormatter.h"

#include "DashboardFormat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQmlEngine>
#include <QRegularExpression>

namespace quolva {

DashboardFormatter* DashboardFormatter::instance() {
    static DashboardFormatter* formatter = new DashboardFormatter();
    return formatter;
}

DashboardFormatter* DashboardFormatter::create(QQmlEngine*, QJSEngine*) {
    DashboardFormatter* formatter = instance();
    QQmlEngine::setObjectOwnership(formatter, QQmlEngine::CppOwnership);
    return formatter;
}

QString DashboardFormatter::formatBytes(double count) const {
    return quolva::formatBytes(count);
}

QString DashboardFormatter::flagsDirectory() {
    const QString configured = qEnvironmentVariable("QUOLVA_FLAGS_DIR");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/share/flags");
}

QUrl DashboardFormatter::flagSource(const QString& code) const {
    // Only two letters name a picture: anything else never reaches the file system.
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    if (!twoLetters.match(code).hasMatch())
        return QUrl();
    const QString path = flagsDirectory() + QLatin1Char('/') + code.toLower() + QStringLiteral(".svg");
    return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

} // namespace quolva
