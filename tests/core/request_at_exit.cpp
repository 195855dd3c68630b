// Test helper: starts a backend request to a server that accepts and never answers, lets
// the application object go while the request is in flight, and prints how the awaiting
// coroutine ended ("ended: error" or "ended: answer"); prints nothing when it never ended.
#include "ApiClient.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

std::optional<bool> g_answered;

QCoro::Task<> request(QString url) {
    const quolva::ApiResult result = co_await quolva::apiGet(url);
    g_answered = result.ok();
}

} // namespace

int main(int argc, char* argv[]) {
    {
        QCoreApplication app(argc, argv);
        QTcpServer silent;
        if (!silent.listen(QHostAddress::LocalHost))
            return 2;
        QList<QTcpSocket*> accepted;
        QObject::connect(&silent, &QTcpServer::newConnection, &app, [&] {
            accepted << silent.nextPendingConnection();
            QTimer::singleShot(200, &app, &QCoreApplication::quit);
        });
        request(QStringLiteral("https://127.0.0.1:%1/stall").arg(silent.serverPort()));
        QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(3); });
        if (const int code = app.exec(); code != 0)
            return code;
    }
    if (g_answered)
        std::printf("ended: %s\n", *g_answered ? "answer" : "error");
    return 0;
}
