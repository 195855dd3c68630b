// The in-app web page's content, in a process of its own (ParentChannel.h has the
// protocol). With a host window id, the page's window becomes a child of the
// app's window at the place the app names; without one it is a window of its own.

#include "ParentChannel.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <memory>
#include <unistd.h>

namespace {

QRect placementRect(const QVariantMap& placement) {
    return QRect(placement.value(QStringLiteral("x")).toInt(), placement.value(QStringLiteral("y")).toInt(),
                 placement.value(QStringLiteral("width")).toInt(),
                 placement.value(QStringLiteral("height")).toInt());
}

void place(QQuickView& view, const QVariantMap& placement) {
    const QRect rect = placementRect(placement);
    if (rect.isValid())
        view.setGeometry(rect);
    view.setVisible(placement.value(QStringLiteral("visible"), true).toBool() && rect.isValid());
}

} // namespace

int main(int argc, char* argv[]) {
    // The browser's sandbox cannot start as root; a normal user keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quolva"));

    quolva::ParentChannel channel;
    std::unique_ptr<QWindow> host;
    std::unique_ptr<QQuickView> view;
    QObject::connect(&channel, &quolva::ParentChannel::closed, &app, &QCoreApplication::quit);
    QObject::connect(&channel, &quolva::ParentChannel::opened, &app, [&](const QVariantMap& request) {
        if (view)
            return;
        view = std::make_unique<QQuickView>();
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->rootContext()->setContextProperty(QStringLiteral("channel"), &channel);
        const WId hostId = request.value(QStringLiteral("host")).toULongLong();
        if (hostId != 0) {
            host.reset(QWindow::fromWinId(hostId));
            view->setParent(host.get());
        }
        view->setInitialProperties({
            {QStringLiteral("pageUrl"), request.value(QStringLiteral("url"))},
            {QStringLiteral("offTheRecord"), request.value(QStringLiteral("clearCacheAndStorage"))},
            {QStringLiteral("asksExits"), request.value(QStringLiteral("asksExits"))},
            {QStringLiteral("styleScript"), request.value(QStringLiteral("styleScript"))},
        });
        view->setSource(QUrl(QStringLiteral("qrc:/webpage/WebPageView.qml")));
        place(*view, request.value(QStringLiteral("place")).toMap());
    });
    QObject::connect(&channel, &quolva::ParentChannel::placed, &app, [&](const QVariantMap& placement) {
        if (view)
            place(*view, placement);
    });
    const int code = app.exec();
    view.reset();
    return code;
}
