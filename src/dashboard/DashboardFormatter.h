#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// The dashboard's helpers for views: byte counts and the country-flag pictures.
class DashboardFormatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DashboardFormatter* instance();
    static DashboardFormatter* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QString formatBytes(double count) const;
    // The flag picture of a two-letter code (share/flags/<code>.svg beside the
    // program); an empty URL when there is none.
    Q_INVOKABLE QUrl flagSource(const QString& code) const;

    // Where the flag pictures are: <exe dir>/share/flags, or QUOLVA_FLAGS_DIR.
    static QString flagsDirectory();

private:
    DashboardFormatter() = default;
};

} // namespace quolva
