/*
 * Makes the byte-count text callable from QML through one shared object.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// The dashboard's helpers for views: byte counts.
class DashboardFormatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DashboardFormatter* instance();
    static DashboardFormatter* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QString formatBytes(double count) const;

private:
    // Private, so the QML engine has to use create() and cannot construct an object of its own.
    DashboardFormatter() = default;
};

} // namespace quolva
