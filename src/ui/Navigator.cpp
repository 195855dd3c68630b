/*
 * Opens pages and modal frames through two attached host objects and reports when each one closes.
 * Locations go through resolve() and startNavigation(), plain URLs straight to applyStackOp() or
 * applyModal(); both record an Entry under a new token. A page finishes when its item is
 * destroyed, a modal as soon as its entry is removed. Both end in routeFinished(), which wakes the
 * coroutine waiting on that token. The router and the stack host must be in place before a
 * location can open.
 */
#include "Navigator.h"

#include "SignalWait.h"

#include <QDebug>
#include <QJSValueIterator>
#include <QQmlEngine>
#include <QQuickItem>

namespace quolva {

Navigator* Navigator::instance() {
    static Navigator* navigator = new Navigator;
    return navigator;
}

Navigator* Navigator::create(QQmlEngine*, QJSEngine*) {
    Navigator* navigator = instance();
    // With C++ ownership an engine does not delete the object that instance() goes on handing out.
    QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
    return navigator;
}

void Navigator::createRouter() {
    if (m_routerCreated)
        return;
    m_routerCreated = true;
    Q_EMIT routerChanged();
}

void Navigator::registerRoute(const QString& path, const QUrl& page, ServeRoute serve) {
    m_routes.insert(path, Route{page, std::move(serve)});
}

std::optional<Navigator::RouteMatch> Navigator::resolve(const QString& location,
                                                        const QVariant& arguments) const {
    const QUrl url(location);
    // The path alone picks the route and must match exactly: "/web-view?url=a" looks up
    // "/web-view" and hands url=a to serve, while "/login/" does not find "/login".
    const QString path = url.path();
    const auto it = m_routes.constFind(path);
    if (path.isEmpty() || it == m_routes.constEnd())
        return std::nullopt;
    QVariantMap properties;
    if (it->serve) {
        auto served = it->serve(QUrlQuery(url), arguments);
        if (!served)
            return std::nullopt;
        properties = *served;
    }
    return RouteMatch{path, it->page, properties};
}

int Navigator::startNavigation(const QString& location, bool replace, bool clearStack,
                               const QVariant& arguments) {
    if (!m_routerCreated)
        return 0;
    const auto match = resolve(location, arguments);
    if (!match) {
        qDebug().noquote() << QStringLiteral("No registered route was found to handle '%1'.").arg(location);
        return -1;
    }
    // clearStack wins over replace: goToLogin(true) sets both flags and clears the stack,
    // goToLogin(false) replaces the current page.
    const StackOp op = clearStack ? StackOp::clearStack : (replace ? StackOp::replace : StackOp::push);
    return applyStackOp(op, match->page, match->properties, match->path);
}

QCoro::Task<NavigationResult> Navigator::navigateTo(QString location, bool replace, bool clearStack,
                                                    QVariant arguments) {
    const int token = startNavigation(location, replace, clearStack, arguments);
    if (token < 0)
        co_return NavigationResult{false, {}};
    // 0 means that nothing opened: no router, no stack host, or a page that failed. It must not
    // reach waitFor(), because tokens start at 1 and no routeClosed(0) would come to resume it.
    if (token == 0)
        co_return NavigationResult{true, {}};
    const QVariant value = co_await waitFor(token);
    co_return NavigationResult{true, value};
}

QCoro::Task<QVariant> Navigator::openPage(QUrl page, QVariantMap properties, StackOp op) {
    const int token = applyStackOp(op, page, properties, QString());
    if (token == 0)
        co_return QVariant();
    const QVariant value = co_await waitFor(token);
    co_return value;
}

QCoro::Task<QVariant> Navigator::showModalPage(QUrl page, QVariantMap properties, ModalKind kind) {
    const int token = applyModal(page, properties, kind);
    if (token == 0)
        co_return QVariant();
    const QVariant value = co_await waitFor(token);
    co_return value;
}

QCoro::Task<QVariant> Navigator::showMessagePage(QString title, QString message) {
    return showModalPage(QUrl(QStringLiteral("qrc:/Quolva/Ui/MessagePage.qml")),
                         {{QStringLiteral("title"), title}, {QStringLiteral("message"), message}});
}

QCoro::Task<QVariant> Navigator::waitFor(int token) {
    // Entered first, because routeFinished() stores a result just for tokens listed here;
    // fire-and-forget routes leave nothing behind.
    m_waiting.insert(token);
    if (!m_closedResults.contains(token)) {
        SignalWait closed;
        closed.watch(this, &Navigator::routeClosed,
                     [token](int closedToken) { return closedToken == token; });
        co_await closed;
    }
    m_waiting.remove(token);
    co_return m_closedResults.take(token);
}

void Navigator::routeFinished(int token, const QVariant& result) {
    // Stored before the emit, since a waiter resumed by the signal may collect the value straight
    // away.
    if (m_waiting.contains(token))
        m_closedResults.insert(token, result);
    Q_EMIT routeClosed(token);
}

void Navigator::go(const QString& location, bool replace, bool clearStack, const QJSValue& arguments) {
    startNavigation(location, replace, clearStack, navigationArgumentsFromJs(arguments));
}

void Navigator::goToLogin(bool clearStack) {
    startNavigation(QStringLiteral("/login"), true, clearStack, {});
}
void Navigator::goToDashboard() {
    startNavigation(QStringLiteral("/dashboard"), true, false, {});
}
void Navigator::openSettings() {
    startNavigation(QStringLiteral("/settings"), false, false, {});
}
void Navigator::openAbout() {
    startNavigation(QStringLiteral("/about"), false, false, {});
}

void Navigator::pushPage(const QUrl& page, const QVariantMap& properties) {
    applyStackOp(StackOp::push, page, properties, QString());
}

void Navigator::replacePage(const QUrl& page, const QVariantMap& properties) {
    applyStackOp(StackOp::replace, page, properties, QString());
}

void Navigator::openModal(const QUrl& page, const QVariantMap& properties) {
    applyModal(page, properties, ModalKind::page);
}

void Navigator::openSheet(const QUrl& page, const QVariantMap& properties) {
    applyModal(page, properties, ModalKind::sheet);
}

void Navigator::openMessagePage(const QString& title, const QString& message) {
    applyModal(QUrl(QStringLiteral("qrc:/Quolva/Ui/MessagePage.qml")),
               {{QStringLiteral("title"), title}, {QStringLiteral("message"), message}}, ModalKind::page);
}

int Navigator::applyStackOp(StackOp op, const QUrl& page, const QVariantMap& properties, const QString& path,
                            bool immediate) {
    if (!m_stack)
        return 0;
    // A fresh stack (after sign-out or an expired session) must not show under a
    // modal page of the stack it replaces.
    if (op == StackOp::clearStack) {
        while (!m_modals.empty())
            closeModalEntry(m_modals.size() - 1, QVariant());
    }
    QVariant created;
    // Arguments cross as QVariant, the type that untyped QML functions take and return; op arrives
    // as 0 for push, 1 for replace, 2 for clearStack. A return value that holds no QObject counts
    // as a failure and adds no entry.
    const bool invoked = QMetaObject::invokeMethod(m_stack, "applyOp", Q_RETURN_ARG(QVariant, created),
                                                   Q_ARG(QVariant, int(op)), Q_ARG(QVariant, page.toString()),
                                                   Q_ARG(QVariant, properties), Q_ARG(QVariant, immediate));
    QObject* item = created.value<QObject*>();
    if (!invoked || !item) {
        qWarning().noquote() << "Navigator: the page" << page.toString() << "could not be created";
        return 0;
    }
    // Entries leaving the stack are marked, not erased, because their waiters complete when the
    // items are destroyed. With tokens 1 and 2 open, a replace marks 2 and then adds 3: the
    // current path now comes from 3, while 2 stays listed until its item goes.
    if (op == StackOp::replace) {
        for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
            if (!it->removed) {
                it->removed = true;
                break;
            }
        }
    } else if (op == StackOp::clearStack) {
        for (auto& entry : m_pages)
            entry.removed = true;
    }
    const int token = m_nextToken++;
    m_pages.push_back(Entry{token, path, item, {}, false});
    connect(item, &QObject::destroyed, this, [this, token] { pageDestroyed(token); });
    Q_EMIT stackChanged();
    return token;
}

