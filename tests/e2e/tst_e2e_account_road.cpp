// The account's roads in a real X window against the demo service: after the
// sign-in with the demo account, the settings screen opens the switch-plan sheet
// and switches to the second subscription; then it opens the devices screen,
// the demo machine's row says "This device", another device is removed, then this
// machine is removed and the app lands on the sign-in screen. Each step leaves a
// PNG of the window in <build>/e2e-account-shots/.

#include "E2eSession.h"

#include <QJsonObject>
#include <QTest>

using namespace quolva::e2e;
using namespace std::chrono_literals;

namespace {

// The sign-in works with an account that the demo service knows, so these two values have to agree
// with its data.
const QString kEmail = QStringLiteral("demo@quolva.test");
const QString kPassword = QStringLiteral("demo1234");
// The demo account's other devices; the demo machine joins the list after them.
const QString kOtherDeviceRow = QStringLiteral("devices-row-12");
// The row names serve as stems: tests append -remove or -this-device to reach the parts of a row,
// as in devices-row-13-this-device.
const QString kDemoMachineRow = QStringLiteral("devices-row-13");

} // namespace

// Qt Test runs the slots in the order of their declaration, and the steps lean on that: they share
// one app and one account, and each starts on the screen where the step before it ended. Moving a
// slot, or running one alone, breaks this chain.
class AccountRoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void signIn();
    void switchPlanFromSettings();
    void devicesFromSettings();
    void removeAnotherDevice();
    void removeThisMachine();
    void cleanupTestCase();

private:
    // Returns a bool instead of using QVERIFY2 itself, because that macro leaves the function with
    // a plain return and so fits void functions alone. The callers wrap the call and report why().
    bool removeDevice(const QString& row, const QString& shotPrefix);

    AppSession m_session;
    // Set by cleanup() at the first failure and read by init(), which then skips the steps that
    // follow, since the app is no longer on the screen they expect.
    bool m_stopped = false;
};

