#include "AppFrame.h"

#include "AppRoutes.h"
#include "AppStrings.h"
#include "DeploymentSettings.h"
#include "Fonts.h"
#include "MessageTable.h"
#include "ModalSudoPasswordPrompt.h"
#include "Navigator.h"
#include "PreferenceStore.h"
#include "ToastService.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

namespace quolva {

namespace {
// Long enough to read two sentences.
constexpr int kStoreResetToastMs = 8000;
} // namespace

QCoro::Task<bool> startApp(QQmlApplicationEngine& engine) {
    PreferenceStore* store = co_await openPreferenceStore();
    if (!store) {
        qCritical("quolva: the preference store could not be opened");
        co_return false;
    }
    registerAppRoutes();
    setSupportChannelHandle(deployment().contactTelegramHandle);
    prepareQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Quolva/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        co_return false;
    // From now on the tunnel connection type can ask for the sudo password.
    installSudoPasswordPrompt();
    // Told once: the damaged file has been moved aside and the next start finds none.
    if (!store->takeDamagedCopy().isEmpty())
        showToast(ToastType::err, AppStrings().storedSettingsReset(), kStoreResetToastMs);
    // For the start-up benchmark: one line on stdout when the first frame is shown.
    if (qEnvironmentVariableIsSet("QUOLVA_REPORT_FIRST_FRAME")) {
        if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first())) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
                QObject::disconnect(*connection);
                std::fputs("quolva: first frame\n", stdout);
                std::fflush(stdout);
            });
        }
    }
    co_return true;
}

} // namespace quolva