void Navigator::pageDestroyed(int token) {
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        if (it->token == token) {
            // The result is copied before erase() destroys the entry, and the entry is gone before
            // the signals, so slots see the updated list.
            const QVariant result = it->result;
            m_pages.erase(it);
            Q_EMIT stackChanged();
            routeFinished(token, result);
            return;
        }
    }
}

int Navigator::applyModal(const QUrl& page, const QVariantMap& properties, ModalKind kind) {
    if (!m_modalLayer)
        Q_EMIT modalLayerNeeded(); // the root view attaches its layer before the emit returns
    if (!m_modalLayer)
        return 0; // no root view to ask (a view of a test)
    QVariant created;
    const bool invoked = QMetaObject::invokeMethod(m_modalLayer, "openModal", Q_RETURN_ARG(QVariant, created),
                                                   Q_ARG(QVariant, page.toString()),
                                                   Q_ARG(QVariant, properties), Q_ARG(QVariant, int(kind)));
    QObject* frame = created.value<QObject*>();
    if (!invoked || !frame) {
        qWarning().noquote() << "Navigator: the modal page" << page.toString() << "could not be created";
        return 0;
    }
    const int token = m_nextToken++;
    m_modals.push_back(Entry{token, QString(), frame, {}, false});
    // Covers a frame destroyed without a close through closeModalEntry(). After a normal close the
    // entry is already gone, so the search finds nothing and no second result is reported.
    connect(frame, &QObject::destroyed, this, [this, token] {
        for (std::size_t i = 0; i < m_modals.size(); ++i) {
            if (m_modals[i].token == token) {
                closeModalEntry(i, QVariant());
                return;
            }
        }
    });
    Q_EMIT modalsChanged();
    return token;
}

