// The devices screen as real QML against the fake HTTPS backend, which keeps the
// account's device list (a removal really removes): the slot card before and
// after the list, the four list states, a failed refresh over a list, a row's
// texts and copy button, both row layouts, removal of another device and of this
// machine, a sign-in that replaced the token meanwhile, rejected tokens, and the
// screen that cannot be left while a removal runs; a long list, of which only the
// rows near the view exist, scrolled, walked with the keyboard and shortened.

#include "AuthUiFixture.h"
#include "DeviceIdentity.h"
#include "DeviceNames.h"
#include "DeviceRecords.h"
#include "DevicesScreenEntry.h"
#include "DevicesState.h"
#include "Preferences.h"
#include "support/TaskWait.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleHints>
#include <QWheelEvent>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;
using json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(quolva::test::FakeAnswer)

namespace {

FakeAnswer delayed(FakeAnswer answer, int ms) {
    answer.delayMs = ms;
    return answer;
}

const QString kFetchPath = QString::fromLatin1(api::kDeviceFetch);
const QString kForgetPath = QString::fromLatin1(api::kDeviceForget);
const QString kFullHint = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");

json device(qint64 id, qint64 subscriptionId, const QString& name, const QString& hint = QString(),
            const QString& lastIp = QStringLiteral("203.0.113.9"), qint64 lastSeenAt = 0) {
    // Builds a device as the backend lists it. The defaults describe a device that was never seen:
    // last_seen_at 0 shows as "No activity". The texts go in as std::string because the JSON
    // library does not know QString.
    return json{{"id", id},
                {"subscription_id", subscriptionId},
                {"hwid_hint", hint.toStdString()},
                {"device_name", name.toStdString()},
                {"first_ip", "198.51.100.1"},
                {"last_ip", lastIp.toStdString()},
                {"last_seen_at", lastSeenAt},
                {"created_at", 1700000000}};
}

// The ids of the devices the backend still lists.
QList<qint64> listedIds(const FakeBackend& backend) {
    // Asks the backend's own list, so a test can tell a device that is really gone from a row that
    // has merely vanished from the screen.
    QList<qint64> ids;
    for (const json& entry : backend.account().devices)
        ids.append(entry.value("id", qint64(0)));
    return ids;
}

// Every warning (QML's among them: binding loops, failed bindings) while it lives.
class WarningLog {
public:
    WarningLog() {
        // The pointer is set before the handler is installed, since keep() may be called from that
        // moment on and goes through s_log. The destructor undoes the two in the reverse order for
        // the same reason.
        s_log = this;
        m_previous = qInstallMessageHandler(&WarningLog::keep);
    }
    ~WarningLog() {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    QStringList messages;

private:
    // Qt takes a plain function as its handler, so keep() is static and finds its object through
    // s_log; that allows one WarningLog at a time. Debug and info messages are not kept, which
    // leaves out the timing line openLongList() prints. Each message still goes on to the previous
    // handler, so it is reported as before.
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_log->messages.append(text);
        s_log->m_previous(type, context, text);
    }
    static inline WarningLog* s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A device list as long as an account with many machines might have; every
// seventh name takes two lines in a narrow row, so rows differ in height.
QList<json> longList(int count) {
    QList<json> devices;
    // All devices share last_seen_at 0, so nothing but their order in the answer decides where
    // they stand; the tests count on row n being device n. Ids start at 1, which leaves 0 free for
    // focusedRow() to mean no row.
    for (int id = 1; id <= count; ++id) {
        const QString name = id % 7 == 0
                                 ? QStringLiteral("Workstation %1 of the design studio on the third floor "
                                                  "by the window \u2022 Linux (1.0.0)")
                                       .arg(id)
                                 : QStringLiteral("Device %1 \u2022 Linux (1.0.0)").arg(id);
        devices.append(device(id, 1, name, QStringLiteral("a1b2c3d4e5f6%1").arg(id)));
    }
    return devices;
}

// Far above what a few screens of rows take, far below making every row (18 s).
constexpr qint64 kShownWithinMs = 3000;

// Anchored at both ends, so it takes devices-row-12 but not parts of a row such as
// devices-row-12-name. The captured number is the device id.
const QRegularExpression kRowName(QStringLiteral("^devices-row-(\\d+)$"));

} // namespace

// Each test gets its own backend from init(). A typical one puts devices and answers in place,
// calls openScreen() and reads what the user would see through object names: devices-row-7-name is
// the name in the row of device 7. Rows of a long list come and go while the page scrolls, so the
// helpers look items up again on each call and keep no pointers to them.
class TestDevicesScreen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<AuthUi> m_ui;
    QString m_thisMachine;
    qint64 m_now = 0;

    FakeBackend& backend() { return *m_backend; }

    void storeInfo(const json& info) {
        QVERIFY(QCoro::waitFor(saveSubscribeInfo(QString::fromStdString(info.dump()))));
    }

    // Opens the screen over the blank page, as the settings screen does.
    DevicesState* openScreen(int width = 420, int height = 1400) {
        // The old window is destroyed first. make_unique alone would build the new one while the
        // old still exists, as the assignment drops the old object last.
        m_ui.reset();
        m_ui = std::make_unique<AuthUi>(width, height);
        DevicesScreenEntry entry;
        entry.open();
        m_ui->waitStackIdle();
        QQuickItem* screen = m_ui->item(QStringLiteral("devices-screen"));
        // The state belongs to the screen and dies with it, so the returned pointer is good for as
        // long as the screen is on the stack. It is null when the screen did not open or its state
        // has another type.
        return screen ? qobject_cast<DevicesState*>(screen->property("state").value<QObject*>()) : nullptr;
    }

    bool listShown() const { return m_ui->shown(QStringLiteral("devices-list")); }
    QString rowText(qint64 id, const QString& part) const {
        return m_ui->textOf(QStringLiteral("devices-row-%1-%2").arg(id).arg(part));
    }
    QQuickItem* rowItem(qint64 id, const QString& part) const {
        return m_ui->item(QStringLiteral("devices-row-%1-%2").arg(id).arg(part));
    }

