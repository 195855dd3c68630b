#include "AppFrame.h"

#include "AppRoutes.h"
#include "AppStrings.h"
#include "DeploymentSettings.h"
#include "DisplayLoss.h"
#include "Fonts.h"
#include "MessageTable.h"
#include "ModalSudoPasswordPrompt.h"
#include "Navigator.h"
#include "PreferenceStore.h"
#include "PrefsCipher.h"
#include "SystemProxy.h"
#include "ToastService.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

namespace quolva {

namespace {
// Long enough to read two sentences.
constexpr int kStoreResetToastMs = 8000;

// A bad built-in constant ends the app before anything can be done with it. The
// check runs at the first use of a cipher: before the first frame when the store
// holds values, at the first write on a first start.
void checkCipherDeployment() {
    const QString problem = checkBuiltInCipherText(deployment());
    if (!problem.isEmpty()) {
        qCritical("quolva: %s", qPrintable(problem));
        QCoreApplication::exit(1);
    }
}
} // namespace

QCoro::Task<bool> startApp(QQmlApplicationEngine& engine, std::function<void()> afterFirstFrame) {
    setFirstCipherUseCheck(checkCipherDeployment);
    PreferenceStore* store = co_await openPreferenceStore();
    if (!store) {
        qCritical("quolva: the preference store could not be opened");
        co_return false;
    }
    // Before anything can connect: a run that ended without its stop (killed, its
    // session gone) may have left the desktop pointing at its core.
    if (co_await clearDesktopProxyLeftSet())
        qInfo("quolva: cleared the desktop proxy that an earlier run left set");
    registerAppRoutes();
    setSupportChannelHandle(deployment().contactTelegramHandle);
    loadStartFonts();
    prepareQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Quolva/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        co_return false;
    // From now on the tunnel connection type can ask for the sudo password.
    installSudoPasswordPrompt();
    // Told once: the damaged file has been moved aside and the next start finds none.
    // The toast is in the first frame, in a face of its own.
    if (!store->takeDamagedCopy().isEmpty()) {
        loadRemainingAppFonts();
        showToast(ToastType::err, AppStrings().storedSettingsReset(), kStoreResetToastMs);
    }
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first())) {
        // For the start-up benchmark: one line on stdout when the first frame is shown.
        if (qEnvironmentVariableIsSet("QUOLVA_REPORT_FIRST_FRAME")) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [] {
                    std::fputs("quolva: first frame\n", stdout);
                    std::fflush(stdout);
                },
                Qt::SingleShotConnection);
        }
        // What the first frame need not wait for. frameSwapped may come from the render
        // thread: queued onto this one.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window, afterFirstFrame = std::move(afterFirstFrame)] {
                // The start screen needs two faces (main); the others are registered long
                // before the next screen, and before the overlays' texts.
                loadRemainingAppFonts();
                window->setProperty("firstFrameShown", true);
                // The graphics libraries have loaded by then.
                endOnceWhenDisplayIsLost();
                if (afterFirstFrame)
                    afterFirstFrame();
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    co_return true;
}

void bringRootWindowForward(QQmlApplicationEngine& engine) {
    if (engine.rootObjects().isEmpty())
        return;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return;
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace quolva
