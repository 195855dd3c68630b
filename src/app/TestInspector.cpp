/*
 * Lets a test drive and watch the running app over a local socket. A request is one line of JSON
 * and is answered by one line of JSON: accept splits the incoming bytes into lines, serve takes
 * them one after another, and handle carries out the command. Named objects are looked up in the
 * window's item tree at the time of the request. Commands that wait are coroutines on the app's
 * own event loop, so the app goes on running and objects can go away in the meantime.
 */
#include "TestInspector.h"

#include "DashboardEngineKeeper.h"
#include "DashboardState.h"
#include "Navigator.h"
#include "PreferenceStore.h"

#include <QColor>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaEnum>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <variant>

namespace quolva {

namespace {

using namespace std::chrono_literals;

QJsonValue toJson(const QVariant& value, int depth = 0);

// Objects are named, not expanded, since their properties can lead back to each other without end.
QJsonValue objectToJson(const QObject* object) {
    if (!object)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("objectName"), object->objectName()},
                       {QStringLiteral("className"), QString::fromLatin1(object->metaObject()->className())}};
}

// Turns a property's value into JSON, with the special types tested before the general conversion.
// Lists, maps and script values call back in with depth + 1.
QJsonValue toJson(const QVariant& value, int depth) {
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    // Depths 0 to 8 are converted; a deeper value that is not null becomes this mark, which ends a
    // structure that contains itself.
    if (depth > 8)
        return QStringLiteral("…");
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QJSValue>())
        return toJson(value.value<QJSValue>().toVariant(), depth + 1);
    // The alpha comes first: QColor(212, 24, 53) gives "#ffd41835".
    if (type == QMetaType::fromType<QColor>())
        return value.value<QColor>().name(QColor::HexArgb);
    if (type == QMetaType::fromType<QUrl>())
        return value.toUrl().toString();
    if (type.flags() & QMetaType::PointerToQObject)
        return objectToJson(value.value<QObject*>());
    if (type == QMetaType::fromType<QVariantList>() || type == QMetaType::fromType<QStringList>()) {
        QJsonArray list;
        for (const QVariant& item : value.toList())
            list.append(toJson(item, depth + 1));
        return list;
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        QJsonObject map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), toJson(it.value(), depth + 1));
        return map;
    }
    // A type without a JSON form can come back as null here; its text is then sent instead.
    const QJsonValue plain = QJsonValue::fromVariant(value);
    if (!plain.isNull())
        return plain;
    return value.toString();
}

// An item counts as shown only when it and its ancestors are visible and not fully transparent; a
// null item is not shown. Its place is not looked at, so an item scrolled out of view still
// counts.
bool isShown(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    }
    return item != nullptr;
}

// Searches depth first, adding an object before its descendants, so `found` keeps tree order. Both
// the visual children and the QObject children are followed, because an item's visual parent need
// not be its owner. An item can be in both lists; `seen` lets it in once and keeps the walk from
// going round.
void collect(QObject* object, const QString& name, QList<QObject*>& found, QSet<QObject*>& seen) {
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (object->objectName() == name)
        found.append(object);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            collect(child, name, found, seen);
    }
    const QObjectList children = object->children();
    for (QObject* child : children)
        collect(child, name, found, seen);
}

// The same walk as collect, matched by C++ type instead of name.
template <typename T> void collectOfType(QObject* object, QList<T*>& found, QSet<QObject*>& seen) {
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (auto* match = qobject_cast<T*>(object))
        found.append(match);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            collectOfType(child, found, seen);
    }
    const QObjectList children = object->children();
    for (QObject* child : children)
        collectOfType(child, found, seen);
}

// Being a child of the engine, the inspector ends with the engine it refers to.
class Inspector : public QObject {
public:
    Inspector(QQmlApplicationEngine& engine, const QString& path) : QObject(&engine), m_engine(engine) {
        m_clock.start();
        // Removes a socket file that an earlier run left, which would make listen fail.
        QLocalServer::removeServer(path);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(path)) {
            qWarning("quolva: the inspector cannot listen: %s", qPrintable(m_server.errorString()));
            return;
        }
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
        // Frames are counted from the first one on; the window appears after the store opens.
        connect(&m_engine, &QQmlApplicationEngine::objectCreated, this, [this](QObject* object, const QUrl&) {
            if (auto* window = qobject_cast<QQuickWindow*>(object)) {
                // The signal may come from the render thread; with this object as context the
                // count runs on the inspector's own thread, where the commands read it.
                connect(window, &QQuickWindow::frameSwapped, this, [this] {
                    ++m_frames;
                    m_lastFrameAt = now();
                });
            }
        });
    }

