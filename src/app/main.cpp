#include "DeploymentSettings.h"
#include "PreferenceStore.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QCoroTask>

namespace {
QCoro::Task<> startUp(QQmlApplicationEngine& engine)
{
    co_await quolva::openPreferenceStore();
    engine.load(QUrl(QStringLiteral("qrc:/Quolva/App/Main.qml")));
}
} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quolva"));
    const QString problem = quolva::checkDeploymentSettings(quolva::deployment());
    if (!problem.isEmpty()) {
        qCritical("quolva: %s", qPrintable(problem));
        return 1;
    }
    QQmlApplicationEngine engine;
    QTimer::singleShot(0, [&engine] { startUp(engine); });
    return app.exec();
}