    // The long list's view: the page's scroller, the rows that exist and where.
    QQuickItem* page() const {
        // Climbs from the list to the Flickable around it. The check goes by class name, so Qt's
        // private header is not needed; with no Flickable above, the result is null.
        QQuickItem* item = m_ui->item(QStringLiteral("devices-list"));
        while (item && !item->inherits("QQuickFlickable"))
            item = item->parentItem();
        return item;
    }
    QList<QQuickItem*> rowsMade() const {
        // Walks the item tree with a list of its own and does not go into a row once found. The
        // rows come back in the order of the walk and not from top to bottom, which is why
        // viewCovered() sorts them.
        QList<QQuickItem*> rows;
        QList<QQuickItem*> pending{m_ui->item(QStringLiteral("devices-list"))};
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeLast();
            if (kRowName.match(next->objectName()).hasMatch())
                rows.append(next);
            else
                pending.append(next->childItems());
        }
        return rows;
    }
    QRectF boxInPage(QQuickItem* item) const {
        // The box is measured against the visible area, not the content: 0 is the upper edge of
        // the view, and a row that has been scrolled past has a negative top.
        return item->mapRectToItem(page(), QRectF(0, 0, item->width(), item->height()));
    }
    bool inView(QQuickItem* item) const {
        // isShown() comes first because rowInView() may ask for a row that has not been made, and
        // boxInPage() reads the item's size. The half pixel on either side allows for fractional
        // positions.
        if (!isShown(item))
            return false;
        const QRectF box = boxInPage(item);
        return box.top() >= -0.5 && box.bottom() <= page()->height() + 0.5;
    }
    bool rowInView(int id) const { return inView(m_ui->item(QStringLiteral("devices-row-%1").arg(id))); }
    // A row's figures, and every other text of it that a layout places, stand as
    // high as their lines, with no room left from a layout at another width.
    static bool fitsItsTexts(QQuickItem* row) {
        // implicitHeight is what the lines need at the current width, so a text that is taller or
        // lower has kept a height from elsewhere. A part that cannot be found fails the row too.
        for (const char* part : {"-last-seen", "-last-ip"}) {
            QQuickItem* text = findItem(row, row->objectName() + QLatin1String(part));
            if (!text || qAbs(text->height() - text->implicitHeight()) > 0.5)
                return false;
        }
        return textsNotAsHighAsTheirLines(row).isEmpty();
    }
    // The part of the list in view is drawn: the rows that exist cover it, fit
    // their texts, and there are few of them.
    bool viewCovered() const {
        const QRectF list = boxInPage(m_ui->item(QStringLiteral("devices-list")));
        // A list that ends above the lower edge of the view has to be covered only down to its own
        // end.
        const qreal bottom = std::min(list.bottom(), page()->height());
        QList<QRectF> boxes;
        for (QQuickItem* row : rowsMade()) {
            if (!fitsItsTexts(row))
                return false;
            boxes.append(boxInPage(row->parentItem()));
        }
        std::sort(boxes.begin(), boxes.end(),
                  [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
        // Goes down the sorted boxes and remembers how far they reach without a gap. In a view 600
        // high, boxes at 0-200, 200-420 and 500-700 stop the loop at the third, since 500 is
        // beyond 420.5; 420 falls short of 599.5 and the view is not covered.
        qreal reached = std::max(list.top(), qreal(0));
        for (const QRectF& box : boxes) {
            if (box.top() > reached + 0.5)
                break;
            reached = std::max(reached, box.bottom());
        }
        // The limit of 40 boxes matters as much as the cover: making all 2000 rows would fill the
        // view as well, but is what the list must not do.
        return reached >= bottom - 0.5 && boxes.size() < 40;
    }
    int focusedRow() const {
        // The focus sits on a control inside a row, so the search climbs to the row itself. 0
        // means that the focus is in no row.
        for (QQuickItem* item = m_ui->view->window.activeFocusItem(); item; item = item->parentItem()) {
            const QRegularExpressionMatch match = kRowName.match(item->objectName());
            if (match.hasMatch())
                return match.captured(1).toInt();
        }
        return 0;
    }
    void scrollTo(qreal y) {
        QQuickItem* flick = page();
        // The target is held within the content, so scrollTo(1e9) means the end. contentHeight can
        // change as rows are made, and then the end moves too; callers that want a distant row
        // repeat the call until it is in view. The content must be at least as high as the view,
        // as std::clamp needs its bounds in order.
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        flick->setProperty("contentY", std::clamp(y, qreal(0), end));
    }
    qreal pageY() const { return page()->property("contentY").toReal(); }
    // Lets a frame pass, as between a user's key presses: rows made for the
    // last one are laid out.
    void waitForFrame() {
        QQuickWindow* window = &m_ui->view->window;
        // The spy has to exist before update() asks for a frame. Without that request a window at
        // rest would draw nothing and the wait would run out.
        QSignalSpy frame(window, &QQuickWindow::afterRendering);
        window->update();
        QTRY_VERIFY(frame.count() > 0);
    }
    // Brings the list's entry (made or not) to the top of the view.
    void scrollToEntry(int index) {
        // The index counts from 0, so entry 999 is device 1000 in the long list. The entry's top
        // is relative to the view and has to be added to the scroll position: at 500, a top of 120
        // means content position 620.
        QQuickItem* rows = m_ui->item(QStringLiteral("devices-rows"));
        QVariant entry;
        QMetaObject::invokeMethod(rows, "entry", Q_RETURN_ARG(QVariant, entry), Q_ARG(QVariant, index));
        auto* gap = entry.value<QQuickItem*>();
        QVERIFY(gap);
        scrollTo(pageY() + boxInPage(gap).top());
    }

    // Opens the screen on a long list; it must show well before a list made
    // row by row (about 18 s) would.
    void openLongList(int width, int height) {
        // A failed QVERIFY in a helper ends the helper and not the test, so callers ask
        // currentTestFailed() before they go on.
        backend().account().devices = longList(2000);
        QElapsedTimer shown;
        shown.start();
        QVERIFY(openScreen(width, height));
        // The wait is ten times the allowed time, so a slow list still gets shown and the check
        // below can report the time it really took.
        QTRY_VERIFY_WITH_TIMEOUT(listShown() && isShown(m_ui->item(QStringLiteral("devices-row-1"))), 30000);
        qInfo("2000 devices shown after %lld ms", shown.elapsed());
        QVERIFY2(shown.elapsed() < kShownWithinMs, qPrintable(QStringLiteral("%1 ms").arg(shown.elapsed())));
        QTRY_VERIFY(viewCovered());
    }

    // Presses a row's remove button and waits for the question.
    void askToRemove(qint64 id) {
        m_ui->tap(QStringLiteral("devices-row-%1-remove").arg(id));
        m_ui->waitModalShown(QStringLiteral("devices-remove-dialog"));
        QUOLVA_VERIFY_TEXTS_FIT(m_ui->view->root);
    }

    // Waits until a closed dialog has faded out (it takes no input meanwhile).
    void waitModalGone() {
        QTRY_COMPARE(Navigator::instance()->modalCount(), 0);
        // The modal count drops as soon as the dialog is closed, but the fade still runs. The
        // extra 80 ms are a margin, so the next tap is not swallowed.
        QTest::qWait(Navigator::kModalTransitionMs + 80);
    }

private Q_SLOTS:
    void initTestCase() {
        FakeBackend first;
        AuthUi::setUpProgram(first);
        m_thisMachine = *QCoro::waitFor(hardwareIdHeader());
        QCOMPARE(m_thisMachine.size(), 32);
    }

    void init() {
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
        m_backend->useAsDeployment();
        m_backend->account().devices.clear();
        AuthUi::clearSignInEntries();
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), m_backend->account().authData)));
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), true)));
        // The usual plan of these tests: subscription 1 with 3 slots, 2 of them in use according
        // to the stored info. A test that needs another plan stores it again before it opens the
        // screen.
        storeInfo({{"subscription_id", 1}, {"device_limit", 3}, {"alive_ip", 2}});
        m_now = QDateTime::currentSecsSinceEpoch();
        // The clock stands still at m_now, so a device last seen at m_now - 61 * 60 is "1 hr ago"
        // however long the test runs. The value is copied into the lambda.
        DevicesState::setClock([now = m_now] { return now; });
        DevicesState::setHardwareIdResolver({});
        QGuiApplication::clipboard()->clear();
    }

    void cleanup() {
        // The window goes first, so no screen is left to call a backend that is gone. The clock
        // and the resolver are static and outlive a test; a resolver that counts calls refers to a
        // local variable of its test, so it must not stay installed.
        m_ui.reset();
        m_backend.reset();
        DevicesState::setClock({});
        DevicesState::setHardwareIdResolver({});
    }

    void slotCardBeforeTheList() {
        // A stalled request gets no answer, which holds the screen in its loading state for as
        // long as the checks need.
        backend().stall(kFetchPath);
        QVERIFY(openScreen());
        QVERIFY(m_ui->shown(QStringLiteral("devices-loading")));
        // With no list yet, the card counts from the stored info: alive_ip 2 of device_limit 3,
        // and a bar filled to two thirds.
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-slots-count")), QStringLiteral("2 / 3"));
        QCOMPARE(m_ui->item(QStringLiteral("devices-slots-status"))->property("text").toString(),
                 QStringLiteral("Slots available"));
        QQuickItem* bar = m_ui->item(QStringLiteral("devices-slots-bar"));
        QQuickItem* fill = m_ui->item(QStringLiteral("devices-slots-bar-fill"));
        QVERIFY(isShown(bar));
        QVERIFY(qAbs(fill->width() - bar->width() * 2.0 / 3.0) < 0.5);
        QCOMPARE(fill->property("color").value<QColor>(), QColor(0x12a15e));
        QVERIFY(!m_ui->shown(QStringLiteral("devices-registered-badge")));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-refresh-label")), QStringLiteral("Refreshing"));
        m_ui->saveShot(QStringLiteral("devices-loading"));
    }

    void usedSlotsCountTheActiveSubscriptionOnly() {
        // Three devices belong to the active subscription 1 and two to subscription 2. Once the
        // list is there, the card counts the three and no longer the alive_ip of 2, while the
        // badge and the rows take in all five.
        for (qint64 id = 1; id <= 3; ++id)
            backend().account().devices.append(
                device(id, 1, QStringLiteral("Laptop %1 Linux (1.0.0)").arg(id)));
        for (qint64 id = 4; id <= 5; ++id)
            backend().account().devices.append(device(id, 2, QStringLiteral("Phone %1 Android 14").arg(id)));
        QVERIFY(openScreen());
        QTRY_VERIFY(listShown());
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-slots-count")), QStringLiteral("3 / 3"));
        QCOMPARE(m_ui->item(QStringLiteral("devices-slots-status"))->property("text").toString(),
                 QStringLiteral("All slots used"));
        QQuickItem* bar = m_ui->item(QStringLiteral("devices-slots-bar"));
        QQuickItem* fill = m_ui->item(QStringLiteral("devices-slots-bar-fill"));
        QCOMPARE(fill->width(), bar->width());
        QCOMPARE(fill->property("color").value<QColor>(), QColor(0xd41835));
        QCOMPARE(m_ui->item(QStringLiteral("devices-registered-badge"))->property("label").toString(),
                 QStringLiteral("5 devices"));
        for (qint64 id = 1; id <= 5; ++id)
            QVERIFY2(isShown(m_ui->item(QStringLiteral("devices-row-%1").arg(id))),
                     qPrintable(QString::number(id)));
        QCOMPARE(rowText(4, QStringLiteral("name")), QStringLiteral("Phone 4"));
        QCOMPARE(rowText(4, QStringLiteral("platform")), QStringLiteral("Android 14"));
    }

    void unlimitedPlanCountsDevices() {
        // The subscription's own limit is null, so the plan's 0 decides, and 0 means unlimited.
        // There is no total to fill up to, hence a plain count and no bar.
        storeInfo({{"subscription_id", 1}, {"device_limit", nullptr}, {"plan", {{"device_limit", 0}}}});
        backend().account().devices = {device(1, 1, QStringLiteral("A")), device(2, 1, QStringLiteral("B"))};
        QVERIFY(openScreen());
        QTRY_VERIFY(listShown());
        QCOMPARE(m_ui->item(QStringLiteral("devices-slots-status"))->property("text").toString(),
                 QStringLiteral("Unlimited"));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-slots-count")), QStringLiteral("2 devices"));
        QVERIFY(!m_ui->shown(QStringLiteral("devices-slots-bar")));
    }

    void emptyListHasItsOwnPanel() {
        QVERIFY(openScreen());
        QTRY_VERIFY(m_ui->shown(QStringLiteral("devices-empty")));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-empty-title")), QStringLiteral("No devices"));
        QVERIFY(!m_ui->shown(QStringLiteral("devices-empty-button")));
        QCOMPARE(m_ui->item(QStringLiteral("devices-registered-badge"))->property("label").toString(),
                 QStringLiteral("0 devices"));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-slots-count")), QStringLiteral("0 / 3"));
    }

    void firstLoadFailureOffersRetry_data() {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::newRow("server error") << FakeAnswer::error(500, QStringLiteral("boom"));
        // An answer that arrives in the wrong form counts as a failure too. Read as an empty list,
        // it would tell the user that the account has no devices.
        QTest::newRow("data is an object")
            << FakeAnswer::json({{"data", {{"id", 1}, {"subscription_id", 1}}}});
        QTest::newRow("a bare list") << FakeAnswer::json(json::array({device(1, 1, QStringLiteral("A"))}));
    }
    void firstLoadFailureOffersRetry() {
        QFETCH(FakeAnswer, answer);
        backend().account().devices = {device(1, 1, QStringLiteral("A"))};
        backend().setAnswer(kFetchPath, answer);
        QVERIFY(openScreen());
        QTRY_VERIFY(m_ui->shown(QStringLiteral("devices-error")));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-error-title")),
                 QStringLiteral("Could not load devices"));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-error-text")),
                 QStringLiteral("Cannot load device list."));
        m_ui->saveShot(QStringLiteral("devices-error"));

        // The second request is stalled so that the loading panel can be seen; a quick answer
        // might replace it between two checks.
        backend().stall(kFetchPath);
        m_ui->tap(QStringLiteral("devices-error-button"));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("devices-loading")));
        QVERIFY(!m_ui->shown(QStringLiteral("devices-error")));

        // The stalled request never ends; a new screen loads the list.
        backend().clearSwitches();
        QVERIFY(openScreen());
        QTRY_VERIFY(listShown());
    }

    void failedRefreshKeepsTheList() {
        backend().account().devices = {device(1, 1, QStringLiteral("A")), device(2, 1, QStringLiteral("B"))};
        QVERIFY(openScreen());
        QTRY_VERIFY(listShown());
        ToastLog toasts;
        // Set after the first load, so the refresh fails while a list is on the screen. The error
        // then goes into a toast, and the error panel stays for a load that has nothing to show.
        backend().setAnswer(kFetchPath, FakeAnswer::error(502));
        m_ui->tap(QStringLiteral("devices-refresh"));
        QTRY_VERIFY(toasts.contains(ToastType::err, QStringLiteral("Cannot load device list.")));
        QTRY_COMPARE(m_ui->textOf(QStringLiteral("devices-refresh-label")), QStringLiteral("Refresh list"));
        QVERIFY(listShown());
        QVERIFY(!m_ui->shown(QStringLiteral("devices-error")));
        QVERIFY(isShown(m_ui->item(QStringLiteral("devices-row-2"))));
    }

    void longListMakesOnlyTheRowsNearTheView_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("800x600, narrow rows") << 800 << 600;
        QTest::newRow("1920x1080, wide rows") << 1920 << 1080;
    }
    void longListMakesOnlyTheRowsNearTheView() {
        QFETCH(int, width);
        QFETCH(int, height);
        WarningLog warnings;
        openLongList(width, height);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(inView(m_ui->item(QStringLiteral("devices-back"))));

        // The wheel over the list and Page Down scroll the page.
        QQuickWindow* window = &m_ui->view->window;
        // The row's centre is relative to the view; adding where the view lies in the scene gives
        // the point in the window that the wheel event needs.
        const QPointF over = boxInPage(m_ui->item(QStringLiteral("devices-row-1"))).center() +
                             page()->mapToScene(QPointF(0, 0));
        QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, -360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &wheel);
        QTRY_VERIFY(pageY() > 0);
        // The page has to come to rest before its position is noted, or the rest of the wheel's
        // movement would be taken for Page Down.
        QTRY_VERIFY(!page()->property("moving").toBool());
        const qreal wheeled = pageY();
        QTest::keyClick(window, Qt::Key_PageDown);
        QTRY_VERIFY(pageY() > wheeled + height / 2);
        QTRY_VERIFY(viewCovered());

        // To the end, as the scroll bar goes, and back to the top.
        QTRY_VERIFY_WITH_TIMEOUT((scrollTo(1e9), rowInView(2000)), 10000);
        QTRY_VERIFY(viewCovered());
        QVERIFY(!m_ui->item(QStringLiteral("devices-row-1")));
        // Back at the top as quickly as the list opened (not by making every row
        // on the way).
        QElapsedTimer back;
        back.start();
        scrollTo(0);
        QTRY_VERIFY(isShown(m_ui->item(QStringLiteral("devices-row-1"))));
        QVERIFY2(back.elapsed() < kShownWithinMs, qPrintable(QStringLiteral("%1 ms").arg(back.elapsed())));
        QCOMPARE(pageY(), 0);
        QVERIFY(inView(m_ui->item(QStringLiteral("devices-back"))));
        QVERIFY(boxInPage(m_ui->item(QStringLiteral("devices-row-1"))).top() < page()->height());
        QTRY_VERIFY(viewCovered());
        QVERIFY(!m_ui->item(QStringLiteral("devices-row-2000")));

        // Tab walks through the rows, each control brought into view, past the
        // rows that existed when the walk began.
        m_ui->item(QStringLiteral("devices-row-1-remove"))->forceActiveFocus(Qt::TabFocusReason);
        int reached = 1;
        for (int step = 0; step < 80; ++step) {
            waitForFrame();
            QTest::keyClick(window, Qt::Key_Tab);
            const int row = focusedRow();
            // A row can have more than one control, so the number may stay the same from one press
            // to the next but must not go down. Focus that leaves the rows gives 0 and fails at
            // once, as reached is at least 1.
            QVERIFY2(row >= reached,
                     qPrintable(QStringLiteral("step %1: row %2 after %3").arg(step).arg(row).arg(reached)));
            reached = row;
            QTRY_VERIFY(inView(window->activeFocusItem()));
        }
        QVERIFY2(reached > 30, qPrintable(QString::number(reached)));
        QTRY_VERIFY(viewCovered());
        for (int step = 0; step < 6; ++step) {
            waitForFrame();
            QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        }
        QVERIFY(focusedRow() < reached);
        QTRY_VERIFY(inView(window->activeFocusItem()));

        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join(u'\n')));
    }

    // A device removed from the middle of a long list: the next one takes its
    // place in view, and the list stays short of rows.
    void removingFromALongList() {
        WarningLog warnings;
        openLongList(800, 600);
        if (QTest::currentTestFailed())
            return;
        // Entry 999 is device 1000. Rows made on the way can shift the entries, so the jump is
        // repeated until the row is in view.
        QTRY_VERIFY_WITH_TIMEOUT((scrollToEntry(999), rowInView(1000)), 10000);
        const qreal rowTop = boxInPage(m_ui->item(QStringLiteral("devices-row-1000"))).top();
        ToastLog toasts;
        askToRemove(1000);
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Removed Device 1000 (1.0.0).")));
        QTRY_VERIFY(!m_ui->item(QStringLiteral("devices-row-1000")));
        QTRY_VERIFY(rowInView(1001));
        // 1001 is 7 times 143, so the row that moves up has the long name and may be higher than
        // the removed one. Comparing the tops holds whatever the heights are.
        QVERIFY(qAbs(boxInPage(m_ui->item(QStringLiteral("devices-row-1001"))).top() - rowTop) < 1);
        QTRY_VERIFY(viewCovered());
        QCOMPARE(m_ui->item(QStringLiteral("devices-registered-badge"))->property("label").toString(),
                 QStringLiteral("1999 devices"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join(u'\n')));
    }

    void rowTextsAndTheCopyButton() {
        // Device 1 has its fields filled and a padded address, device 2 has empty ones, so each
        // text is seen once with a value and once with what is shown for none.
        backend().account().devices = {
            device(1, 1, QStringLiteral("Ubuntu 24.04 LTS \u2022 Linux (1.4.2)"), kFullHint,
                   QStringLiteral("  192.0.2.44 "), m_now - 61 * 60),
            device(2, 1, QString(), QString(), QString(), 0),
        };
        QVERIFY(openScreen());
        QTRY_VERIFY(listShown());
        QCOMPARE(rowText(1, QStringLiteral("name")), QStringLiteral("Ubuntu 24.04 LTS (1.4.2)"));
        QCOMPARE(rowText(1, QStringLiteral("platform")), QStringLiteral("Linux"));
        QCOMPARE(rowText(1, QStringLiteral("last-seen")), QStringLiteral("1 hr ago"));
        QCOMPARE(rowText(1, QStringLiteral("last-ip")), QStringLiteral("192.0.2.44"));
        QCOMPARE(rowText(1, QStringLiteral("hwid")), QStringLiteral("a1b2c3...8f90"));
        QCOMPARE(rowText(2, QStringLiteral("name")), QStringLiteral("Unknown device"));
        QCOMPARE(rowText(2, QStringLiteral("platform")), QStringLiteral("Unknown platform"));
        QCOMPARE(rowText(2, QStringLiteral("last-seen")), QStringLiteral("No activity"));
        QCOMPARE(rowText(2, QStringLiteral("last-ip")), QStringLiteral("--"));
        QCOMPARE(rowText(2, QStringLiteral("hwid")), QStringLiteral("--"));
        QVERIFY(!rowItem(2, QStringLiteral("copy"))->isEnabled());
        QVERIFY(!isShown(rowItem(1, QStringLiteral("this-device"))));

        ToastLog toasts;
        // A press on the disabled button must leave both the clipboard and the toasts alone. The
        // 50 ms give a wrong reaction time to appear.
        click(rowItem(2, QStringLiteral("copy")));
        QTest::qWait(50);
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        QVERIFY(toasts.entries.isEmpty());

        click(rowItem(1, QStringLiteral("copy")));
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Hardware ID copied.")));
        QCOMPARE(QGuiApplication::clipboard()->text(), kFullHint);
    }

    void rowLayoutTurnsWideAt880_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("879") << 879 << false;
        QTest::newRow("880") << 880 << true;
    }
    void rowLayoutTurnsWideAt880() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        // The window is 40 px wider than the row, so even for the row of 879 it is past 880: the
        // layout has to follow the row's own width.
        QuickView view(width + 40, 400);
        QQuickItem* row = view.load(QStringLiteral(R"(
            import QtQuick
            import Quolva.Account
            DeviceRow {
                width: %1
                row: ({ id: 7, name: "Desk", platformLabel: "Linux", lastSeenText: "Just now",
                        lastIp: "--", shortHwid: "--", hasHwid: false, isCurrent: true, platform: 4 })
            })")
                                        .arg(width)
                                        .toUtf8());
        QVERIFY(row);
        QCOMPARE(row->width(), qreal(width));
        QCOMPARE(view.item(QStringLiteral("devices-row-7-wide")) != nullptr, wide);
        // One layout exists at a time; the other is not merely hidden but has no item at all.
        QCOMPARE(view.item(QStringLiteral("devices-row-7-narrow")) != nullptr, !wide);
        const auto label = [&](const QString& part) {
            QQuickItem* item = view.item(QStringLiteral("devices-row-7-%1-label").arg(part));
            return item ? item->property("text").toString() : QString();
        };
        QCOMPARE(label(QStringLiteral("last-seen")),
                 wide ? QStringLiteral("Active") : QStringLiteral("RECENT ACTIVITY"));
        QCOMPARE(label(QStringLiteral("last-ip")),
                 wide ? QStringLiteral("Last IP") : QStringLiteral("LAST IP"));
        QVERIFY(isShown(view.item(QStringLiteral("devices-row-7-this-device"))));
    }

    // A small window gets narrow rows; a large one keeps the column at 1120 px,
    // centred, with wide rows.
    void windowSizes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("columnWidth");
        QTest::addColumn<bool>("wideRows");
        // In the small window 48 px of margin leave 752, which is below 880 and gives narrow rows.
        // In the large one 1120 is above 880, so the rows are wide.
        QTest::newRow("800x600") << 800 << 600 << qreal(800 - 48) << false;
        QTest::newRow("1920x1080") << 1920 << 1080 << qreal(1120) << true;
    }
    void windowSizes() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qreal, columnWidth);
        QFETCH(bool, wideRows);
        backend().account().devices = {
            device(1, 1, QStringLiteral("Desk \u2022 Linux (1.0.0)"), m_thisMachine.left(12),
                   QStringLiteral("127.0.0.1"), m_now - 30),
            device(2, 1, QStringLiteral("Work Laptop \u2022 Windows (1.0.0)"), kFullHint,
                   QStringLiteral("198.51.100.20"), m_now - 2 * 86400),
            device(3, 2, QStringLiteral("Pixel 8 \u2022 Android 14"), QString(), QString(),
                   m_now - 9 * 86400),
        };
        QVERIFY(openScreen(width, height));
        QTRY_VERIFY(listShown());
        QTRY_VERIFY(isShown(rowItem(1, QStringLiteral("this-device"))));
        QQuickItem* list = m_ui->item(QStringLiteral("devices-list"));
        QCOMPARE(list->width(), columnWidth);
        const QPointF left = list->mapToScene(QPointF(0, 0));
        // Centred means the same space on both sides: (800 - 752) / 2 = 24 and (1920 - 1120) / 2 =
        // 400.
        QCOMPARE(left.x(), (width - columnWidth) / 2);
        QCOMPARE(rowItem(2, QStringLiteral("wide")) != nullptr, wideRows);
        m_ui->saveShot(QStringLiteral("devices-window-%1x%2").arg(width).arg(height));
    }

    void removingAnotherDevice() {
        backend().account().devices = {
            device(1, 1, QStringLiteral("Work Laptop \u2022 Windows (1.0.0)"), QStringLiteral("ffffff000000"),
                   QStringLiteral("198.51.100.7"), m_now - 100),
            device(2, 1, QStringLiteral("Desk \u2022 Linux (1.0.0)"), m_thisMachine.left(12),
                   QStringLiteral("198.51.100.8"), m_now - 200),
        };
        QVERIFY(openScreen());
        QTRY_VERIFY(listShown());
        // The hardware id is found out apart from the list, so the mark on row 2 may come later.
        // Once it is there, a row 1 without a mark means something.
        QTRY_VERIFY(isShown(rowItem(2, QStringLiteral("this-device"))));
        QVERIFY(!isShown(rowItem(1, QStringLiteral("this-device"))));
        const int fetches = backend().requestsTo(kFetchPath).size();

        // Cancel, a tap beside the dialog, Escape: nothing is removed.
        askToRemove(1);
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-remove-title")), QStringLiteral("Remove device?"));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-remove-name")), QStringLiteral("Work Laptop (1.0.0)"));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-remove-text")),
                 QStringLiteral("This device will need to log in again to use Quolva."));
        m_ui->saveShot(QStringLiteral("devices-dialog-other"));
        m_ui->tap(QStringLiteral("devices-remove-cancel"));
        waitModalGone();
        askToRemove(1);
        // Not the second half of the double click that opened the dialog.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseClick(&m_ui->view->window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        waitModalGone();
        askToRemove(1);
        QTest::keyClick(&m_ui->view->window, Qt::Key_Escape);
        waitModalGone();
        // Depth 2 is the blank page and the devices screen: Escape has closed the dialog and not
        // the screen as well.
        QCOMPARE(Navigator::instance()->depth(), 2);
        QVERIFY(backend().requestsTo(kForgetPath).isEmpty());

        ToastLog toasts;
        askToRemove(1);
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Removed Work Laptop (1.0.0).")));
        QTRY_VERIFY(!m_ui->item(QStringLiteral("devices-row-1")));
        QCOMPARE(listedIds(backend()), QList<qint64>{2});
        const RecordedRequest forget = backend().requestsTo(kForgetPath).last();
        QCOMPARE(forget.formValue(QStringLiteral("device_id")), QStringLiteral("1"));
        QCOMPARE(forget.formValue(QStringLiteral("subscription_id")), QStringLiteral("1"));
        QCOMPARE(QString::fromUtf8(forget.header("authorization")), backend().account().authData);
        QCOMPARE(backend().requestsTo(kFetchPath).size(), fetches); // no new fetch
        QCOMPARE(m_ui->item(QStringLiteral("devices-registered-badge"))->property("label").toString(),
                 QStringLiteral("1 devices"));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-slots-count")), QStringLiteral("1 / 3"));
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), backend().account().authData);
    }

    void removingThisMachineSignsOut() {
        // The hint is the first 6 and last 6 characters of this machine's id, one of the short
        // forms that count as a match.
        backend().account().devices = {
            device(2, 1, QStringLiteral("Desk \u2022 Linux (1.0.0)"),
                   m_thisMachine.left(6) + m_thisMachine.right(6)),
            device(3, 1, QStringLiteral("Phone \u2022 Android 14")),
        };
        QVERIFY(openScreen());
        QTRY_VERIFY(isShown(rowItem(2, QStringLiteral("this-device"))));
        askToRemove(2);
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-remove-text")),
                 QStringLiteral("This is your current device. You will be logged out after removal."));
        m_ui->saveShot(QStringLiteral("devices-dialog-current"));
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
        m_ui->waitStackIdle();
        QCOMPARE(Navigator::instance()->depth(), 1);
        QVERIFY(!readEncryptedString(QString::fromLatin1(prefs::kAuthData)));
        QVERIFY(!readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), true));
        QCOMPARE(listedIds(backend()), QList<qint64>{3});
        // The sign-in's remembered e-mail is kept for the next login.
        QVERIFY(m_ui->item(QStringLiteral("login-screen")));
    }

    // The demo's road until the settings screen opens this one: the backend lists
    // the machines that call it, so this machine shows up by itself; another device
    // goes, then this machine, and the app is back at the sign-in.
    void demoMachineFindsItselfAndLeaves() {
        backend().account().registerCallingDevices = true;
        backend().account().devices = {device(40, 1, QStringLiteral("Old Phone \u2022 Android 13"),
                                              QStringLiteral("0a0b0c0d0e0f"), QStringLiteral("192.0.2.1"),
                                              m_now - 86400)};
        QVERIFY(openScreen(1000, 1000));
        QTRY_VERIFY(listShown());
        // The fetch itself put this machine on the list, next to the old phone. Its id 41 follows
        // the phone's 40.
        QCOMPARE(backend().account().devices.size(), 2);
        const qint64 self = backend().account().devices.last().value("id", qint64(0));
        QCOMPARE(self, 41);
        QTRY_VERIFY(isShown(rowItem(self, QStringLiteral("this-device"))));
        // The expected name is worked out from the label this program sends in its header, so the
        // test does not depend on the system it runs on.
        QCOMPARE(rowText(self, QStringLiteral("name")),
                 deviceDisplayName(UserDevice{0, 0, {}, *QCoro::waitFor(deviceLabelHeader()), {}, 0}));
        // The backend may have noted the call a moment after m_now was taken. A time slightly
        // ahead reads as "Just now" too, so the text does not hang on the second.
        QCOMPARE(rowText(self, QStringLiteral("last-seen")), QStringLiteral("Just now"));
        QCOMPARE(rowText(self, QStringLiteral("last-ip")), QStringLiteral("127.0.0.1"));
        m_ui->saveShot(QStringLiteral("devices-demo-machine"));

        askToRemove(40);
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_VERIFY(!m_ui->item(QStringLiteral("devices-row-40")));
        waitModalGone();
        askToRemove(self);
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
        QVERIFY(backend().account().devices.isEmpty());
        QVERIFY(!readEncryptedString(QString::fromLatin1(prefs::kAuthData)));
    }

    void removingThisMachineAfterAnotherSignInKeepsIt() {
        backend().account().devices = {device(2, 1, QStringLiteral("Desk Linux"), m_thisMachine)};
        const QString newToken = QStringLiteral("token-of-a-newer-sign-in");
        // The other sign-in lands while the removal request is on its way.
        backend().route("POST", kForgetPath, [&](const RecordedRequest&) {
            // By the time the answer arrives, the stored token is no longer the one the request
            // was sent with. The removal still counts, but the sign-out must not happen, as it
            // would end the newer sign-in.
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), newToken);
            backend().account().devices.clear();
            return FakeAnswer::json({{"data", true}});
        });
        QVERIFY(openScreen());
        QTRY_VERIFY(isShown(rowItem(2, QStringLiteral("this-device"))));
        ToastLog toasts;
        askToRemove(2);
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Removed Desk.")));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("devices-empty")));
        QTest::qWait(300);
        QCOMPARE(Navigator::instance()->depth(), 2);
        QVERIFY(m_ui->item(QStringLiteral("devices-screen")));
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), newToken);
        QVERIFY(readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb)));
    }

    void rejectedTokenSignsOutOnce() {
        backend().account().devices = {device(1, 1, QStringLiteral("A")), device(2, 1, QStringLiteral("B"))};
        DevicesState* state = openScreen();
        QVERIFY(state);
        QTRY_VERIFY(listShown());
        ToastLog toasts;
        backend().setAnswer(kFetchPath,
                            delayed(FakeAnswer::error(401, QStringLiteral("Unauthenticated")), 100));
        backend().setAnswer(kForgetPath, delayed(FakeAnswer::error(403, QStringLiteral("Forbidden")), 100));
        // Both calls go straight to the state, so the two requests are under way together and both
        // get rejected. The dialog would hold the second back until it was answered.
        state->refresh();
        state->removeDevice(state->devices()->at(0), false);
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
        m_ui->waitStackIdle();
        const QPointer<QObject> login = Navigator::instance()->topPage();
        QTest::qWait(600);
        // The same page object is still on top, so the second rejection has not opened another
        // login page. The 600 ms are well past both delays of 100 ms.
        QCOMPARE(Navigator::instance()->topPage(), login.data());
        QCOMPARE(toasts.entries,
                 (QList<std::pair<ToastType, QString>>{
                     {ToastType::err, QStringLiteral("Session expired. Please log in again.")}}));
        QVERIFY(!readEncryptedString(QString::fromLatin1(prefs::kAuthData)));
        QCOMPARE(backend().requestsTo(kFetchPath).size(), 2);
        QCOMPARE(backend().requestsTo(kForgetPath).size(), 1);
    }

    // The answer comes after the screen has gone: the sign-out still happens, once.
    void rejectedTokenAfterTheScreenWasLeftSignsOut() {
        backend().setAnswer(kFetchPath,
                            delayed(FakeAnswer::error(401, QStringLiteral("Unauthenticated")), 600));
        QPointer<DevicesState> state = openScreen();
        QVERIFY(state);
        ToastLog toasts;
        QVERIFY(Navigator::instance()->pop());
        // The QPointer turns null when the state is destroyed, so the rejection that arrives
        // afterwards has to be handled without it.
        QTRY_VERIFY(!state);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentPath(), QStringLiteral("/login"), 5000);
        QTest::qWait(200);
        QCOMPARE(toasts.entries,
                 (QList<std::pair<ToastType, QString>>{
                     {ToastType::err, QStringLiteral("Session expired. Please log in again.")}}));
        QVERIFY(!readEncryptedString(QString::fromLatin1(prefs::kAuthData)));
    }

    void rejectedTokenAfterAnotherSignInChangesNothing() {
        backend().account().devices = {device(1, 1, QStringLiteral("A"))};
        DevicesState* state = openScreen();
        QTRY_VERIFY(listShown());
        ToastLog toasts;
        backend().route("GET", kFetchPath, [&](const RecordedRequest&) {
            // The token changes before the 401 goes out, so the rejection concerns a token that is
            // no longer stored. The list, the screen and the newer token all have to stay.
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), QStringLiteral("newer"));
            return FakeAnswer::error(401);
        });
        state->refresh();
        QTRY_VERIFY(!state->loading());
        QTest::qWait(100);
        QVERIFY(toasts.entries.isEmpty());
        QCOMPARE(Navigator::instance()->depth(), 2);
        QVERIFY(!state->expiryHandling());
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), QStringLiteral("newer"));
        QVERIFY(listShown());
    }

    void noSecondRemovalAndNoLeavingWhileOneRuns() {
        backend().account().devices = {device(1, 1, QStringLiteral("A Windows")),
                                       device(2, 1, QStringLiteral("B"))};
        backend().setAnswer(kForgetPath, delayed(FakeAnswer::json({{"data", true}}), 1500));
        DevicesState* state = openScreen();
        QTRY_VERIFY(listShown());
        askToRemove(1);
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_COMPARE(rowText(1, QStringLiteral("remove-label")), QStringLiteral("Removing"));
        QVERIFY(!rowItem(1, QStringLiteral("remove"))->isEnabled());
        QVERIFY(!state->canLeave());
        m_ui->saveShot(QStringLiteral("devices-removing"));

        // Asks again for the same device, past the disabled button; no dialog may open for it.
        state->requestRemove(1);
        QTest::qWait(100);
        QCOMPARE(Navigator::instance()->modalCount(), 0);
        QVERIFY(!Navigator::instance()->pop());
        QVERIFY(!m_ui->item(QStringLiteral("devices-back"))->isEnabled());
        // Another row can be removed meanwhile.
        QVERIFY(rowItem(2, QStringLiteral("remove"))->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!m_ui->item(QStringLiteral("devices-row-1")), 5000);
        QCOMPARE(backend().requestsTo(kForgetPath).size(), 1);
        QVERIFY(state->canLeave());
        m_ui->tap(QStringLiteral("devices-back"));
        QTRY_COMPARE(Navigator::instance()->depth(), 1);
    }

    void unconfirmedOrFailedRemovalKeepsTheRow_data() {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("toast");
        // An answer of 1 arrives without an error but is not the boolean true, so the device
        // counts as not removed and the toast says so. A failed request gets the other text.
        QTest::newRow("data 1") << FakeAnswer::json({{"data", 1}})
                                << QStringLiteral("Server has not removed the device. Please try again.");
        QTest::newRow("server error")
            << FakeAnswer::error(500) << QStringLiteral("Cannot remove device. Please try again.");
    }
    void unconfirmedOrFailedRemovalKeepsTheRow() {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, toast);
        backend().account().devices = {device(1, 1, QStringLiteral("A"))};
        backend().setAnswer(kForgetPath, answer);
        QVERIFY(openScreen());
        QTRY_VERIFY(listShown());
        ToastLog toasts;
        askToRemove(1);
        m_ui->tap(QStringLiteral("devices-remove-confirm"));
        QTRY_VERIFY(toasts.contains(ToastType::err, toast));
        QTRY_COMPARE(rowText(1, QStringLiteral("remove-label")), QStringLiteral("Remove device"));
        QVERIFY(rowItem(1, QStringLiteral("remove"))->isEnabled());
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), backend().account().authData);
    }

    void unknownHardwareIdIsRetriedOnTheNextPress() {
        int calls = 0;
        DevicesState::setHardwareIdResolver([&calls]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            // The first two calls find no id and the third one does. The first is made when the
            // screen opens, the second and third by presses on the remove button.
            co_return calls <= 2 ? std::nullopt : std::optional<QString>(QStringLiteral("feedfacecafe"));
        });
        backend().account().devices = {device(1, 1, QStringLiteral("A"), QStringLiteral("feedfacecafe"))};
        DevicesState* state = openScreen();
        QTRY_VERIFY(listShown());
        // hwidResolved() tells that the attempt is over, not that it found an id: here it found
        // none and the row is not marked.
        QTRY_VERIFY(state->hwidResolved());
        QCOMPARE(calls, 1);
        QVERIFY(!isShown(rowItem(1, QStringLiteral("this-device"))));

        ToastLog toasts;
        // Tapped directly, since askToRemove() would wait for a dialog that must not open. Without
        // knowing this machine, the screen cannot say whether the removal would sign the user out.
        m_ui->tap(QStringLiteral("devices-row-1-remove"));
        QTRY_VERIFY(toasts.contains(ToastType::err,
                                    QStringLiteral("Cannot identify current device. Please try again.")));
        QCOMPARE(calls, 2);
        QCOMPARE(Navigator::instance()->modalCount(), 0);

        askToRemove(1);
        QCOMPARE(calls, 3);
        // The id found by the press is used for the rows at once, so the mark appears together
        // with the right warning.
        QVERIFY(isShown(rowItem(1, QStringLiteral("this-device"))));
        QCOMPARE(m_ui->textOf(QStringLiteral("devices-remove-text")),
                 QStringLiteral("This is your current device. You will be logged out after removal."));
    }

    void callersShareOneResolution() {
        int calls = 0;
        DevicesState::setHardwareIdResolver([&calls]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            // The pause keeps the resolution begun by start() open when ensureCurrentHwid() asks,
            // so the second caller meets one that is running and has to join it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            co_return QStringLiteral("0123456789abcdef");
        });
        DevicesState state;
        state.start();
        const bool first = waitForTask(state.ensureCurrentHwid(), 3000);
        QVERIFY(first);
        QCOMPARE(calls, 1);
        QCOMPARE(state.currentHwid(), QStringLiteral("0123456789abcdef"));
        // Now the id is known, so the answer comes from the state and the resolver is not called
        // again.
        QVERIFY(waitForTask(state.ensureCurrentHwid(), 1000));
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestDevicesScreen)
#include "tst_devices_screen.moc"