void Navigator::closeModalEntry(std::size_t index, const QVariant& result) {
    if (index >= m_modals.size())
        return;
    // Copied and erased before the layer is called: should closeModal lead back into
    // modalDismissed() or destroy the frame, no entry is found and the token finishes once.
    const Entry entry = m_modals[index];
    m_modals.erase(m_modals.begin() + std::ptrdiff_t(index));
    // The pointer is already null when the frame's own destruction led here, so the layer is not
    // asked to close it.
    if (entry.item && m_modalLayer)
        QMetaObject::invokeMethod(m_modalLayer, "closeModal",
                                  Q_ARG(QVariant, QVariant::fromValue(entry.item.data())));
    Q_EMIT modalsChanged();
    routeFinished(entry.token, result);
}

void Navigator::modalDismissed(QObject* frame, const QVariant& result) {
    for (std::size_t i = 0; i < m_modals.size(); ++i) {
        if (m_modals[i].item == frame) {
            closeModalEntry(i, result);
            return;
        }
    }
}

// Skips pages on their way out. The returned pointer leads into m_pages and holds until that
// vector next changes.
const Navigator::Entry* Navigator::topEntry() const {
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
        if (!it->removed && it->item)
            return &*it;
    }
    return nullptr;
}

// True means that the close was started: a page's waiter resumes later, once the item is
// destroyed. A modal goes first, without a look at canLeave.
bool Navigator::pop(const QVariant& result) {
    if (!m_modals.empty()) {
        closeModalEntry(m_modals.size() - 1, result);
        return true;
    }
    if (!m_stack || depth() <= 1)
        return false;
    if (const QObject* page = topPage()) {
        const QVariant canLeave = page->property("canLeave");
        // A page without the property yields an invalid QVariant and may be left.
        if (canLeave.isValid() && !canLeave.toBool())
            return false;
    }
    // The result must sit in the entry before popTop runs, as pageDestroyed() reads it from there,
    // however soon the host destroys the item.
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
        if (!it->removed && it->item) {
            it->removed = true;
            it->result = result;
            break;
        }
    }
    QMetaObject::invokeMethod(m_stack, "popTop");
    Q_EMIT stackChanged();
    return true;
}

