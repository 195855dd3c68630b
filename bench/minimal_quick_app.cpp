// The baseline of bench/startup.py: the smallest Qt Quick app (one Window, one
// Text, Basic style), reporting its first frame as the app does.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 420; height: 760; visible: true; title: \"Baseline\"\n"
                    "    Text { anchors.centerIn: parent; text: \"Baseline\" } }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
        QObject::disconnect(*connection);
        std::fputs("quolva: first frame\n", stdout);
        std::fflush(stdout);
    });
    return app.exec();
}
