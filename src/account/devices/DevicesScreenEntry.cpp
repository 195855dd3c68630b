/*
 * Opens the devices page through the Navigator, either as a task that resumes once the page closes
 * or as a push that returns without waiting.
 */
#include "DevicesScreenEntry.h"

#include "Navigator.h"

namespace quolva {

QUrl devicesScreenUrl() {
    return QUrl(QStringLiteral("qrc:/Quolva/Account/DevicesScreen.qml"));
}

QCoro::Task<> openDevicesScreen() {
    const QUrl page = devicesScreenUrl();
    const QVariantMap noProperties;
    const QVariant closedWith = co_await Navigator::instance()->openPage(page, noProperties);
    Q_UNUSED(closedWith);
}

void DevicesScreenEntry::open() {
    Navigator::instance()->pushPage(devicesScreenUrl());
}

} // namespace quolva
