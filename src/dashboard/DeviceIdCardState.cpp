#include "DeviceIdCardState.h"

#include "AppStrings.h"
#include "DashboardFormat.h"
#include "DeviceIdentity.h"
#include "ToastService.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>

namespace quolva {

namespace {

QCoro::Task<> loadDeviceIdCard(QPointer<DeviceIdCardState> card) {
    const std::optional<QString> id = co_await hardwareIdHeader();
    if (card && id)
        card->setHardwareId(id);
}

} // namespace

DeviceIdCardState::DeviceIdCardState(QObject* parent) : QObject(parent) {
    loadDeviceIdCard(this);
}

QString DeviceIdCardState::shownText() const {
    return hardwareIdText(m_hardwareId);
}

void DeviceIdCardState::setHardwareId(std::optional<QString> id) {
    m_hardwareId = std::move(id);
    Q_EMIT changed();
}

void DeviceIdCardState::copyHardwareId() {
    if (!m_hardwareId)
        return;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(*m_hardwareId);
    showToast(ToastType::info, AppStrings().homeCopiedDeviceId());
}

} // namespace quolva