// When this fails, Qt Test runs none of the steps.
void AccountRoadTest::initTestCase() {
    const QString failure = m_session.start(QStringLiteral("e2e-account-shots"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void AccountRoadTest::init() {
    if (m_stopped)
        QSKIP("an earlier step failed");
}

// Runs after each step, while the app still shows the state in which the step failed. A failure in
// signIn leaves failed-signIn.png. The shot's own result is ignored, because the app may be gone
// by then, and the reason of the failure has already been reported.
void AccountRoadTest::cleanup() {
    if (QTest::currentTestFailed()) {
        m_stopped = true;
        m_session.shot(
            QStringLiteral("failed-%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
        m_session.reportLogs();
    }
}

void AccountRoadTest::signIn() {
    AppSession& s = m_session;
    QVERIFY2(s.signInFromFirstStart(kEmail, kPassword), qPrintable(s.why()));
    // Three servers belong to the first subscription. The plan switch in the next step is proven
    // by this number falling to 1, so it has to be established here.
    QVERIFY2(s.waitFor(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.serverCount"), 3, 30000),
             qPrintable(s.why()));
    // A modal page left open would stand over the dashboard when the next step clicks its menu.
    QVERIFY2(s.dismissStartNotices(QStringLiteral("01a-dashboard-start-notice.png")), qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("01-dashboard.png")), qPrintable(s.why()));
}

void AccountRoadTest::switchPlanFromSettings() {
    AppSession& s = m_session;
    QVERIFY2(s.click(QStringLiteral("dashboard-menu")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("settings-screen"), 10000), qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("02-settings.png")), qPrintable(s.why()));
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-switch-plan")), qPrintable(s.why()));
    // The sheet's row gets up to 20 s, longer than a page change, and has to be shown before it
    // can be revealed and clicked.
    QVERIFY2(s.waitForShown(QStringLiteral("switchPlan-row-1-switch"), 20000), qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("02a-switch-plan-sheet.png")), qPrintable(s.why()));
    // The second subscription serves the shadowsocks server alone.
    QVERIFY2(s.revealAndClick(QStringLiteral("switchPlan-row-1-switch")), qPrintable(s.why()));
    // The last argument turns the wait round: the sheet has to disappear, which is the sign that
    // the switch went through.
    QVERIFY2(s.waitForShown(QStringLiteral("switchPlan-sheet"), 20000, false), qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("02b-switched.png")), qPrintable(s.why()));
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-back")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("dashboard-screen"), 10000), qPrintable(s.why()));
    // The switch stores the new subscription; its servers come with the next refresh.
    QVERIFY2(s.click(QStringLiteral("dashboard-refresh")), qPrintable(s.why()));
    // A count still at 3 means that the refresh brought the old subscription's servers.
    QVERIFY2(s.waitFor(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.serverCount"), 1, 15000),
             qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("02c-dashboard-after-switch.png")), qPrintable(s.why()));
}

void AccountRoadTest::devicesFromSettings() {
    AppSession& s = m_session;
    QVERIFY2(s.click(QStringLiteral("dashboard-menu")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("settings-screen"), 10000), qPrintable(s.why()));

    QVERIFY2(s.click(QStringLiteral("settings-devices")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("devices-screen"), 10000), qPrintable(s.why()));
    QVERIFY2(s.waitForShown(QStringLiteral("devices-list"), 20000), qPrintable(s.why()));
    // The list can be shown before its rows are, so the badge gets a wait of its own ahead of the
    // read.
    QVERIFY2(s.waitForShown(kDemoMachineRow + QStringLiteral("-this-device"), 5000), qPrintable(s.why()));
    QJsonValue value;
    QVERIFY2(s.read(kDemoMachineRow + QStringLiteral("-this-device"), QStringLiteral("label"), &value),
             qPrintable(s.why()));
    QCOMPARE(value.toString(), QStringLiteral("This device"));
    // The other rows are not this machine.
    for (const QString& row : {QStringLiteral("devices-row-11"), kOtherDeviceRow}) {
        // The row is awaited first, because a missing badge proves nothing while the row itself is
        // not there.
        QVERIFY2(s.waitForShown(row, 2000), qPrintable(s.why()));
        QVERIFY2(s.waitForShown(row + QStringLiteral("-this-device"), 2000, false), qPrintable(s.why()));
    }
    QVERIFY2(s.shot(QStringLiteral("03-devices.png")), qPrintable(s.why()));
}

// Ends with the click on the confirm button and does not wait for the removal, since its outcome
// differs: another device's row goes away, while this machine's removal leads to the sign-in
// screen. With the prefix 04-remove-other the dialog's picture is 04-remove-other-dialog.png.
bool AccountRoadTest::removeDevice(const QString& row, const QString& shotPrefix) {
    AppSession& s = m_session;
    return s.revealAndClick(row + QStringLiteral("-remove")) &&
           s.waitForShown(QStringLiteral("devices-remove-confirm"), 5000) &&
           s.shot(shotPrefix + QStringLiteral("-dialog.png")) &&
           s.click(QStringLiteral("devices-remove-confirm"));
}

void AccountRoadTest::removeAnotherDevice() {
    AppSession& s = m_session;
    QVERIFY2(removeDevice(kOtherDeviceRow, QStringLiteral("04-remove-other")), qPrintable(s.why()));
    // The row's disappearance marks the end of the removal. The checks after it show that the
    // dialog closed, the two neighbouring rows stayed and the app did not sign out.
    QVERIFY2(s.waitForShown(kOtherDeviceRow, 20000, false), qPrintable(s.why()));
    QVERIFY2(s.waitForShown(QStringLiteral("devices-remove-dialog"), 5000, false), qPrintable(s.why()));
    QVERIFY2(s.waitForShown(kDemoMachineRow, 2000), qPrintable(s.why()));
    QVERIFY2(s.waitForShown(QStringLiteral("devices-row-11"), 2000), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("devices-screen"), 5000), qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("05-other-removed.png")), qPrintable(s.why()));
}

void AccountRoadTest::removeThisMachine() {
    AppSession& s = m_session;
    QVERIFY2(removeDevice(kDemoMachineRow, QStringLiteral("06-remove-this-machine")), qPrintable(s.why()));
    QVERIFY2(s.waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/login"), 20000,
                       true),
             qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("login-screen"), 10000), qPrintable(s.why()));
    QJsonValue depth;
    QVERIFY2(s.read(QStringLiteral("@nav"), QStringLiteral("depth"), &depth), qPrintable(s.why()));
    // A depth of 1 means that the sign-in page stands alone, with no page of the removed session
    // left beneath it to go back to.
    QCOMPARE(depth.toInt(), 1);
    QVERIFY2(s.shot(QStringLiteral("07-signed-out.png")), qPrintable(s.why()));
}

void AccountRoadTest::cleanupTestCase() {
    // The text is fixed because stop() sets no reason in why(); its result speaks for the demo
    // service alone.
    QVERIFY2(m_session.stop(), "the demo service did not stop on SIGTERM");
    qInfo("pictures in %s", qPrintable(m_session.shotsDir()));
}

// A core application is enough, as the window belongs to another process. AppSession::start()
// needs the application object for the folder of the binary.
QTEST_GUILESS_MAIN(AccountRoadTest)
#include "tst_e2e_account_road.moc"