// Climbs to the nearest enclosing route, by the visual parent first and the QObject parent where
// there is none. Removed pages are passed over, so a view in a page being closed can no longer pop
// the page below through popSafely().
int Navigator::routeTokenOf(QObject* item) const {
    for (QObject* o = item; o;) {
        for (const auto& entry : m_modals) {
            if (entry.item == o)
                return entry.token;
        }
        for (const auto& entry : m_pages) {
            if (!entry.removed && entry.item == o)
                return entry.token;
        }
        auto* quickItem = qobject_cast<QQuickItem*>(o);
        o = quickItem && quickItem->parentItem() ? quickItem->parentItem() : o->parent();
    }
    return -1;
}

void Navigator::popSafely(QObject* context) {
    // The token is just tested for existence; pop() then closes whichever route is on top, so a
    // call from a page beneath a modal closes the modal.
    if (!context || routeTokenOf(context) < 0)
        return;
    pop();
}

bool Navigator::isTransitioning() const {
    return m_stack && m_stack->property("busy").toBool();
}

int Navigator::depth() const {
    // Asked of the host, since m_pages can still hold removed entries.
    return m_stack ? m_stack->property("depth").toInt() : 0;
}

QString Navigator::currentPath() const {
    const Entry* top = topEntry();
    return top ? top->path : QString();
}

QObject* Navigator::topPage() const {
    const Entry* top = topEntry();
    return top ? top->item.data() : nullptr;
}

QObject* Navigator::topModal() const {
    return m_modals.empty() ? nullptr : m_modals.back().item.data();
}

void Navigator::attachStack(QObject* stackHost) {
    m_stack = stackHost;
    if (stackHost)
        connect(stackHost, SIGNAL(depthChanged()), this, SIGNAL(stackChanged()));
    Q_EMIT stackChanged();
}

void Navigator::attachModalLayer(QObject* modalHost) {
    m_modalLayer = modalHost;
}

void Navigator::openInitialRoute() {
    if (!m_routerCreated)
        return;
    // Resolved here because startNavigation() cannot ask for an immediate opening.
    const auto match = resolve(QStringLiteral("/"));
    if (!match) {
        qDebug().noquote() << QStringLiteral("No registered route was found to handle '/'.");
        return;
    }
    applyStackOp(StackOp::push, match->page, match->properties, match->path, true);
}

// m_nextToken is kept: items from before may still emit destroyed, and their old tokens then match
// no newer entry.
void Navigator::resetForTesting() {
    m_routerCreated = false;
    m_routes.clear();
    m_stack = nullptr;
    m_modalLayer = nullptr;
    m_pages.clear();
    m_modals.clear();
    m_closedResults.clear();
    m_waiting.clear();
}

QVariant navigationArgumentsFromJs(const QJSValue& value) {
    // Arrays, functions and dates are objects in JavaScript too, so they are ruled out by name:
    // {tab: 2} becomes a map, [1, 2] gives an invalid QVariant.
    if (!value.isObject() || value.isArray() || value.isCallable() || value.isNull() || value.isQObject() ||
        value.isDate() || value.isRegExp())
        return QVariant();
    QVariantMap map;
    QJSValueIterator it(value);
    while (it.hasNext()) {
        it.next();
        const QJSValue member = it.value();
        map.insert(it.name(), member.isCallable() ? QVariant::fromValue(member) : member.toVariant());
    }
    return map;
}

} // namespace quolva
