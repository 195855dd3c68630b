/*
 * Opens the update screen as a modal QML page. The update travels as a plain map and the step as a
 * QObject pointer, the forms in which AppUpdateScreenModel's info and beforeInstall properties
 * take them.
 */
#include "AppUpdateScreen.h"

#include "BeforeInstallStep.h"
#include "Navigator.h"

namespace quolva {

QUrl appUpdateScreenPage() {
    return QUrl(QStringLiteral("qrc:/Quolva/Update/AppUpdateScreen.qml"));
}

void openAppUpdateScreen(const AppUpdateInfo& info, BeforeInstall onBeforeInstall) {
    // The screen's model takes the step over as its child.
    auto* step = new BeforeInstallStep(std::move(onBeforeInstall));
    const QVariantMap properties{{QStringLiteral("info"), info.toVariantMap()},
                                 {QStringLiteral("beforeInstall"), QVariant::fromValue<QObject*>(step)}};
    Navigator::instance()->openModal(appUpdateScreenPage(), properties);
}

} // namespace quolva
