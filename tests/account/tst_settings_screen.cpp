// The account and settings screen as real QML against the fake HTTPS backend: the
// card from the stored subscription, the reload (one request for two presses,
// its toasts, an expired session), the cycle field, the connection selector, the
// sudo row, the DNS dialog and the next document's DNS, theme and language for
// the whole app, logout, and every change on a disk that refuses to write.

#include "AccountSettingsState.h"
#include "AppSettingsModel.h"
#include "AuthUiFixture.h"
#include "ConnectionConfig.h"
#include "DeviceIdentity.h"
#include "NodeConfigDocument.h"
#include "PlanSheetFixture.h"
#include "Preferences.h"
#include "SettingsProvider.h"
#include "TunnelSudoState.h"
#include "support/ReadOnlyFolder.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStyleHints>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;
using Json = nlohmann::ordered_json;

namespace {

const QString kSettingsScreen = QStringLiteral("qrc:/Quolva/Account/AccountSettingsScreen.qml");

// The preference names are plain char constants, while the store's calls take a QString.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

// Each test starts from a signed-in account on a fresh backend, set up by init(), and opens the
// screen itself with openScreen(). A test that needs other stored values writes them before
// opening. The preference store and the settings model outlive the tests, so cleanup() has to undo
// what a test changed there.
class TestSettingsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    // Declared after the backend, so it is also destroyed before it.
    std::unique_ptr<AuthUi> m_ui;
    // Stands in for the held sudo password: the callbacks set in initTestCase() read and clear it,
    // and a test sets it directly.
    bool m_sudoHeld = false;

    PreferenceStore* store() const { return PreferenceStore::instance(); }

    // Stores what a finished sign-in leaves behind: the backend's own session data, the email and
    // password, the login flag and the subscription info. A QVERIFY that fails here leaves only
    // this helper, not its caller, though the test is still marked as failed.
    void signIn() {
        QVERIFY(QCoro::waitFor(
            store()->setEncryptedString(key(prefs::kAuthData), m_backend->account().authData)));
        QVERIFY(QCoro::waitFor(
            store()->setEncryptedString(key(prefs::kEmail), QStringLiteral("john.smith@x.io"))));
        QVERIFY(
            QCoro::waitFor(store()->setEncryptedString(key(prefs::kPassword), QStringLiteral("pw123456"))));
        QVERIFY(QCoro::waitFor(saveIsLoginWeb(true)));
        // Taken from the real clock, as the screen counts from it. A few seconds pass before the
        // card is drawn, but a started day counts as whole, so the card still reads 12 days.
        const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 12 * 86400;
        const Json info = {{"plan", {{"name", "Gold"}}},
                           {"expired_at", expiry},
                           {"u", 0},
                           {"d", 0},
                           {"transfer_enable", 1073741824}};
        QVERIFY(QCoro::waitFor(saveSubscribeInfo(QString::fromStdString(info.dump()))));
    }

    // Opens the screen in a new window and returns its state object, or null if the screen did not
    // come up, so callers wrap the call in QVERIFY. The state belongs to the screen and is gone at
    // the next openScreen() or at cleanup(). The default height is large so that rows far down the
    // page can be tapped without scrolling.
    AccountSettingsState* openScreen(int width = 460, int height = 2600) {
        // Without this the old window would still exist while make_unique builds the new one,
        // since the assignment releases it only afterwards.
        m_ui.reset();
        m_ui = std::make_unique<AuthUi>(width, height);
        Navigator* nav = Navigator::instance();
        nav->registerRoute(QStringLiteral("/settings"), QUrl(kSettingsScreen));
        nav->go(QStringLiteral("/settings"));
        m_ui->waitStackIdle();
        QQuickItem* screen = m_ui->item(QStringLiteral("settings-screen"));
        return screen ? qobject_cast<AccountSettingsState*>(screen->property("state").value<QObject*>())
                      : nullptr;
    }