private:
    // One client. `buffer` holds the bytes after the last newline and `lines` the requests not yet
    // begun. `busy` is set while serve runs, its waits included. When the socket is destroyed, its
    // handler frees the struct if serve is idle; otherwise serve does so at its end.
    struct Connection {
        QPointer<QLocalSocket> socket;
        QByteArray buffer;
        std::deque<QByteArray> lines;
        bool busy = false;
    };

    // Milliseconds since the inspector was made, with fractions: 1,500,000 ns give 1.5. The times
    // in the answers come from this clock, so they can be subtracted from each other.
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    QQuickWindow* window() const {
        const QList<QObject*> roots = m_engine.rootObjects();
        for (QObject* root : roots) {
            if (auto* window = qobject_cast<QQuickWindow*>(root))
                return window;
        }
        return nullptr;
    }

    // The named object; among several, the first one that is shown.
    QObject* resolve(const QString& name) const {
        // "@nav" and "@top" are answered by the navigator and need no window, so they come before
        // the test for one.
        if (name == QLatin1String("@nav"))
            return Navigator::instance();
        QQuickWindow* win = window();
        if (name == QLatin1String("@window"))
            return win;
        if (name == QLatin1String("@top"))
            return Navigator::instance()->topPage();
        if (!win)
            return nullptr;
        QList<QObject*> found;
        QSet<QObject*> seen;
        collect(win->contentItem(), name, found, seen);
        for (QObject* object : std::as_const(found)) {
            if (isShown(qobject_cast<QQuickItem*>(object)))
                return object;
        }
        // With none shown, the first in tree order is returned, so a hidden item can still be
        // described.
        return found.isEmpty() ? nullptr : found.first();
    }

    // Follows a dotted path such as "parent.width": each part but the last must yield a QObject,
    // on which the next part is read. A missing part returns nothing, which differs from a
    // property that exists and holds null.
    static std::optional<QVariant> readPath(QObject* object, const QString& path) {
        QVariant value;
        const QStringList parts = path.split(QLatin1Char('.'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!object)
                return std::nullopt;
            const QByteArray name = parts.at(i).toUtf8();
            // property() gives an invalid value for an unknown name too, so the name is looked up
            // first, among the declared properties and those added at run time.
            if (object->metaObject()->indexOfProperty(name.constData()) < 0 &&
                !object->dynamicPropertyNames().contains(name))
                return std::nullopt;
            value = object->property(name.constData());
            // An object can arrive wrapped in a script value and is unwrapped to be reached. A
            // plain value in the middle of the path leaves null, and the next round ends the
            // search.
            if (i + 1 < parts.size()) {
                if (value.metaType() == QMetaType::fromType<QJSValue>())
                    value = value.value<QJSValue>().toVariant();
                object = (value.metaType().flags() & QMetaType::PointerToQObject) ? value.value<QObject*>()
                                                                                  : nullptr;
            }
        }
        return value;
    }

    // An object that is not an item gets only its class name. Position and size are in scene
    // coordinates, after the transforms of its ancestors.
    QJsonObject describe(QObject* object) const {
        QJsonObject answer{{QStringLiteral("found"), object != nullptr}};
        if (!object)
            return answer;
        answer.insert(QStringLiteral("className"), QString::fromLatin1(object->metaObject()->className()));
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            answer.insert(QStringLiteral("shown"), isShown(item));
            answer.insert(QStringLiteral("enabled"), item->isEnabled());
            answer.insert(QStringLiteral("x"), rect.x());
            answer.insert(QStringLiteral("y"), rect.y());
            answer.insert(QStringLiteral("width"), rect.width());
            answer.insert(QStringLiteral("height"), rect.height());
        }
        return answer;
    }

    // lastFrameAt is -1 until a first frame is counted; `at` is the time of the answer on the same
    // clock.
    QJsonObject navigation() const {
        Navigator* nav = Navigator::instance();
        QObject* top = nav->topPage();
        QQuickWindow* win = window();
        return QJsonObject{
            {QStringLiteral("window"), win != nullptr},
            {QStringLiteral("exposed"), win && win->isExposed()},
            {QStringLiteral("frames"), double(m_frames)},
            {QStringLiteral("lastFrameAt"), m_lastFrameAt},
            {QStringLiteral("path"), nav->currentPath()},
            {QStringLiteral("depth"), nav->depth()},
            {QStringLiteral("modals"), nav->modalCount()},
            {QStringLiteral("transitioning"), nav->isTransitioning()},
            {QStringLiteral("top"), top ? top->objectName() : QString()},
            {QStringLiteral("at"), now()},
        };
    }

    // The item's centre in window coordinates, or an error text.
    std::variant<QPoint, QString> target(QObject* object) const {
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item)
            return QStringLiteral("no such item");
        if (!isShown(item))
            return QStringLiteral("the item is not shown");
        QQuickWindow* win = item->window();
        if (!win || !win->isExposed())
            return QStringLiteral("the window is not exposed");
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        // The far edge is excluded: in a window 400 wide, x may be 0 to 399.
        if (!QRect(QPoint(0, 0), win->size()).contains(centre))
            return QStringLiteral("the item's centre lies outside the window");
        return centre;
    }

    // Checks a condition every 5 ms until it holds or the timeout passes. With `prop` the
    // condition is about a property, else about whether the object is shown. The check comes
    // before the look at the clock, so a timeout of 0 still tests once.
    QCoro::Task<QJsonObject> waitFor(const QJsonObject& request) {
        const QString name = request.value(QStringLiteral("name")).toString();
        const QString prop = request.value(QStringLiteral("prop")).toString();
        const bool wantShown = request.value(QStringLiteral("shown")).toBool(true);
        const bool settled = request.value(QStringLiteral("settled")).toBool(false);
        const bool frame = request.value(QStringLiteral("frame")).toBool(false);
        const double timeout = request.value(QStringLiteral("timeout")).toDouble(10000);
        const QJsonValue equals = request.value(QStringLiteral("equals"));
        const QPointer<Inspector> self(this);
        const double start = now();
        QJsonValue last;
        for (;;) {
            // Looked up again in each round, since the object may be created or replaced while
            // this waits.
            QObject* object = resolve(name);
            bool met = false;
            if (!prop.isEmpty()) {
                const std::optional<QVariant> value = object ? readPath(object, prop) : std::nullopt;
                last = value ? toJson(*value) : QJsonValue(QJsonValue::Undefined);
                // Without `equals` it is enough that the property exists. The comparison is of
                // JSON values, so a colour is compared as its "#aarrggbb" text.
                met = value && (equals.isUndefined() || last == equals);
            } else {
                auto* item = qobject_cast<QQuickItem*>(object);
                // A missing object counts as not shown, so `shown: false` is met both by a hidden
                // item and by one that has gone. An object that is not an item counts as shown
                // while it exists.
                const bool shown = item ? isShown(item) : object != nullptr;
                met = shown == wantShown;
            }
            if (met && settled)
                met = !Navigator::instance()->isTransitioning();
            if (met) {
                const double at = now();
                QJsonObject answer{{QStringLiteral("met"), true}, {QStringLiteral("at"), at}};
                if (!prop.isEmpty())
                    answer.insert(QStringLiteral("value"), last);
                if (frame) {
                    // The first frame drawn after the change.
                    const quint64 frames = m_frames;
                    // Waits at most one second: when nothing is redrawn no frame comes, and the
                    // answer is then still met but lacks frameAt.
                    const double limit = now() + 1000;
                    while (self && m_frames == frames && now() < limit)
                        co_await QCoro::sleepFor(1ms);
                    if (!self)
                        co_return {};
                    if (m_frames != frames)
                        answer.insert(QStringLiteral("frameAt"), m_lastFrameAt);
                }
                co_return answer;
            }
            // Running out of time is an answer with `met` false, not a failure, and carries the
            // last value read.
            if (now() - start >= timeout) {
                QJsonObject answer{{QStringLiteral("met"), false}, {QStringLiteral("at"), now()}};
                if (!prop.isEmpty())
                    answer.insert(QStringLiteral("value"), last);
                co_return answer;
            }
            co_await QCoro::sleepFor(5ms);
            if (!self)
                co_return {};
        }
    }

    static QJsonObject failure(const QString& text) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
    }

    // Runs one command. Failures return at once; a command that succeeds falls through to the end,
    // where `ok` is added. The request is taken by value so that the coroutine keeps it across its
    // waits.
    QCoro::Task<QJsonObject> handle(QJsonObject request) {
        const QString cmd = request.value(QStringLiteral("cmd")).toString();
        const QString name = request.value(QStringLiteral("name")).toString();
        QJsonObject answer;
        if (cmd == QLatin1String("state")) {
            answer = navigation();
        } else if (cmd == QLatin1String("find")) {
            answer = describe(resolve(name));
        } else if (cmd == QLatin1String("get")) {
            QObject* object = resolve(name);
            if (!object)
                co_return failure(QStringLiteral("no object named ") + name);
            const std::optional<QVariant> value =
                readPath(object, request.value(QStringLiteral("prop")).toString());
            if (!value)
                co_return failure(QStringLiteral("no such property"));
            answer.insert(QStringLiteral("value"), toJson(*value));
        } else if (cmd == QLatin1String("wait")) {
            answer = co_await waitFor(request);
        } else if (cmd == QLatin1String("click") || cmd == QLatin1String("type")) {
            const QString text = request.value(QStringLiteral("text")).toString();
            // Tested before the click, so a refused text causes no input. Each character is sent
            // as one char: "é" is 0xe9 and is refused.
            for (const QChar c : text) {
                if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                    co_return failure(QStringLiteral("only printable ASCII can be typed"));
            }
            QObject* object = resolve(name);
            const auto point = target(object);
            if (const QString* error = std::get_if<QString>(&point))
                co_return failure(*error + QStringLiteral(": ") + name);
            // target has shown that this is an item in an exposed window, so neither the cast nor
            // window() gives null.
            QQuickWindow* win = qobject_cast<QQuickItem*>(object)->window();
            // Taken before the input, so that a frameAt from a later wait measures the whole
            // reaction.
            answer.insert(QStringLiteral("at"), now());
            QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, std::get<QPoint>(point));
            // The keys go to the window and reach whatever has the focus after the click.
            if (cmd == QLatin1String("type")) {
                for (const QChar c : text)
                    QTest::keyClick(win, char(c.unicode()));
            }
        } else if (cmd == QLatin1String("reveal")) {
            // Scrolls the nearest scrolling ancestor so that the item's centre is in view.
            auto* item = qobject_cast<QQuickItem*>(resolve(name));
            if (!item)
                co_return failure(QStringLiteral("no such item: ") + name);
            QQuickItem* flick = item->parentItem();
            // The type is matched by class name, as its C++ class is not part of Qt's public
            // headers.
            while (flick && !flick->inherits("QQuickFlickable"))
                flick = flick->parentItem();
            if (!flick)
                co_return failure(QStringLiteral("nothing scrolls ") + name);
            auto* content = flick->property("contentItem").value<QQuickItem*>();
            const qreal y = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
            // The maximum keeps the range valid when the content is shorter than the view. With
            // content 2000 high, a view of 600 and the centre at 1900, 1900 - 300 = 1600 is held
            // to 1400.
            const qreal most =
                std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
            flick->setProperty("contentY", std::clamp<qreal>(y - flick->height() / 2, 0, most));
        } else if (cmd == QLatin1String("key")) {
            QQuickWindow* win = window();
            if (!win)
                co_return failure(QStringLiteral("no window"));
            bool known = false;
            // "Return" is looked up as Key_Return; the spelling must match Qt's enum, capitals
            // included.
            const int key = QMetaEnum::fromType<Qt::Key>().keyToValue(
                ("Key_" + request.value(QStringLiteral("key")).toString()).toLatin1().constData(), &known);
            if (!known)
                co_return failure(QStringLiteral("unknown key"));
            QTest::keyClick(win, Qt::Key(key));
        } else if (cmd == QLatin1String("shot")) {
            QQuickWindow* win = window();
            if (!win || !win->isExposed())
                co_return failure(QStringLiteral("the window is not exposed"));
            // With "quiet": first until no frame has been drawn for that long (the
            // animations have ended), for at most three seconds.
            const double quiet = request.value(QStringLiteral("quiet")).toDouble(0);
            const QPointer<QQuickWindow> guard(win);
            // With quiet 200, a last frame at 5000 and a request at 5100, the picture is taken at
            // about 5300 if no further frame comes.
            const double start = now();
            // A change made just before may not have reached a frame yet: the quiet
            // time counts from the request at the earliest.
            while (quiet > 0 && now() - std::max(m_lastFrameAt, start) < quiet && now() - start < 3000) {
                co_await QCoro::sleepFor(10ms);
                if (!guard)
                    co_return failure(QStringLiteral("the window has gone"));
            }
            const QString path = request.value(QStringLiteral("path")).toString();
            // The size is in device pixels, so on a scaled display it differs from the window's.
            // The format is PNG whatever the path ends in.
            const QImage image = win->grabWindow();
            if (image.isNull() || !image.save(path, "PNG"))
                co_return failure(QStringLiteral("the picture could not be written"));
            answer.insert(QStringLiteral("width"), image.width());
            answer.insert(QStringLiteral("height"), image.height());
        } else if (cmd == QLatin1String("set-pref")) {
            const QString key = request.value(QStringLiteral("key")).toString();
            bool written = false;
            if (key.isEmpty())
                co_return failure(QStringLiteral("no key"));
            // The first of text, bool and int that is present decides the type. The write is
            // awaited, so `ok` means that it was reported as done.
            if (request.contains(QStringLiteral("text")))
                written = co_await setEncryptedString(key, request.value(QStringLiteral("text")).toString());
            else if (request.contains(QStringLiteral("bool")))
                written = co_await setBoolPref(key, request.value(QStringLiteral("bool")).toBool());
            else if (request.contains(QStringLiteral("int")))
                written = co_await setIntPref(key, qint64(request.value(QStringLiteral("int")).toDouble()));
            else
                co_return failure(QStringLiteral("no value"));
            if (!written)
                co_return failure(QStringLiteral("the store refused the write"));
        } else if (cmd == QLatin1String("engine")) {
            QList<DashboardState*> states;
            QSet<QObject*> seen;
            if (QQuickWindow* win = window())
                collectOfType(win->contentItem(), states, seen);
            // Stands until an engine is found, when the insert below replaces it; the other fields
            // appear only then.
            answer.insert(QStringLiteral("engine"), false);
            for (DashboardState* state : std::as_const(states)) {
                DashboardEngineKeeper* keeper = state->engineKeeper();
                if (!keeper || !keeper->hasEngine())
                    continue;
                VpnEngine* engine = keeper->engine();
                answer.insert(QStringLiteral("engine"), true);
                answer.insert(QStringLiteral("running"), engine->running());
                answer.insert(QStringLiteral("mode"), connectionTypeName(engine->mode()));
                answer.insert(QStringLiteral("socksPort"), engine->socksPort());
                answer.insert(QStringLiteral("httpPort"), engine->httpPort());
                break;
            }
        } else if (cmd == QLatin1String("close")) {
            QQuickWindow* win = window();
            if (!win)
                co_return failure(QStringLiteral("no window"));
            // Closing from the event loop lets the answer be written first. With the window as
            // context the call is dropped if the window goes before.
            QTimer::singleShot(0, win, [win] { win->close(); });
        } else {
            co_return failure(QStringLiteral("unknown command"));
        }
        answer.insert(QStringLiteral("ok"), true);
        co_return answer;
    }

    void accept(QLocalSocket* socket) {
        auto* connection = new Connection{socket, {}, {}, false};
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] {
            if (!connection->socket)
                return;
            connection->buffer += connection->socket->readAll();
            qsizetype end;
            // Bytes arrive in pieces: "a\nb\nc" adds the lines a and b and leaves c until its
            // newline comes.
            while ((end = connection->buffer.indexOf('\n')) >= 0) {
                connection->lines.push_back(connection->buffer.left(end));
                connection->buffer.remove(0, end + 1);
            }
            // A serve that is running or waiting takes the new lines itself; a second one could
            // answer out of order.
            if (!connection->busy)
                serve(connection);
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket] { socket->deleteLater(); });
        // While serve is busy it still uses the struct, so only the pointer is cleared here and
        // serve deletes it.
        connect(socket, &QObject::destroyed, this, [connection] {
            if (!connection->busy)
                delete connection;
            else
                connection->socket = nullptr;
        });
    }

    // One request at a time per connection, answered in order.
    QCoro::Task<> serve(Connection* connection) {
        connection->busy = true;
        const QPointer<Inspector> self(this);
        while (connection->socket && !connection->lines.empty()) {
            // Copied and removed before the command runs, since the queue can grow while it waits.
            const QByteArray line = connection->lines.front();
            connection->lines.pop_front();
            QJsonParseError error{};
            const QJsonDocument request = QJsonDocument::fromJson(line, &error);
            QJsonObject answer;
            if (!request.isObject())
                answer = failure(QStringLiteral("not a JSON object"));
            else
                answer = co_await handle(request.object());
            if (!self)
                co_return;
            // The client may have hung up during the command; the answer is then dropped.
            if (connection->socket) {
                connection->socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
                connection->socket->flush();
            }
        }
        connection->busy = false;
        // The socket went while this was busy, so its destroyed handler left the deletion to this
        // point.
        if (!connection->socket)
            delete connection;
    }

    QQmlApplicationEngine& m_engine;
    QLocalServer m_server;
    QElapsedTimer m_clock;
    quint64 m_frames = 0;
    double m_lastFrameAt = -1;
};

} // namespace

// Does nothing unless QUOLVA_INSPECTOR gives a socket path. Call it before the engine loads the
// window, since the frame count hangs on the engine's objectCreated signal.
void startTestInspector(QQmlApplicationEngine& engine) {
    const QString path = qEnvironmentVariable("QUOLVA_INSPECTOR");
    if (path.isEmpty())
        return;
    new Inspector(engine, path);
}

} // namespace quolva
