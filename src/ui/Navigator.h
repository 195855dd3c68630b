#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace quolva {

struct NavigationResult {
    bool routeFound = true;
    QVariant value; // what the page was closed with
};

// The app's one navigator: the route table (the path router), the page stack of
// the root view and the modal layer above it. C++ models and QML views both
// navigate through it; the root view's NavigatorHost and ModalHost carry out the
// operations. Every page enters sliding in from the right over 250 ms.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY stackChanged)
    Q_PROPERTY(int modalCount READ modalCount NOTIFY modalsChanged)
    Q_PROPERTY(bool hasRouter READ hasRouter NOTIFY routerChanged)
public:
    enum class StackOp { push, replace, clearStack };
    Q_ENUM(StackOp)
    enum class ModalKind { page, sheet };
    Q_ENUM(ModalKind)

    static constexpr int kTransitionMs = 250;
    static constexpr int kModalTransitionMs = 220;

    // Turns a route request (query parameters and navigation arguments) into the
    // page's properties, or nothing when the request is not served.
    using ServeRoute =
        std::function<std::optional<QVariantMap>(const QUrlQuery& query, const QVariant& arguments)>;

    struct RouteMatch {
        QString path;
        QUrl page;
        QVariantMap properties;
    };

    static Navigator* instance();
    static Navigator* create(QQmlEngine*, QJSEngine*);

    // The router: created once at start-up; until then navigation does nothing.
    void createRouter();
    bool hasRouter() const { return m_routerCreated; }
    void registerRoute(const QString& path, const QUrl& page, ServeRoute serve = {});
    bool hasRoute(const QString& path) const { return m_routes.contains(path); }
    // Looks a location ("/web-view?url=..." or "/login") up; nothing when no route serves it.
    std::optional<RouteMatch> resolve(const QString& location, const QVariant& arguments = {}) const;

    // Opens the route's page: with clearStack it becomes the only page (every modal
    // page and sheet is closed first, each completing with no value), else with
    // replace it takes the current page's place, else it goes on top. Completes
    // when that page is closed, or at once when no route was found.
    QCoro::Task<NavigationResult> navigateTo(QString location, bool replace = false, bool clearStack = false,
                                             QVariant arguments = {});
    // A plain page route (not by name), with the same transition.
    QCoro::Task<QVariant> openPage(QUrl page, QVariantMap properties = {}, StackOp op = StackOp::push);
    QCoro::Task<QVariant> showModalPage(QUrl page, QVariantMap properties = {},
                                        ModalKind kind = ModalKind::page);
    QCoro::Task<QVariant> showMessagePage(QString title, QString message);

    // Fire-and-forget forms, for views and for models that do not wait.
    Q_INVOKABLE void go(const QString& location, bool replace = false, bool clearStack = false,
                        const QJSValue& arguments = QJSValue());
    Q_INVOKABLE void goToLogin(bool clearStack = false);
    Q_INVOKABLE void goToDashboard();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openAbout();
    Q_INVOKABLE void pushPage(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void replacePage(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void openModal(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void openSheet(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void openMessagePage(const QString& title, const QString& message);

    // Closes the top route (the top modal, else the top page) with a result.
    // The last page of the stack is never closed, nor a page whose property
    // canLeave is false (a page that must not be left while it works).
    Q_INVOKABLE bool pop(const QVariant& result = QVariant());
    // pop() on behalf of a view: nothing happens when the view is gone or no
    // longer inside a shown route.
    Q_INVOKABLE void popSafely(QObject* context);
    // The route (page or modal) that holds the item, or -1.
    int routeTokenOf(QObject* item) const;

    int depth() const;
    // True while a page transition runs (pages take no input then).
    bool isTransitioning() const;
    QString currentPath() const;
    int modalCount() const { return int(m_modals.size()); }
    QObject* topPage() const;
    QObject* topModal() const;

    // Called by the root view's hosts.
    Q_INVOKABLE void attachStack(QObject* stackHost);
    Q_INVOKABLE void attachModalLayer(QObject* modalHost);
    Q_INVOKABLE void modalDismissed(QObject* frame, const QVariant& result = QVariant());
    // Opens "/" as the first page, without a transition.
    Q_INVOKABLE void openInitialRoute();

    // Tests only: forget hosts, pages and routes.
    void resetForTesting();

Q_SIGNALS:
    void stackChanged();
    void modalsChanged();
    void routerChanged();
    void routeClosed(int token);
    // No modal layer is attached yet: the root view makes it now, before the first modal page.
    void modalLayerNeeded();

private:
    Navigator() = default;

    struct Route {
        QUrl page;
        ServeRoute serve;
    };
    struct Entry {
        int token;
        QString path;
        QPointer<QObject> item;
        QVariant result;
        bool removed = false; // replaced or popped, its item not yet destroyed
    };

    int applyStackOp(StackOp op, const QUrl& page, const QVariantMap& properties, const QString& path,
                     bool immediate = false);
    int applyModal(const QUrl& page, const QVariantMap& properties, ModalKind kind);
    void pageDestroyed(int token);
    void routeFinished(int token, const QVariant& result);
    void closeModalEntry(std::size_t index, const QVariant& result);
    QCoro::Task<QVariant> waitFor(int token);
    // Starts a navigation; 0 when nothing was opened, -1 when no route serves it.
    int startNavigation(const QString& location, bool replace, bool clearStack, const QVariant& arguments);
    const Entry* topEntry() const;

    bool m_routerCreated = false;
    QHash<QString, Route> m_routes;
    QPointer<QObject> m_stack;
    QPointer<QObject> m_modalLayer;
    std::vector<Entry> m_pages;
    std::vector<Entry> m_modals;
    QHash<int, QVariant> m_closedResults;
    QSet<int> m_waiting;
    int m_nextToken = 1;
};

// Turns a JS value given as navigation arguments into a map when it is a plain
// object (functions kept as QJSValue), else an invalid QVariant.
QVariant navigationArgumentsFromJs(const QJSValue& value);

} // namespace quolva