    QString text(const QString& name) const { return m_ui->textOf(name); }
    // The modal count changes before the transition has ended, so the extra wait lets the dialog
    // settle before a test taps in it or reads the screen behind it.
    void waitDialog(bool open) {
        QTRY_COMPARE(Navigator::instance()->modalCount(), open ? 1 : 0);
        QTest::qWait(Navigator::kModalTransitionMs + 80);
    }
    // Replaces the field's text through real key events, so the field's own filtering runs as it
    // does for a user. An empty argument just clears the field. The cast to char limits the input
    // to plain ASCII.
    void typeCycle(const QString& typed) {
        QQuickItem* input = m_ui->item(QStringLiteral("settings-cycle-input"));
        QVERIFY(input);
        click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        QMetaObject::invokeMethod(input, "selectAll");
        QTest::keyClick(&m_ui->view->window, Qt::Key_Backspace);
        for (const QChar c : typed)
            QTest::keyClick(&m_ui->view->window, char(c.unicode()));
    }

private Q_SLOTS:
    // The program-wide set-up runs once, on a backend that lives only until the end of this
    // method; init() gives the tests their own. The sudo callbacks capture this object, so they
    // stay valid for the whole run.
    void initTestCase() {
        FakeBackend first;
        AuthUi::setUpProgram(first);
        readSettingsModel()->setAppLocale(QStringLiteral("en"));
        readSettingsModel()->setThemeModeByName(QStringLiteral("light"));
        setTunnelSudoState(
            {[] { return true; }, [this] { return m_sudoHeld; }, [this] { m_sudoHeld = false; }});
    }

