#include "AppFrame.h"
#include "DeploymentSettings.h"
#include "DisplayLoss.h"
#include "Fonts.h"
#include "InstanceLock.h"
#include "PlatformStore.h"
#include "TerminationSignals.h"
#include "Theme.h"
#ifdef QUOLVA_TEST_INSPECTOR
#include "TestInspector.h"
#endif

#include <QCoroTask>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimer>

namespace {
QCoro::Task<> startUp(QQmlApplicationEngine& engine, quolva::InstanceLock& instance) {
    std::function<void()> listenForLaterStarts = [&instance] { instance.listenForLaterStarts(); };
    const bool started = co_await quolva::startApp(engine, std::move(listenForLaterStarts));
    if (!started)
        QCoreApplication::exit(1);
}
} // namespace

int main(int argc, char* argv[]) {
    quolva::prepareSchemes();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quolva"));
    // startApp waits for them; the other faces follow the first frame (AppFrame).
    const quolva::StartFontsLoading startFonts;
    const QString problem = quolva::checkDeploymentShape(quolva::deployment());
    if (!problem.isEmpty()) {
        qCritical("quolva: %s", qPrintable(problem));
        return 1;
    }
    quolva::InstanceLock instance(QFileInfo(quolva::PlatformStore::defaultFilePath()).absolutePath());
    if (instance.acquire() == quolva::InstanceLock::Outcome::heldElsewhere) {
        qInfo("quolva: already running; its window is brought to the front");
        return 0;
    }
    quolva::quitOnTerminationSignals(QCoreApplication::quit);
    quolva::endOnceWhenDisplayIsLost();
    // Not QQuickStyle: its library (and the templates library under it) would be
    // loaded at every start, though the views name the Basic style themselves.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QQmlApplicationEngine engine;
#ifdef QUOLVA_TEST_INSPECTOR
    quolva::startTestInspector(engine);
#endif
    QObject::connect(&instance, &quolva::InstanceLock::showRequested, &engine,
                     [&engine] { quolva::bringRootWindowForward(engine); });
    // The event loop runs before the store opens.
    QTimer::singleShot(0, [&engine, &instance] { startUp(engine, instance); });
    return app.exec();
}
