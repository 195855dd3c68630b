#pragma once

// How other screens open the devices screen (it has no route name: it is pushed
// as a page and closes with its back button). QML: DevicesScreenEntry.open().

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

QUrl devicesScreenUrl();
// Pushes the screen; completes when it has been closed.
QCoro::Task<> openDevicesScreen();

class DevicesScreenEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl page READ page CONSTANT)
public:
    static DevicesScreenEntry* create(QQmlEngine*, QJSEngine*) { return new DevicesScreenEntry; }
    QUrl page() const { return devicesScreenUrl(); }
    Q_INVOKABLE void open();
};

} // namespace quolva