    // The order matters: signIn() takes the session data from the backend, so that must exist
    // first, and the old entries are cleared before the new ones are written.
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
        m_backend->useAsDeployment();
        AuthUi::clearSignInEntries();
        signIn();
    }

    // Runs after failed tests as well. The window goes first, so that no screen is left to talk to
    // a backend that is already gone. Then the language, the theme and the entries that tests
    // write are put back, or the next test would start with a stored DNS preset or a Chinese
    // title.
    void cleanup() {
        m_ui.reset();
        m_backend.reset();
        readSettingsModel()->setAppLocale(QStringLiteral("en"));
        readSettingsModel()->setThemeModeByName(QStringLiteral("light"));
        QVERIFY(QCoro::waitFor(store()->remove(key(prefs::kConnectionType))));
        QVERIFY(QCoro::waitFor(store()->remove(key(prefs::kActiveSubId))));
        QVERIFY(QCoro::waitFor(store()->remove(key(prefs::kDnsCustom))));
    }

    void cardShowsTheStoredAccount() {
        QVERIFY(openScreen());
        QCOMPARE(text(QStringLiteral("settings-title")), QStringLiteral("Account"));
        QCOMPARE(text(QStringLiteral("settings-email")), QStringLiteral("john.smith@x.io"));
        QCOMPARE(text(QStringLiteral("settings-initials")), QStringLiteral("JS"));
        QVERIFY(m_ui->shown(QStringLiteral("settings-premium")));
        QCOMPARE(text(QStringLiteral("settings-plan-name")), QStringLiteral("Gold"));
        QCOMPARE(text(QStringLiteral("settings-days")), QStringLiteral("days left 12"));
        QVERIFY(!m_ui->item(QStringLiteral("settings-days-bar"))->property("indeterminate").toBool());
        // 12 days of 30 fill the bar to 0.4.
        QCOMPARE(m_ui->item(QStringLiteral("settings-days-bar"))->property("value").toDouble(), 12.0 / 30);
        // The time of the last update appears only after a reload in this screen, not for info
        // that was merely stored.
        QVERIFY(!m_ui->shown(QStringLiteral("settings-updated")));
        QCOMPARE(text(QStringLiteral("settings-app-version")), QStringLiteral("Quolva v") + readAppVersion());
        QCOMPARE(text(QStringLiteral("settings-device-label")),
                 QStringLiteral("X-Device: ") + composeDeviceLabel());
        QCOMPARE(text(QStringLiteral("settings-core-version")), QStringLiteral("Xray: unknown"));
        QCOMPARE(text(QStringLiteral("settings-routing-subtitle")),
                 QStringLiteral("Custom direct / proxy / block rules"));
        QCOMPARE(text(QStringLiteral("settings-plan-title")), QStringLiteral("Renew Plan"));
    }

    void reloadSendsOneRequestAndToasts() {
        ToastLog toasts;
        QVERIFY(openScreen());
        // Drops what opening the screen may have sent, so that the count below covers the two taps
        // alone.
        m_backend->clearRequests();
        m_ui->tap(QStringLiteral("settings-reload"));
        // Comes while the first request is still running and must not send another. The count is
        // taken after the success toast, when the first one has been answered.
        m_ui->tap(QStringLiteral("settings-reload"));
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Account info updated")));
        QCOMPARE(m_backend->requestsTo(QString::fromLatin1(api::kGetSubscribe)).size(), 1);
        QTRY_VERIFY(m_ui->shown(QStringLiteral("settings-updated")));
        QVERIFY(text(QStringLiteral("settings-updated")).startsWith(QStringLiteral("Updated ")));
        // The button has no action while a reload runs. Without this wait the tap below could fall
        // into that time and the failing request would never be sent.
        QTRY_VERIFY(m_ui->item(QStringLiteral("settings-reload"))->property("action").isValid());

        m_backend->failWith(QString::fromLatin1(api::kGetSubscribe), 500);
        m_ui->tap(QStringLiteral("settings-reload"));
        QTRY_VERIFY(toasts.contains(ToastType::err, QStringLiteral("Cannot load info. Please try again.")));
    }

    void expiredSessionGoesToLogin() {
        ToastLog toasts;
        QVERIFY(openScreen());
        // A 403 is treated as the end of the session, unlike the 500 in the reload test, which
        // only shows a toast and stays on the screen.
        m_backend->failWith(QString::fromLatin1(api::kGetSubscribe), 403);
        m_ui->tap(QStringLiteral("settings-reload"));
        QTRY_VERIFY(
            toasts.contains(ToastType::err, QStringLiteral("Session expired, please log in again!!")));
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
        // The fallback is true, so a missing entry would not pass: the flag must really have been
        // stored as false.
        QTRY_VERIFY(!readBoolPref(key(prefs::kIsLoginWeb), true));
    }

    // Follows the field from typing to the model. The test ends with the switch on and 660 minutes
    // in the model, which matters because cleanup() does not reset these two.
    void cycleField() {
        QVERIFY(openScreen());
        QVERIFY(m_ui->shown(QStringLiteral("settings-cycle")));
        typeCycle(QStringLiteral("12a3"));
        QQuickItem* input = m_ui->item(QStringLiteral("settings-cycle-input"));
        QTRY_COMPARE(input->property("text").toString(), QStringLiteral("123"));
        // Dropping the letter rewrites the text; the cursor must still end up behind the last
        // digit, or further typing would land in the wrong place.
        QCOMPARE(input->property("cursorPosition").toInt(), 3);
        QTRY_COMPARE(readSettingsModel()->autoUpdateMinutes(), 123);

        // Clearing the field puts the default of 660 into the model but leaves the field empty, so
        // that the user can go on typing a new number.
        typeCycle(QString());
        QTRY_COMPARE(readSettingsModel()->autoUpdateMinutes(), 660);
        QCOMPARE(input->property("text").toString(), QString());

        m_ui->tap(QStringLiteral("settings-auto-update-switch"));
        QTRY_VERIFY(!readSettingsModel()->autoUpdateServer());
        QTRY_VERIFY(!m_ui->shown(QStringLiteral("settings-cycle")));
        m_ui->tap(QStringLiteral("settings-auto-update-switch"));
        QTRY_VERIFY(readSettingsModel()->autoUpdateServer());
        // Showing the field again fills it from the model, so the 660 that was not displayed after
        // clearing now appears. The item is only hidden in between, which is why the same pointer
        // still works.
        QTRY_COMPARE(input->property("text").toString(), QStringLiteral("660"));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("settings-cycle")));
    }

    void connectionSelectorAndSudoRow() {
        // The value "proxy" also selects option 0, but the screen writes "systemProxy" for that
        // option. Tapping the option already selected must therefore still store the new value.
        // The entry is written before the screen opens, as the selection is checked right after
        // that.
        QVERIFY(QCoro::waitFor(
            store()->setEncryptedString(key(prefs::kConnectionType), QStringLiteral("proxy"))));
        QVERIFY(openScreen());
        QCOMPARE(m_ui->item(QStringLiteral("settings-connection-option"))->property("selectedIndex").toInt(),
                 0);
        QVERIFY(!m_ui->shown(QStringLiteral("settings-sudo")));
        m_ui->tap(QStringLiteral("settings-connection-option-0"));
        QTRY_COMPARE(readEncryptedString(key(prefs::kConnectionType)),
                     std::optional(QStringLiteral("systemProxy")));

        // Set before the VPN option is chosen, because the sudo row appears only with that option
        // and then has to show the password as held.
        m_sudoHeld = true;
        m_ui->tap(QStringLiteral("settings-connection-option-1"));
        QTRY_COMPARE(readEncryptedString(key(prefs::kConnectionType)), std::optional(QStringLiteral("vpn")));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("settings-sudo")));
        QCOMPARE(text(QStringLiteral("settings-sudo-subtitle")), QStringLiteral("Password cached"));
        m_ui->tap(QStringLiteral("settings-sudo"));
        // Checked without waiting: the tap calls the clearing callback at once, while the subtitle
        // may follow a moment later.
        QVERIFY(!m_sudoHeld);
        QTRY_COMPARE(text(QStringLiteral("settings-sudo-subtitle")), QStringLiteral("No password entered"));
        QVERIFY(m_ui->shown(QStringLiteral("settings-snack")));
        QCOMPARE(text(QStringLiteral("settings-snack-text")),
                 QStringLiteral("Password will be asked again on next connection"));
    }

    void dnsPresetReachesTheNextDocument() {
        ToastLog toasts;
        QVERIFY(openScreen());
        m_ui->tap(QStringLiteral("settings-dns"));
        waitDialog(true);
        // With no preset stored, the check mark is on preset 0.
        QVERIFY(m_ui->shown(QStringLiteral("settings-dns-check-0")));
        QUOLVA_VERIFY_TEXTS_FIT(m_ui->view->root);
        m_ui->tap(QStringLiteral("settings-dns-preset-2"));
        waitDialog(false);
        QCOMPARE(readIntPref(key(prefs::kDnsCustom)), std::optional<qint64>(2));
        QVERIFY(toasts.contains(ToastType::info, QStringLiteral("Selected: AdGuard DNS")));
        QTRY_VERIFY(
            text(QStringLiteral("settings-dns-subtitle")).startsWith(QStringLiteral("AdGuard DNS \u00B7 ")));

        // Builds a document from the current context, as the next connection would, to show that
        // the stored choice reaches it and not just the screen.
        const ConfigBuildResult built = buildConnectionConfigNow(
            LoadBalancingStrategy::leastPing, false, false, RoutingRuleSet{}, {QStringLiteral("n")},
            {QStringLiteral("socks://192.0.2.6:1080")}, currentConnectionConfigContext());
        const Json dns = Json::parse(built.configJson.toStdString())["dns"];
        // Compared as text, so that a failure prints both sections.
        QCOMPARE(QString::fromStdString(dns.dump()), QString::fromStdString(dnsSectionForPreset(2).dump()));
        // Keeps the comparison above meaningful: if presets 2 and 0 had the same section, a
        // document that ignored the choice would pass as well.
        QVERIFY(dnsSectionForPreset(2) != dnsSectionForPreset(0));
        QVERIFY(QCoro::waitFor(store()->remove(key(prefs::kDnsCustom))));
    }

    // The second click of a double click on a row lands on the barrier of the dialog the
    // first one opened (beside the dialog in a wide window); the dialog stays, and a later
    // tap on the barrier still closes it.
    void aDoubleClickedRowKeepsItsDialogOpen() {
        // The window has to be wide enough for the dialog to leave the left end of the row free,
        // as the clicks go 24 px from that edge and must hit the barrier.
        QVERIFY(openScreen(1400, 2600));
        for (const char* row : {"settings-dns", "settings-logout", "settings-support"}) {
            QQuickItem* target = m_ui->item(QString::fromLatin1(row));
            QVERIFY2(target, row);
            const QPoint start = target->mapToScene(QPointF(24, target->height() / 2)).toPoint();
            // Two clicks at once, as a double click's presses come: the first opens the dialog.
            for (int press = 0; press < 2; ++press)
                QTest::mouseClick(&m_ui->view->window, Qt::LeftButton, Qt::NoModifier, start);
            waitDialog(true);
            // Lets the double-click time run out, so the next click counts as a new one and is
            // allowed to close the dialog.
            QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
            QCOMPARE(Navigator::instance()->modalCount(), 1);
            QTest::mouseClick(&m_ui->view->window, Qt::LeftButton, Qt::NoModifier, start);
            waitDialog(false);
        }
    }

    // The same with the DNS dialog's card under the pointer: the second click takes no
    // preset, and a later click there is the user's own and takes the preset under it.
    void aDoubleClickedRowsSecondClickMissesItsDialog() {
        // The screen is opened twice: first to measure where the row lies, then in a window twice
        // that height. With the row's middle at 700, say, the window is 1400 high and its centre
        // is at 700 too, so the centred dialog opens under the pointer.
        QVERIFY(openScreen());
        QQuickItem* row = m_ui->item(QStringLiteral("settings-dns"));
        QVERIFY(row);
        // A window whose middle is the row's: the dialog's card is centred on the pointer.
        const qreal rowMiddle = row->mapToScene(QPointF(0, row->height() / 2)).y();
        QVERIFY(openScreen(460, int(2 * rowMiddle)));
        // The second openScreen() destroyed the first window, so the old pointer must not be used
        // any more.
        row = m_ui->item(QStringLiteral("settings-dns"));
        const QPoint point = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        for (int press = 0; press < 2; ++press)
            QTest::mouseClick(&m_ui->view->window, Qt::LeftButton, Qt::NoModifier, point);
        waitDialog(true);
        // Finds which of the presets 0 to 3 lies under the pointer, with the click point mapped
        // into each item's own coordinates. The dialog's layout may change, so the index is not
        // fixed here.
        int under = -1;
        for (int preset = 0; preset < 4 && under < 0; ++preset) {
            QQuickItem* item = m_ui->item(QStringLiteral("settings-dns-preset-%1").arg(preset));
            QVERIFY(item);
            if (item->contains(item->mapFromScene(point)))
                under = preset;
        }
        // If the point hit no preset, the second click could not have chosen one anyway and the
        // test would prove nothing.
        QVERIFY2(under >= 0, "no preset under the pointer");
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QCOMPARE(Navigator::instance()->modalCount(), 1);
        // No entry at all may exist; a stored 0 would also mean that the second click had chosen a
        // preset.
        QVERIFY(!readIntPref(key(prefs::kDnsCustom)));

        QTest::mouseClick(&m_ui->view->window, Qt::LeftButton, Qt::NoModifier, point);
        waitDialog(false);
        QCOMPARE(readIntPref(key(prefs::kDnsCustom)), std::optional<qint64>(under));
    }

    // A stored switch redraws the card, also when its sheet was closed while it ran.
    void aSwitchReachesTheCard_data() {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("the sheet closes itself") << false;
        QTest::newRow("the sheet was closed while the switch ran") << true;
    }
    // The card starts on Gold from signIn(). The switch goes to the second subscription in the
    // list, row 1, and the card must then show what the backend answers for it.
    void aSwitchReachesTheCard() {
        QFETCH(bool, closeFirst);
        const Json gold = {{"id", 1}, {"plan_id", 15}, {"plan", {{"name", "Gold"}}}};
        const Json silver = {{"id", 2}, {"plan_id", 16}, {"plan", {{"name", "Silver"}}}};
        m_backend->setAnswer(QString::fromLatin1(api::kSubscriptionFetch),
                             FakeAnswer::json({{"data", Json::array({gold, silver})}}));
        FakeAnswer details =
            FakeAnswer::json({{"data",
                               {{"subscription_id", 2},
                                {"plan_id", 16},
                                {"plan", {{"name", "Silver"}}},
                                {"expired_at", QDateTime::currentSecsSinceEpoch() + 5 * 86400},
                                {"transfer_enable", 1073741824}}}});
        // Keeps the switch running long enough to see its spinner and, in the second case, to
        // close the sheet. The closing has to be over within this time, or the check for Gold
        // would already find Silver.
        details.delayMs = 600;
        m_backend->setAnswer(QString::fromLatin1(api::kGetSubscribe), details);
        QVERIFY(openScreen());
        m_ui->tap(QStringLiteral("settings-switch-plan"));
        waitSheetShown(*m_ui, QStringLiteral("switchPlan-sheet"));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("switchPlan-row-1-switch")));
        m_ui->tap(QStringLiteral("switchPlan-row-1-switch"));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("switchPlan-row-1-spinner")));
        if (closeFirst) {
            m_ui->tap(QStringLiteral("sheet-close"));
            waitNoModalFrames(*m_ui);
            // Shows that the switch had not finished when the sheet closed, so the later change to
            // Silver really arrived without it.
            QCOMPARE(text(QStringLiteral("settings-plan-name")), QStringLiteral("Gold"));
        }
        QTRY_COMPARE(readEncryptedString(key(prefs::kActiveSubId)), std::optional(QStringLiteral("2")));
        QTRY_COMPARE(text(QStringLiteral("settings-plan-name")), QStringLiteral("Silver"));
        QCOMPARE(text(QStringLiteral("settings-days")), QStringLiteral("days left 5"));
        // In the first case the sheet closes by itself; waiting for that keeps the window from
        // being torn down in the middle of the transition.
        waitNoModalFrames(*m_ui);
    }

    // Both changes reach beyond the screen, to the shared theme and the settings model, so
    // cleanup() has to set them back to light and English.
    void themeAndLanguageChangeTheApp() {
        QVERIFY(openScreen());
        m_ui->tap(QStringLiteral("settings-theme-option-1"));
        QTRY_VERIFY(Theme::instance()->dark());
        QCOMPARE(readEncryptedString(key(prefs::kTheme)).value_or(QString()), QStringLiteral("dark"));
        m_ui->tap(QStringLiteral("settings-language-option-2"));
        QTRY_COMPARE(text(QStringLiteral("settings-title")), QStringLiteral("\u8d26\u6237"));
        QCOMPARE(readSettingsModel()->localeCode(), QStringLiteral("zh"));
        QCOMPARE(m_ui->item(QStringLiteral("settings-language-option"))->property("selectedIndex").toInt(),
                 2);
    }

    // The column stops at 1120 px and stays centred; the card's reload button stays inside.
    void windowSizes_data() {
        // At 800 px the column is the window less 24 px on both sides, 752 px, and starts at x =
        // 24. At 1920 px the limit applies and it starts at (1920 - 1120) / 2 = 400.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("columnWidth");
        QTest::newRow("800x600") << 800 << 600 << qreal(800 - 48);
        QTest::newRow("1920x1080") << 1920 << 1080 << qreal(1120);
    }
    void windowSizes() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qreal, columnWidth);
        QVERIFY(openScreen(width, height));
        QQuickItem* card = m_ui->item(QStringLiteral("settings-account-card"));
        QCOMPARE(card->width(), columnWidth);
        QCOMPARE(card->mapToScene(QPointF(0, 0)).x(), (width - columnWidth) / 2);
        QQuickItem* reload = m_ui->item(QStringLiteral("settings-reload"));
        // The right edge is mapped into the card's coordinates, so it can be compared with the
        // card's width wherever the card lies.
        const QPointF reloadRight = reload->mapToItem(card, QPointF(reload->width(), 0));
        QVERIFY2(reloadRight.x() <= card->width(), qPrintable(QString::number(reloadRight.x())));
        m_ui->saveShot(QStringLiteral("settings-window-%1x%2").arg(width).arg(height));
    }

    // A disk that refuses the writes: each change says so, and what the screen then shows
    // is what holds, also after the next start; the sign-out stays on the screen.
    void aDiskThatRefusesWritesLosesNothingSilently() {
        // Written while the disk still accepts it, so that both switches have a known stored value
        // to fall back to: off for auto-connect, on for auto-update.
        QVERIFY(QCoro::waitFor(setBoolPref(key(prefs::kIsAutoConnect), false)));
        QVERIFY(QCoro::waitFor(setBoolPref(key(prefs::kIsAutoUpdateServer), true)));
        AccountSettingsState* state = openScreen();
        QVERIFY(state);
        const QString storeFile = store()->platform().filePath();
        QFile before(storeFile);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // The file's bytes from before any refused change, compared again at the end. They have to
        // be read after the two writes above, which change the file.
        const QByteArray stored = before.readAll();
        // Local to this test, so it is gone before cleanup() runs, which has to write to the store
        // again.
        ReadOnlyFolder readOnly(QFileInfo(storeFile).absolutePath());
        if (!readOnly.mounted())
            QSKIP("the store's folder cannot be made read-only here (needs root)");
        ToastLog toasts;
        const std::pair<ToastType, QString> notSaved{
            ToastType::err,
            QStringLiteral("This change could not be saved on this device. Please check the free disk "
                           "space and try again.")};

        m_ui->tap(QStringLiteral("settings-auto-connect-switch"));
        // The number of toasts is checked after each change, so a change that reports nothing, or
        // reports twice, is noticed at the step where it happens.
        QTRY_COMPARE(toasts.entries.size(), 1);
        QCOMPARE(toasts.entries.last(), notSaved);
        m_ui->saveShot(QStringLiteral("settings-not-saved"));
        QTRY_VERIFY(!state->autoConnect());
        QVERIFY(!m_ui->item(QStringLiteral("settings-auto-connect-switch"))->property("checked").toBool());

        m_ui->tap(QStringLiteral("settings-auto-update-switch"));
        QTRY_COMPARE(toasts.entries.size(), 2);
        QTRY_VERIFY(state->autoUpdateServers());
        // The cycle field is tied to the switch, so it must be there again once the switch is back
        // on.
        QVERIFY(m_ui->shown(QStringLiteral("settings-cycle-input")));

        m_ui->tap(QStringLiteral("settings-connection-option-1"));
        QTRY_COMPARE(toasts.entries.size(), 3);
        // With no connection type stored, falling back means option 0.
        QTRY_COMPARE(
            m_ui->item(QStringLiteral("settings-connection-option"))->property("selectedIndex").toInt(), 0);

        const QString dnsShown = text(QStringLiteral("settings-dns-subtitle"));
        m_ui->tap(QStringLiteral("settings-dns"));
        waitDialog(true);
        m_ui->tap(QStringLiteral("settings-dns-preset-2"));
        waitDialog(false);
        // No waiting is needed: by the time the dialog has closed, the failed write must have been
        // reported.
        QCOMPARE(toasts.entries.size(), 4);
        QCOMPARE(toasts.entries.last(), notSaved);
        QCOMPARE(text(QStringLiteral("settings-dns-subtitle")), dnsShown);

        m_ui->tap(QStringLiteral("settings-logout"));
        waitDialog(true);
        m_ui->tap(QStringLiteral("settings-logout-confirm"));
        QTRY_COMPARE(toasts.entries.size(), 5);
        QCOMPARE(
            toasts.entries.last(),
            std::pair(ToastType::err, QStringLiteral("Not signed out: the change could not be saved on this "
                                                     "device. Please check the free disk space and try "
                                                     "again.")));
        // The checks that follow are for things that must not happen. The pause gives a late move
        // to the login page or a sixth toast the time to show up.
        QTest::qWait(300);
        m_ui->saveShot(QStringLiteral("settings-logout-not-saved"));
        QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/settings"));
        QCOMPARE(readEncryptedString(key(prefs::kAuthData)), std::optional(m_backend->account().authData));
        QCOMPARE(toasts.entries.size(), 5);

        QFile after(storeFile);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The same bytes on disk mean that the next start reads just what was stored before the
        // refused changes.
        QCOMPARE(after.readAll(), stored);
    }

    void logoutKeepsTheFormFilled() {
        ToastLog toasts;
        QVERIFY(openScreen());
        m_ui->tap(QStringLiteral("settings-logout"));
        waitDialog(true);
        m_ui->tap(QStringLiteral("settings-logout-confirm"));
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
        m_ui->waitStackIdle();
        // The login page replaces the whole stack, so there is no way back to the settings of an
        // account that is signed out.
        QCOMPARE(Navigator::instance()->depth(), 1);
        QVERIFY(toasts.contains(ToastType::success, QStringLiteral("Logout Successfully !!")));
        QVERIFY(!readBoolPref(key(prefs::kIsLoginWeb), true));
        // Only the session data is removed. The email and password stay, to fill the login form,
        // and so does the subscription info.
        QVERIFY(!readEncryptedString(key(prefs::kAuthData)));
        QCOMPARE(readEncryptedString(key(prefs::kEmail)), std::optional(QStringLiteral("john.smith@x.io")));
        QCOMPARE(readEncryptedString(key(prefs::kPassword)), std::optional(QStringLiteral("pw123456")));
        QVERIFY(readEncryptedString(key(prefs::kSubscribeInfo)));
    }
};

// Unlike the rows test, this one opens real windows and needs an application object with GUI
// support.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
