// The dashboard's state without its view: the connect press with every refusal in
// its order, the configuration step and its toasts, status reports, the cooldown,
// the public IP scheduling, both refreshes, the automatic connect, the exit
// listener and the page's removal. The engine is real; the core, the desktop proxy,
// the configuration builder and the backend calls are fakes (DashboardFixture.h).

#include "DashboardFixture.h"
#include "DeviceIdCardState.h"
#include "DeviceIdentity.h"
#include "FakeBackend.h"
#include "support/TestFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace dashtest;

namespace {

// The expected wordings are compared for equality with what the toasts hold, so a changed message
// in the dashboard has to be changed here too, down to the punctuation.
const QString kPleaseWait2s = QStringLiteral("Please wait 2 seconds...");
const QString kNoSubscription = QStringLiteral("No subscription, please purchase a plan and try again!!");
const QString kExpired = QStringLiteral("Subscription expired, please renew and reload info!!");
const QString kExhausted =
    QStringLiteral("You have run out of data, connection may be interrupted. Please purchase more data.");
const QString kSessionExpired = QStringLiteral("Session expired, please log in again!");

// Empty text stands for "no info stored at all" and becomes nullopt, which the rows keep apart
// from a stored object whose plan is null: "" gives nullopt, while {"plan":null} gives a value.
// Other text must be valid JSON.
std::optional<Json> infoFromText(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return Json::parse(text.toStdString());
}

} // namespace

// Each test drives m_state directly and then reads three kinds of evidence: the state's own
// getters, the counters and recorded arguments in m_fakes, and the toasts in m_toasts. QtTest runs
// init() and cleanup() around every data row, so rows share nothing but the backend object and
// whatever lives outside this class, such as the preference store.
class TestDashboardState : public QObject {
    Q_OBJECT

    test::FakeBackend m_backend;
    // Shared with installFakes(), so a test can change an answer or a delay in the middle of a run
    // and read the recorded calls afterwards.
    std::shared_ptr<Fakes> m_fakes;
    // Counts cover everything since the last clear. Tests that expect an exact number of toasts
    // therefore clear the entries after opening the page, which may already have spoken during
    // start-up.
    std::unique_ptr<ToastLog> m_toasts;
    // The state is given a plain pointer to this model, so the model has to outlive the state.
    // cleanup() releases them in that order, and the declaration order gives the same result on
    // destruction.
    std::unique_ptr<DashboardModel> m_model;
    std::unique_ptr<DashboardState> m_state;

    // A dashboard whose start-up (first refresh, IP check, timer) has run.
    DashboardState* openDashboard(bool untilTimer = true) {
        // Meant for one call per test: a second call would release the old model before the state
        // that was given it. Preferences, stored info and service intervals that start-up should
        // see have to be set before this.
        m_model = std::make_unique<DashboardModel>();
        m_state = std::make_unique<DashboardState>();
        m_state->setModel(m_model.get());
        m_state->initDashboard(nullptr);
        // QTRY_VERIFY returns from the enclosing function without a value when it fails, which a
        // function returning a pointer doesn't allow, so it sits in a void lambda. A timeout is
        // recorded as a failure, but the caller still gets its state and carries on. Pass false
        // when the timer isn't expected to start.
        if (untilTimer)
            [&] { QTRY_VERIFY(m_state->refreshTimerActive()); }();
        return m_state.get();
    }

    // toggleConnection() serves both directions, so this helper is only for a disconnected page
    // outside its cooldown; called while connected it would disconnect and fail the state check. A
    // failed check leaves the helper, not the test that called it.
    void connectNow() {
        QVERIFY(QCoro::waitFor(m_state->toggleConnection()));
        QCOMPARE(m_state->stateName(), QStringLiteral("CONNECTED"));
    }

    // The wait is part of the job: a press during the cooldown is refused, so a test that connects
    // again straight after the stop would fail. The cooldown is announced as 2 seconds, and the
    // limit of 4 leaves room for a slow machine.
    void disconnectAndCoolDown() {
        QVERIFY(QCoro::waitFor(m_state->toggleConnection()));
        QCOMPARE(m_state->stateName(), QStringLiteral("DISCONNECTED"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->cooldown(), 4000);
    }

private Q_SLOTS:
    // Runs once before the first init(), so the preference store is open and the backend started
    // by the time any page reads its settings or asks for its address.
    void initTestCase() {
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        QVERIFY(m_backend.start());
        m_backend.useAsDeployment();
    }

    // Preferences outlive a single test, so the defaults are written again and the cached server
    // list is dropped each time. Several tests lean on those defaults: serverChoice() stores no
    // list itself and expects draws out of five. Old toasts are dismissed before the new log is
    // made, and old requests are cleared so that request counts start from zero.
    void init() {
        m_fakes = std::make_shared<Fakes>();
        installFakes(m_fakes);
        storeDefaults();
        clearServerListCache();
        ToastService::instance()->dismissAll();
        m_toasts = std::make_unique<ToastLog>();
        m_backend.clearRequests();
    }

    // Runs after failed tests too. m_state may be null here, because pageRemovalStopsConnection()
    // resets it itself and deviceIdCard() opens no dashboard. The state goes before the model it
    // points to, and the short wait turns the event loop before the next init() swaps in new
    // fakes.
    void cleanup() {
        if (m_state) {
            m_state->disposeDashboard();
            m_state.reset();
        }
        m_model.reset();
        m_toasts.reset();
        QTest::qWait(20); // deferred deletes of released engines
    }

    // toggleConnection's checks, in their order: what it returns, what it says and
    // whether it got as far as building a configuration.
    void connectChecks_data() {
        // The "builds" column tells a refusal from a connect: 0 means that the press ended in the
        // checks, 1 that the configuration builder was reached. An empty "toast" means that
        // nothing at all may be said.
        QTest::addColumn<int>("servers");
        QTest::addColumn<bool>("loadBalanced");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("builds");
        const QString plan = QString::fromStdString(planInfo().dump());
        QTest::newRow("empty list: nothing said") << 0 << false << plan << false << "" << 0;
        QTest::newRow("balanced, empty list: nothing said") << 0 << true << plan << false << "" << 0;
        // This row fixes the order of the checks. Both the list and the info are missing, and
        // silence rather than the subscription message shows that the list is looked at first.
        QTest::newRow("empty list wins over no plan") << 0 << false << "" << false << "" << 0;
        QTest::newRow("no info stored") << 5 << false << "" << false << kNoSubscription << 0;
        QTest::newRow("plan null") << 5 << false << R"({"plan":null})" << false << kNoSubscription << 0;
        // One second in the past is enough to count as expired, and the moment only recedes while
        // the rows before it run.
        QTest::newRow("expired") << 5 << false
                                 << QStringLiteral(R"({"plan":{},"expired_at":%1})").arg(nowSeconds() - 1)
                                 << false << kExpired << 0;
        // 600 + 400 = 1000 equals the allowance of 1000, so reaching the limit already counts as
        // used up. Unlike the refusals above, this only warns: the result is true and one
        // configuration is built.
        QTest::newRow("data used up: warned, connects")
            << 5 << false << R"({"plan":{},"u":600,"d":400,"transfer_enable":1000})" << true << kExhausted
            << 1;
        // With the same 1000 used, a plain comparison against 0 would call the plan exhausted. A
        // transfer_enable of 0 has to be taken as "no limit" before the sums are compared.
        QTest::newRow("unlimited is never used up")
            << 5 << false << R"({"plan":{},"u":600,"d":400,"transfer_enable":0})" << true << "" << 1;
    }
    void connectChecks() {
        QFETCH(int, servers);
        QFETCH(bool, loadBalanced);
        QFETCH(QString, info);
        QFETCH(bool, result);
        QFETCH(QString, toast);
        QFETCH(int, builds);
        // mid(0, 0) gives an empty list and mid(0, 5) the whole one. List, mode and info are all
        // stored before the page opens, so that start-up already works with the row's values.
        QVERIFY(QCoro::waitFor(saveServerList(fiveServers().mid(0, servers))));
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoadBalanced), loadBalanced)));
        storeInfo(infoFromText(info));
        openDashboard();
        // A page without a plan has already asked to buy one during start-up (see
        // buyFirstPromptOnce), and that toast would otherwise be counted with the answer to the
        // press.
        m_toasts->entries.clear();

        QCOMPARE(QCoro::waitFor(m_state->toggleConnection()), result);
        QCOMPARE(m_fakes->builds.size(), builds);
        QCOMPARE(m_toasts->texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(m_state->connecting(), false);
        QCOMPARE(m_state->stateName(), result ? QStringLiteral("CONNECTED") : QStringLiteral("DISCONNECTED"));
        // After a refusal neither the captured mode nor the connection time may be set, or the
        // page would look as if a connection had begun. This relies on init() leaving the time
        // unset.
        if (!result) {
            QVERIFY(!m_state->connectedLoadBalanced());
            QVERIFY(!readIntPref(QString::fromLatin1(prefs::kTimeConnected)));
        } else {
            QVERIFY(readIntPref(QString::fromLatin1(prefs::kTimeConnected)));
        }
    }

    // The automatic entry draws anew at every connect; an index past the end takes
    // the first server.
    void serverChoice() {
        // An index of -1 selects the automatic entry. The queued draws 3 and 1 are zero-based, so
        // the two connects should use "Server 4" and then "Server 2". The preference is written
        // before opening because the page reads its selection at start-up.
        QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kDataIndex), -1)));
        m_fakes->draws = {3, 1};
        openDashboard();
        connectNow();
        disconnectAndCoolDown();
        connectNow();
        // Two bounds of 5 prove two separate draws over the whole list. If the first draw were
        // kept for the visit, there would be one bound and the second build would use link-4
        // again.
        QCOMPARE(m_fakes->drawBounds, (QList<int>{5, 5}));
        QCOMPARE(m_fakes->builds.size(), 2);
        QCOMPARE(m_fakes->builds[0].links, QStringList{QStringLiteral("vmess://link-4")});
        QCOMPARE(m_fakes->builds[0].names, QStringList{QStringLiteral("Server 4")});
        QCOMPARE(m_fakes->builds[1].links, QStringList{QStringLiteral("vmess://link-2")});
        QVERIFY(!m_fakes->builds[0].loadBalanced);
        // The card names the selection and not the drawn server, even while connected: it says
        // "Auto Server" although the connection runs through "Server 2".
        QCOMPARE(m_state->serverTitle(), QStringLiteral("Auto Server"));
        QCOMPARE(m_state->serverFlag(), QStringLiteral("AUTO"));
        disconnectAndCoolDown();

        // Index 7 lies outside the valid range 0 to 4 of the five servers. The page has already
        // read the old selection, so it has to be told to load the changed preference before the
        // press.
        QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kDataIndex), 7)));
        QCoro::waitFor(m_state->reloadServerSelection());
        connectNow();
        QCOMPARE(m_fakes->builds.last().links, QStringList{QStringLiteral("vmess://link-1")});
        QCOMPARE(m_state->serverTitle(), QStringLiteral("Server 1"));
    }

    // A group: names trimmed or numbered, the profile's strategy, the captured mode,
    // and the skipped-servers toast with the first message.
    void groupAndSkippedServers() {
        QList<ServerEntry> list{server(QStringLiteral("  Tokyo  "), QStringLiteral(" vmess://a ")),
                                server(QStringLiteral(" "), QStringLiteral("bad://b")),
                                server(QStringLiteral("Osaka"), QStringLiteral("vmess://c"))};
        // The name is optional. Resetting it makes the second server one without any name, which
        // is then numbered by its one-based place in the list: "Server 2".
        list[1].name.reset();
        QVERIFY(QCoro::waitFor(saveServerList(list)));
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoadBalanced), true)));
        QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kLoadBalancingProfileIndex), 2)));
        // The builder reports one skipped server with two messages. The toast must give the count
        // and the first message, and leave "other" out.
        m_fakes->skippedCount = 1;
        m_fakes->skippedMessages = {QStringLiteral("Server 2: unsupported link"), QStringLiteral("other")};
        openDashboard();
        m_toasts->entries.clear();
        connectNow();

        QCOMPARE(m_fakes->builds.size(), 1);
        const Fakes::Build& build = m_fakes->builds.first();
        QVERIFY(build.loadBalanced);
        QCOMPARE(build.strategy, LoadBalancingStrategy::roundRobin);
        // The odd link is handed over like the rest. The dashboard trims links but doesn't judge
        // them; which servers are skipped is for the builder to report.
        QCOMPARE(build.links, (QStringList{"vmess://a", "bad://b", "vmess://c"}));
        QCOMPARE(build.names, (QStringList{"Tokyo", "Server 2", "Osaka"}));
        QCOMPARE(m_toasts->entries.size(), 1);
        // The comparison is exact, including the blank in front of "Skipped".
        QCOMPARE(m_toasts->entries[0].text,
                 QStringLiteral(" Skipped 1 error server(s). Server 2: unsupported link"));
        QCOMPARE(m_toasts->entries[0].type, ToastType::info);
        QCOMPARE(m_toasts->entries[0].maxLines, 2);
        QCOMPARE(m_state->connectedLoadBalanced(), std::optional<bool>(true));
        QCOMPARE(m_state->connectedProfileIndex(), std::optional<int>(2));

        // The card shows the mode the connection was built with until it ends.
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoadBalanced), false)));
        // The stored mode is now "single", and the rebuild makes the page compute its view again.
        // Without the mode and profile captured at the connect, the card would switch to one
        // server while the group is still running.
        m_state->rebuild();
        QVERIFY(m_state->effectiveLoadBalanced());
        QCOMPARE(m_state->effectiveProfileIndex(), 2);
        QCOMPARE(m_state->serverFlag(), QStringLiteral("AUTO"));
        // Only the count and the separator are pinned; the text after the middle dot is left open.
        QVERIFY2(m_state->serverSubtitle().startsWith(QStringLiteral("3 servers \u00B7 ")),
                 qPrintable(m_state->serverSubtitle()));
        disconnectAndCoolDown();
        // With the connection over the captured mode is gone and the stored preference counts
        // again. The card then shows the name as stored, blanks included, whereas the build
        // received it trimmed.
        QVERIFY(!m_state->effectiveLoadBalanced());
        QCOMPARE(m_state->serverTitle(), QStringLiteral("  Tokyo  ")); // the entry's own name
    }

    // A single server without a name is the "Selected server"; a failed build says
    // why, for 6 s, and gives the switch back.
    void configError() {
        // A server without a name gets "Selected server" when it is used alone, not the "Server 1"
        // that numbering in a group would give. The link is trimmed here as well.
        QList<ServerEntry> list{server(QString(), QStringLiteral("  nonsense  "))};
        list[0].name.reset();
        QVERIFY(QCoro::waitFor(saveServerList(list)));
        m_fakes->buildError = QStringLiteral("Selected server: unsupported link");
        openDashboard();
        m_toasts->entries.clear();
        QSignalSpy views(m_state.get(), &DashboardState::viewChanged);

        QVERIFY(!QCoro::waitFor(m_state->toggleConnection()));
        QCOMPARE(m_fakes->builds.size(), 1);
        QCOMPARE(m_fakes->builds[0].names, QStringList{QStringLiteral("Selected server")});
        QCOMPARE(m_fakes->builds[0].links, QStringList{QStringLiteral("nonsense")});
        QCOMPARE(m_toasts->entries.size(), 1);
        QCOMPARE(m_toasts->entries[0].type, ToastType::err);
        // The text has two parts: a general sentence, then after the dash the builder's own error,
        // which names the server by the substitute name it was given.
        QCOMPARE(m_toasts->entries[0].text,
                 QStringLiteral("Cannot create config: An unknown error occurred. Please try again. \u2014 "
                                "Selected server: unsupported link"));
        QVERIFY(!m_state->connecting());
        QVERIFY(views.count() >= 2); // connecting on, then off
        QVERIFY(m_fakes->startedConfigs.isEmpty());
        // Together with failedStart() this pins down when the time is written: not while the build
        // can still fail, but without waiting for the engine's start to succeed.
        QVERIFY(!readIntPref(QString::fromLatin1(prefs::kTimeConnected)));
    }

    // Connected, traffic, disconnect, the cooldown and its refusals.
    void connectTrafficDisconnect() {
        openDashboard();
        // Two signals are kept apart throughout: statusChanged carries the frequent figures,
        // viewChanged asks for a full rebuild. Mixing them up would redraw the whole page with
        // every traffic report.
        QSignalSpy statuses(m_state.get(), &DashboardState::statusChanged);
        QCOMPARE(m_state->headline(), QStringLiteral("Disconnected"));
        QCOMPARE(m_state->downloadText(), QStringLiteral("--"));
        // Download comes first in this pair, upload second. 2048 is shown as "2.00 KB", while
        // exactly 1024 stays "1024.00 B": the unit changes above 1024, not at it.
        m_fakes->traffic = QStringLiteral("2048,1024");
        connectNow();
        QCOMPARE(m_fakes->startedConfigs.size(), 1);
        QVERIFY(m_fakes->proxyCalls.isEmpty()); // pure proxy mode touches nothing
        QCOMPARE(m_state->headline(), QStringLiteral("Connected"));
        QVERIFY(m_state->ipLine().startsWith(QStringLiteral("New IP \u00B7 ")));
        // The line switches to "New IP" at once, but the address check itself is delayed, so it
        // must still be waiting at this point.
        QVERIFY(m_state->ipCheckPending());
        QTRY_COMPARE(m_state->downloadText(), QStringLiteral("2.00 KB"));
        QCOMPARE(m_state->uploadText(), QStringLiteral("1024.00 B"));
        // Traffic reports (every 100 ms here) update the figures without a rebuild.
        QSignalSpy rebuilds(m_state.get(), &DashboardState::viewChanged);
        // Connecting has already emitted this signal, so only the increase from here on counts.
        // 450 ms has room for four reports at 100 ms; asking for three allows for a late timer.
        const int before = int(statuses.count());
        QTest::qWait(450);
        QVERIFY(statuses.count() >= before + 3);
        QCOMPARE(rebuilds.count(), 0);
        QCOMPARE(m_state->serverSubtitle(), QStringLiteral("Connected"));

        // The second press stops; a quick third one is refused while cooling down.
        QVERIFY(QCoro::waitFor(m_state->toggleConnection()));
        QCOMPARE(m_fakes->coreStops, 1);
        QVERIFY(m_state->userStopped());
        QVERIFY(m_state->cooldown());
        QCOMPARE(m_state->headline(), QStringLiteral("Please wait..."));
        QCOMPARE(m_state->downloadText(), QStringLiteral("--"));
        QCOMPARE(m_state->timeText(), QStringLiteral("00:00:00"));
        m_toasts->entries.clear();
        // The argument marks an automatic attempt. Two reasons refuse it here, the cooldown and
        // the user's stop; userSwitchOff() shows that the second still holds once the cooldown is
        // over.
        QVERIFY(!QCoro::waitFor(m_state->toggleConnection(true)));
        QVERIFY(m_toasts->entries.isEmpty()); // the automatic attempt says nothing
        QVERIFY(!QCoro::waitFor(m_state->toggleConnection()));
        QCOMPARE(m_toasts->texts(), QStringList{kPleaseWait2s});
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->cooldown(), 3000);
        QCOMPARE(m_state->headline(), QStringLiteral("Disconnected"));
        // A press by hand connects again although userStopped() was set, because that flag only
        // holds back automatic attempts.
        connectNow();
    }

    // A start that fails inside the engine: its log line as an error toast, the
    // switch usable again, no cooldown, TIME_CONNECTED still written.
    void failedStart() {
        m_fakes->startError = QStringLiteral("listen tcp 127.0.0.1:10809: bind: address already in use");
        openDashboard();
        m_toasts->entries.clear();
        // True means that the press was carried through to the engine, not that a connection
        // exists. The failed start shows only in the state name, so callers can't take the return
        // value as proof of being connected.
        QVERIFY(QCoro::waitFor(m_state->toggleConnection()));
        QCOMPARE(m_state->stateName(), QStringLiteral("DISCONNECTED"));
        QVERIFY(!m_state->connecting());
        // The cooldown follows the end of a connection. This one never came about, so the user may
        // press again immediately.
        QVERIFY(!m_state->cooldown());
        QVERIFY(!m_state->connectedLoadBalanced());
        QVERIFY(m_state->ipCheckPending()); // "" to DISCONNECTED is a change
        QVERIFY(readIntPref(QString::fromLatin1(prefs::kTimeConnected)));
        // The engine's text isn't passed on by a special path: it is a log line containing
        // "failed" and becomes a toast by the rule that engineLogLines() tests.
        QVERIFY(m_toasts->contains(QStringLiteral("StartCore failed: ") + m_fakes->startError));
        QCOMPARE(m_toasts->entries.last().type, ToastType::err);
    }

    // A line is worth a toast when it contains "failed", in capitals or not, or "error". "failure"
    // shares only its first four letters with "failed" and must not match.
    void engineLogLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("toast");
        QTest::newRow("FAILED in capitals") << "Tunnel FAILED to start" << true;
        QTest::newRow("error") << "stopVpn error: gone" << true;
        QTest::newRow("failure is neither") << "a failure of sorts" << false;
        QTest::newRow("ordinary line") << "Bypass IPs: 127.0.0.1" << false;
    }
    void engineLogLines() {
        QFETCH(QString, line);
        QFETCH(bool, toast);
        openDashboard();
        m_toasts->entries.clear();
        m_state->onEngineLog(line);
        QCOMPARE(m_toasts->entries.size(), toast ? 1 : 0);
        if (toast)
            QCOMPARE(m_toasts->entries[0].type, ToastType::err);
        // The entries aren't cleared, so the expected count below stays the same as before the
        // second line. cleanup() will dispose the same state once more, which means that disposing
        // twice has to be harmless.
        m_state->disposeDashboard();
        m_state->onEngineLog(line);
        QCOMPARE(m_toasts->entries.size(), toast ? 1 : 0); // nothing once the page has gone
    }

    // Two state changes within the delay run one check, for the last state; the
    // address is cleared at each change and written by the check.
    void publicIpScheduling() {
        // The delay has to be long enough for both reports below to arrive inside it; only then
        // does the second change meet a check that is still waiting.
        dashboardServices().ipCheckDelay = std::chrono::milliseconds(300);
        openDashboard();
        QTRY_VERIFY(!m_state->publicIpText().isEmpty()); // the start-up check
        QCOMPARE(m_state->ipLine(), QStringLiteral("Real IP \u00B7 127.0.0.1 \u00B7 Hanoi"));
        // The start-up check has finished by now. Dropping its request leaves the final count to
        // the checks caused by the reports.
        m_backend.clearRequests();

        // The reports are fed straight into the state, without an engine, so the test alone
        // decides when a change happens.
        V2rayStatus report;
        report.state = ConnectionState::connected;
        m_state->onEngineStatus(report);
        QVERIFY(!m_state->publicIp());
        QCOMPARE(m_state->ipLine(), QStringLiteral("New IP \u00B7 checking..."));
        // The serial rises by one with each newly scheduled check, which makes scheduling visible
        // before any request goes out. Two changes in a row move it twice; a repeated state leaves
        // it alone.
        const quint64 serial = m_state->ipCheckSerial();
        report.state = ConnectionState::disconnected;
        m_state->onEngineStatus(report);
        QCOMPARE(m_state->ipCheckSerial(), serial + 1);
        QVERIFY(m_state->cooldown());
        // A traffic report of the same state schedules nothing.
        m_state->onEngineStatus(report);
        QCOMPARE(m_state->ipCheckSerial(), serial + 1);

        QTRY_COMPARE(m_state->ipLine(), QStringLiteral("Real IP \u00B7 127.0.0.1 \u00B7 Hanoi"));
        // 400 ms is longer than the delay of 300 ms, so a check left over from the first change
        // would have fired by now and shown up as a second request.
        QTest::qWait(400);
        QCOMPARE(m_backend.requestsTo(QStringLiteral("json")).size(), 1);
    }

    // The background refresh: one fetch and one update check each time, the server
    // update only for a stale list with auto update on, and the busy flag cleared
    // on every way out.
    void periodicRefresh_data() {
        QTest::addColumn<bool>("autoUpdate");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("fetchThrows");
        QTest::addColumn<int>("serverUpdates");
        QTest::newRow("stale list, auto update") << true << false << false << 1;
        QTest::newRow("fresh list stops early") << true << true << false << 0;
        QTest::newRow("auto update off") << false << false << false << 0;
        QTest::newRow("fetch fails") << true << false << true << 0;
    }
    void periodicRefresh() {
        QFETCH(bool, autoUpdate);
        QFETCH(bool, fresh);
        QFETCH(bool, fetchThrows);
        QFETCH(int, serverUpdates);
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsAutoUpdateServer), autoUpdate)));
        // Storing the present moment as the last server update makes the list fresh, which is what
        // lets the second row stop before the server update.
        if (fresh)
            QVERIFY(QCoro::waitFor(saveServerUpdateTime(nowMs())));
        m_fakes->fetchThrows = fetchThrows;
        openDashboard();
        QCOMPARE(m_fakes->fetches, 1);
        // A failed fetch ends the run before the update check, and before the server update
        // although the list in that row is stale and auto update is on. The counts can be read at
        // once, because the first refresh is over when the timer starts.
        QCOMPARE(m_fakes->updateChecks, fetchThrows ? 0 : 1);
        QCOMPARE(m_fakes->serverUpdates, serverUpdates);
        QVERIFY(!m_state->refreshBusy());
        // A second run is not blocked by the first.
        QCoro::waitFor(m_state->periodicRefresh());
        // The second fetch shows that the run did its work and wasn't turned away by a busy flag
        // left over from the first, also after a fetch that threw.
        QCOMPARE(m_fakes->fetches, 2);
        QVERIFY(!m_state->refreshBusy());
    }

    // A list stored by a later background refresh is the one the page shows and
    // connects with.
    void refreshedListIsUsed() {
        // Set before opening, because the timer is started during start-up.
        dashboardServices().refreshInterval = std::chrono::milliseconds(200);
        openDashboard();
        QCOMPARE(m_state->serverTitle(), QStringLiteral("Server 1"));
        // Changed only after start-up, so the first refresh leaves the default list in place and
        // the new one can come only from a timer run.
        m_fakes->fetchStoresServers = true;
        m_fakes->fetchStoresList =
            QList<ServerEntry>{server(QStringLiteral("Fresh"), QStringLiteral("vmess://fresh"))};
        QTRY_COMPARE(m_state->serverCount(), 1);
        QVERIFY(m_model->lastRefreshTime() != 0);
        QCOMPARE(m_state->serverTitle(), QStringLiteral("Fresh"));
        connectNow();
        QCOMPARE(m_fakes->builds.last().links, QStringList{QStringLiteral("vmess://fresh")});
        // While connected the timer refreshes nothing.
        const int fetches = m_fakes->fetches;
        // 500 ms spans two intervals of 200 ms, so a timer that still refreshed while connected
        // would have raised the count.
        QTest::qWait(500);
        QCOMPARE(m_fakes->fetches, fetches);
    }

    // A manual refresh while connected may replace the list; the card goes on naming
    // the server that the connection runs through until it ends.
    void refreshWhileConnectedKeepsTheConnectedServer() {
        openDashboard();
        QCOMPARE(m_state->serverTitle(), QStringLiteral("Server 1"));
        connectNow();
        m_fakes->fetchStoresServers = true;
        m_fakes->fetchStoresList =
            QList<ServerEntry>{server(QStringLiteral("Fresh"), QStringLiteral("vmess://fresh"))};
        QCOMPARE(QCoro::waitFor(m_state->manualRefresh()), std::optional<bool>(true));
        // The list itself is replaced at once; only the card holds on to the old name. After the
        // disconnect the title is taken from the new list.
        QCOMPARE(m_state->serverCount(), 1);
        QCOMPARE(m_state->serverTitle(), QStringLiteral("Server 1"));
        disconnectAndCoolDown();
        QCOMPARE(m_state->serverTitle(), QStringLiteral("Fresh"));
    }

    // The update check's onBeforeInstall stops a running connection.
    void updateCheckStopsBeforeInstall() {
        openDashboard();
        connectNow();
        // The update check at start-up received this callback. The test calls it in the
        // installer's place, and since the state is compared right after the wait, its task may
        // finish only when the stop is complete.
        QVERIFY(m_fakes->lastBeforeInstall);
        QCoro::waitFor(m_fakes->lastBeforeInstall());
        QCOMPARE(m_state->stateName(), QStringLiteral("DISCONNECTED"));
        QCOMPARE(m_fakes->coreStops, 1);
    }

    // A 403 in the background refresh ends the session.
    void backgroundRefreshSessionExpired() {
        m_fakes->fetchExpiresSession = true;
        // An expired session ends start-up before the timer begins, so waiting for the timer here
        // would only run into the timeout.
        openDashboard(false);
        QTRY_VERIFY(m_toasts->contains(kSessionExpired));
        // The page is on its way out: nothing more starts, the timer never runs.
        QVERIFY(!m_state->isMounted());
        QTest::qWait(50);
        QVERIFY(!m_state->refreshTimerActive());
        QCOMPARE(m_fakes->updateChecks, 0);
        // The sign-in flag is cleared some time after the toast, hence the repeated check.
        QTRY_VERIFY(!readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb)));
        QVERIFY(!m_state->refreshBusy());
    }

    void manualRefresh_data() {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("expires");
        QTest::addColumn<bool>("storesServers");
        QTest::addColumn<QString>("infoAfter");
        // A QVariant is used because manualRefresh() has three outcomes: done, failed, or turned
        // away without a result. The rows here use the first two; manualRefreshWhileBusy() covers
        // the third.
        QTest::addColumn<QVariant>("result"); // true, false, or invalid for none
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("toastType");
        const QString plan = QString::fromStdString(planInfo().dump());
        QTest::newRow("plan and servers updated") << true << false << true << plan << QVariant(true)
                                                  << "Plan info and servers updated" << int(ToastType::info);
        QTest::newRow("servers not stored anew")
            << true << false << false << plan << QVariant(false)
            << "Plan info updated, but servers failed to load" << int(ToastType::err);
        QTest::newRow("request failed") << false << false << false << plan << QVariant(false)
                                        << "Update failed, please try again" << int(ToastType::err);
        QTest::newRow("session expired")
            << false << true << false << plan << QVariant(false) << kSessionExpired << int(ToastType::info);
        // The request succeeds and servers are stored, yet the result is false: finding no plan
        // outweighs the success message.
        QTest::newRow("no plan after all") << true << false << true << R"({"plan":null})" << QVariant(false)
                                           << kNoSubscription << int(ToastType::info);
    }
    void manualRefresh() {
        QFETCH(bool, answers);
        QFETCH(bool, expires);
        QFETCH(bool, storesServers);
        QFETCH(QString, infoAfter);
        QFETCH(QVariant, result);
        QFETCH(QString, toast);
        QFETCH(int, toastType);
        openDashboard();
        // The fakes are changed after opening, so the refresh at start-up runs normally and only
        // the manual one meets the row's conditions.
        m_fakes->fetchAnswers = answers;
        m_fakes->fetchExpiresSession = expires;
        m_fakes->fetchStoresServers = storesServers;
        m_fakes->fetchStoresInfo = Json::parse(infoAfter.toStdString());
        m_toasts->entries.clear();
        QSignalSpy views(m_state.get(), &DashboardState::viewChanged);

        QElapsedTimer clock;
        clock.start();
        // A QCoro task starts running when it is called and returns at its first suspension. The
        // busy flags and the "Updating" line can therefore be checked before anything is awaited.
        QCoro::Task<std::optional<bool>> refresh = m_state->manualRefresh();
        QVERIFY(m_state->updating());
        QVERIFY(m_state->refreshBusy());
        QCOMPARE(m_state->serverSubtitle(), QStringLiteral("Updating\u2026"));
        const std::optional<bool> outcome = QCoro::waitFor(std::move(refresh));
        // The fake may answer at once, so the lower bound shows that the refresh keeps its
        // updating display up for a minimum time.
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(outcome.has_value(), result.isValid());
        if (outcome)
            QCOMPARE(*outcome, result.toBool());
        // The refresh's own word (a refresh that finds no plan also asks once to buy one).
        const bool noPlan = infoAfter.contains(QLatin1String("null"));
        // noPlan is found by looking for "null" in the row's text, so planInfo() must produce no
        // null field, or two toasts would be expected for a row with a plan. The purchase prompt
        // comes first and the refresh's own message last.
        QCOMPARE(m_toasts->entries.size(), noPlan ? 2 : 1);
        const ToastEntry said = m_toasts->entries.last();
        QCOMPARE(said.text, toast);
        QCOMPARE(int(said.type), toastType);
        if (noPlan)
            QCOMPARE(m_toasts->entries[0].text, QStringLiteral("Please purchase a plan first!!"));
        QVERIFY(!m_state->updating());
        QVERIFY(!m_state->refreshBusy());
        QVERIFY(views.count() >= (expires ? 1 : 2)); // an expired session leaves the page at once
        QCOMPARE(m_state->isMounted(), !expires);
        QCOMPARE(readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb)), !expires);
        if (storesServers)
            QVERIFY(m_model->lastRefreshTime() != 0);
    }

    // A refresh, a connect in progress or the cooldown turn a manual refresh away.
    void manualRefreshWhileBusy() {
        openDashboard();
        // The task is kept in a variable and not awaited, so the first refresh is still under way
        // when the second is asked for. The second must return at once without a value, which is
        // different from false.
        QCoro::Task<std::optional<bool>> first = m_state->manualRefresh();
        m_toasts->entries.clear();
        QVERIFY(!QCoro::waitFor(m_state->manualRefresh()).has_value());
        QCOMPARE(m_toasts->texts(), QStringList{QStringLiteral("Please wait...")});
        QCoro::waitFor(std::move(first));
        QVERIFY(!m_state->refreshBusy());
        connectNow();
        QVERIFY(QCoro::waitFor(m_state->toggleConnection()));
        QVERIFY(m_state->cooldown());
        QVERIFY(!QCoro::waitFor(m_state->manualRefresh()).has_value());
        // One fetch from start-up and one from the first manual refresh; the two that were turned
        // away sent nothing.
        QCOMPARE(m_fakes->fetches, 2);
    }

    void autoConnect_data() {
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("coreOk");
        QTest::addColumn<bool>("connects");
        QTest::newRow("on") << true << true << true << true;
        QTest::newRow("off") << false << true << true << false;
        QTest::newRow("not signed in") << true << false << true << false;
        QTest::newRow("core failed to initialise") << true << true << false << false;
    }
    void autoConnect() {
        QFETCH(bool, autoConnect);
        QFETCH(bool, loggedIn);
        QFETCH(bool, coreOk);
        QFETCH(bool, connects);
        // Both preferences and the core's answer are set before opening, because the automatic
        // attempt is part of start-up and is over when the refresh timer runs.
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsAutoConnect), autoConnect)));
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), loggedIn)));
        m_fakes->coreOk = coreOk;
        openDashboard();
        QCOMPARE(m_state->stateName(),
                 connects ? QStringLiteral("CONNECTED") : QStringLiteral("DISCONNECTED"));
        // The attempt counts as used even if it doesn't connect: in the row without a sign-in this
        // is true while the state stays DISCONNECTED. With a core that failed to initialise, or
        // with the option off, it isn't marked as done.
        QCOMPARE(m_state->autoConnectDone(), autoConnect && coreOk);
        // The library is loaded off the UI thread.
        QVERIFY(m_fakes->coreLoadThread);
        QVERIFY(m_fakes->coreLoadThread != QCoreApplication::instance()->thread());
        // Once tried, never again in this visit.
        if (connects) {
            QVERIFY(QCoro::waitFor(m_state->toggleConnection()));
            QTRY_VERIFY_WITH_TIMEOUT(!m_state->cooldown(), 3000);
            // Both automatic ways in are tried after the cooldown, so the cooldown can't be what
            // refuses them. The single started configuration is the one from start-up.
            QCoro::waitFor(m_state->autoConnectIfEnabled());
            QCOMPARE(m_state->stateName(), QStringLiteral("DISCONNECTED"));
            QVERIFY(!QCoro::waitFor(m_state->toggleConnection(true)));
            QCOMPARE(m_fakes->startedConfigs.size(), 1);
        }
    }

    // Switching off by the user ends every automatic attempt of this visit.
    void userSwitchOff() {
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsAutoConnect), true)));
        openDashboard();
        QCOMPARE(m_state->stateName(), QStringLiteral("CONNECTED"));
        // pressSwitch() hands back nothing to await, so its effect is polled.
        m_state->pressSwitch(false);
        QTRY_COMPARE(m_state->stateName(), QStringLiteral("DISCONNECTED"));
        QVERIFY(m_state->userStopped());
        QVERIFY(m_state->autoConnectDone());
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->cooldown(), 3000);
        QVERIFY(!QCoro::waitFor(m_state->toggleConnection(true)));
        // The configuration step is called directly, past toggleConnection() and its checks. It
        // has to refuse on its own, so that an attempt already through those checks ends here as
        // well.
        QVERIFY(QCoro::waitFor(m_state->buildConfigAndStart(std::nullopt, LoadBalancingStrategy::leastPing,
                                                            true, true, RoutingRuleSet{},
                                                            fiveServers().first())) == false);
        m_state->pressSwitch(true); // a press by hand still connects
        QTRY_COMPARE(m_state->stateName(), QStringLiteral("CONNECTED"));
    }

    // The exit request waits for the stop (at most the limit), then lets the app go.
    void exitListener_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("stopHangs");
        QTest::newRow("proxy") << "proxy" << false;
        QTest::newRow("system proxy cleared first") << "systemProxy" << false;
        QTest::newRow("a stop that hangs is cut at the limit") << "systemProxy" << true;
    }
    void exitListener() {
        QFETCH(QString, mode);
        QFETCH(bool, stopHangs);
        QVERIFY(QCoro::waitFor(setEncryptedString(QString::fromLatin1(prefs::kConnectionType), mode)));
        // Shortened so that the hanging row finishes quickly, yet long enough for a normal stop to
        // be clearly faster.
        dashboardServices().exitStopLimit = std::chrono::milliseconds(400);
        m_fakes->clearProxyHangs = stopHangs;
        openDashboard();

        // Idle: the request goes through untouched.
        QEvent idleQuit(QEvent::Quit);
        // False means that the filter doesn't consume the event: with nothing running, the
        // application quits in the ordinary way.
        QVERIFY(!m_state->engineKeeper()->eventFilter(QCoreApplication::instance(), &idleQuit));

        connectNow();
        QEvent quit(QEvent::Quit);
        QElapsedTimer clock;
        clock.start();
        // sendEvent() runs the application's event filters before it returns, so the keeper is
        // already holding the exit on the next line and the fake's quit hasn't been called.
        QVERIFY(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit));
        QVERIFY(m_state->engineKeeper()->exitHeld());
        QCOMPARE(m_fakes->quits, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_fakes->quits, 1, 3000);
        if (stopHangs) {
            // The limit is 400 ms; the 20 ms below it allow for a timer that fires slightly early.
            // In the other rows the same figure shows that the exit followed the stop instead of
            // waiting for the limit.
            QVERIFY(clock.elapsed() >= 380);
            QCOMPARE(m_fakes->coreStops, 0); // the stop never got past the proxy
            // The proxy is cleared before the core is stopped, so a hanging clear holds back the
            // core's stop too. Once released, the stop still runs to its end although the exit has
            // already been let go.
            m_fakes->clearProxyHangs = false;
            QTRY_COMPARE(m_fakes->coreStops, 1);
        } else {
            QVERIFY(clock.elapsed() < 380);
            QCOMPARE(m_fakes->coreStops, 1);
            QCOMPARE(m_state->stateName(), QStringLiteral("DISCONNECTED"));
        }
        QCOMPARE(m_fakes->proxyCalls.contains(QStringLiteral("clear")), mode == QLatin1String("systemProxy"));
    }

    // Leaving the page stops what runs: a connection, or a start still on its way.
    void pageRemovalStopsConnection_data() {
        QTest::addColumn<int>("phase"); // 0 connected, 1 building, 2 starting
        QTest::newRow("connected") << 0;
        QTest::newRow("while the configuration builds") << 1;
        QTest::newRow("while the desktop proxy is being set") << 2;
    }
    void pageRemovalStopsConnection() {
        QFETCH(int, phase);
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kConnectionType), QStringLiteral("systemProxy"))));
        openDashboard();
        // A QPointer becomes null when its object is deleted. The keeper has to outlive the page
        // long enough to stop what is running, and this is how the test sees it finish and go.
        QPointer<DashboardEngineKeeper> keeper = m_state->engineKeeper();
        QVERIFY(keeper);
        if (phase == 0) {
            connectNow();
        } else if (phase == 1) {
            m_fakes->buildDelayMs = 300;
            // The returned task is dropped, which doesn't cancel a QCoro coroutine: the press
            // continues while the page is taken away.
            m_state->toggleConnection();
            QVERIFY(m_state->connecting());
        } else {
            m_fakes->applyProxyDelayMs = 300;
            m_state->toggleConnection();
            // The fake notes the call before its delay is over, so one entry means that the start
            // is now in the middle of setting the proxy.
            QTRY_COMPARE(m_fakes->proxyCalls.size(), 1);
            QVERIFY(keeper->busy());
        }
        // disposeDashboard() isn't called first, so the destructor alone has to hand the running
        // work over to the keeper.
        m_state.reset(); // the page is removed
        QTRY_VERIFY_WITH_TIMEOUT(!keeper, 3000);
        // Longer than the 300 ms delays, so a build or proxy call that finishes after the page has
        // gone would still have its effect before the checks.
        QTest::qWait(400);
        if (phase == 1) {
            // The configuration is finished after the removal and must be thrown away: nothing was
            // started, so there is nothing to stop either.
            QVERIFY(m_fakes->startedConfigs.isEmpty());
            QCOMPARE(m_fakes->coreStops, 0);
        } else {
            // Here the start was too far along to drop, so it completes and is then undone.
            // "clear" must be the last proxy call, or the desktop would keep pointing at a proxy
            // that no longer runs.
            QCOMPARE(m_fakes->startedConfigs.size(), 1);
            QVERIFY(m_fakes->coreStops >= 1);
            QCOMPARE(m_fakes->proxyCalls.last(), QStringLiteral("clear"));
        }
    }

    // The change action: refused while busy and while connected to one server;
    // otherwise the servers screen (here its stand-in page) opens.
    void changeServerRefusals() {
        openDashboard();
        m_toasts->entries.clear();
        connectNow();
        QCoro::waitFor(m_state->onChangeServerPressed());
        QCOMPARE(m_toasts->texts(), QStringList{QStringLiteral("Please disconnect before switching server")});
        // This stop begins the cooldown, so the next press is refused for being busy and no longer
        // for being connected. The differing messages show which of the two reasons applied.
        QVERIFY(QCoro::waitFor(m_state->toggleConnection()));
        m_toasts->entries.clear();
        QCoro::waitFor(m_state->onChangeServerPressed());
        QCOMPARE(m_toasts->texts(), QStringList{QStringLiteral("Please wait...")});
    }

    // The usage card's figures from the stored info.
    void usageCard_data() {
        // The card appears only when the plan has expired or the data is used up, while the day,
        // amount and colour texts are computed in either case. That is why rows without a card
        // still expect values for them.
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("warning");
        const QString past = QString::number(nowSeconds() - 10);
        QTest::newRow("healthy: no card")
            << QString::fromStdString(planInfo().dump()) << false << "EXP 30 days left"
            << "11.00 MB / 100.00 GB  0.0%"
            << "#12a15e"
            << "";
        // Expiry alone brings up the card and its warning but doesn't colour the bar: that follows
        // data use, and an unlimited plan stays green.
        QTest::newRow("unlimited, expired")
            << QStringLiteral(R"({"plan":{},"expired_at":%1,"transfer_enable":0})").arg(past) << true
            << "EXP Expired"
            << "Unlimited"
            << "#12a15e"
            << "Plan expired.";
        // Absent fields have meanings of their own: without "d" only the 1000 of "u" count, and
        // without "expired_at" the plan is for a lifetime.
        QTest::newRow("used up") << R"({"plan":{},"u":1000,"transfer_enable":1000})" << true << "EXP Lifetime"
                                 << "1000.00 B / 1000.00 B  100%"
                                 << "#d41835"
                                 << "Data exhausted.";
        QTest::newRow("used up and expired")
            << QStringLiteral(R"({"plan":{},"expired_at":%1,"u":1000,"transfer_enable":1000})").arg(past)
            << true << "EXP Expired"
            << "1000.00 B / 1000.00 B  100%"
            << "#d41835"
            << "Plan expired & data exhausted.";
        // 800 of 1000 is exactly 80 %, and the amber range includes that boundary.
        QTest::newRow("at 80 % amber")
            << R"({"plan":{},"u":800,"transfer_enable":1000})" << false << "EXP Lifetime"
            << "800.00 B / 1000.00 B  80%"
            << "#b6770a"
            << "";
        // 7999 of 10000 is 79.99 %. The text rounds it to "80%", but the colour is chosen from the
        // unrounded share and so stays green.
        QTest::newRow("just below 80 % green")
            << R"({"plan":{},"u":7999,"transfer_enable":10000})" << false << "EXP Lifetime"
            << "7.81 KB / 9.77 KB  80%"
            << "#12a15e"
            << "";
    }
    void usageCard() {
        QFETCH(QString, info);
        QFETCH(bool, shown);
        QFETCH(QString, days);
        QFETCH(QString, amount);
        QFETCH(QString, color);
        QFETCH(QString, warning);
        storeInfoText(info);
        openDashboard();
        QCOMPARE(m_state->showUsageCard(), shown);
        QCOMPARE(m_state->usageDaysText(), days);
        QCOMPARE(m_state->usageAmountText(), amount);
        QCOMPARE(m_state->usageBarColor().name(), color);
        QCOMPARE(m_state->usageWarningText(), warning);
        // An empty object as plan still counts as having one, so none of the rows may cause the
        // purchase prompt.
        QVERIFY(!m_state->buyFirstPrompted());
    }

    // Without a plan the page asks once to buy one.
    void buyFirstPromptOnce() {
        storeInfo(std::nullopt);
        openDashboard();
        QVERIFY(m_state->buyFirstPrompted());
        QCOMPARE(m_toasts->texts().count(QStringLiteral("Please purchase a plan first!!")), 1);
        // Rebuilding is what could bring the prompt up again, so it is done twice, and the short
        // wait lets a queued toast arrive before the count.
        m_state->rebuild();
        m_state->rebuild();
        QTest::qWait(20);
        QCOMPARE(m_toasts->texts().count(QStringLiteral("Please purchase a plan first!!")), 1);
        QCOMPARE(m_state->idText(), QString());
    }

    // The device line: the id shortened, copied whole.
    void deviceIdCard() {
        QTemporaryDir dir;
        const QString release =
            test::writeTestFile(dir, QStringLiteral("os-release"), "NAME=\"Debian GNU/Linux\"\nID=debian\n");
        // The machine id is a pipe, so the id stays unknown until the test writes it.
        const QString machine = dir.filePath(QStringLiteral("machine-id"));
        // Opening a pipe for reading waits until someone opens it for writing. The card's reading
        // must therefore happen away from this thread, or creating the card would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(machine).constData(), 0600), 0);
        const DeviceIdentitySources before = deviceIdentitySources();
        setDeviceIdentitySources({{release}, machine});
        // The id is the MD5 of name, system id and machine id joined by colons. The file's line
        // end isn't part of it, although the test writes one below.
        const QString expected =
            md5Hex(QStringLiteral("Debian GNU/Linux:debian:0123456789abcdef0123456789abcdef"));

        DeviceIdCardState card;
        QCOMPARE(card.shownText(), QStringLiteral("..."));
        card.copyHardwareId(); // nothing while unknown
        QVERIFY(m_toasts->entries.isEmpty());
        QFile writer(machine);
        // Opening for writing waits in turn for a reader, so getting past this line means that the
        // card has begun to read.
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("0123456789abcdef0123456789abcdef\n");
        writer.close();
        QTRY_VERIFY(card.known());
        QCOMPARE(card.hardwareIdValue(), expected);
        // Of the 32 hex digits the card shows the first 8 and the last 6 around an ellipsis, while
        // the clipboard gets all 32.
        QCOMPARE(card.shownText(), expected.left(8) + QChar(0x2026) + expected.right(6));
        card.copyHardwareId();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QCOMPARE(m_toasts->texts(), QStringList{QStringLiteral("Device ID copied")});
        // The sources are a global setting, so the earlier ones are put back for whatever runs
        // next.
        setDeviceIdentitySources(before);
    }
};

// Creates the application object that the event loop, the quit events and the clipboard check
// depend on.
QTEST_MAIN(TestDashboardState)
#include "tst_dashboard_state.moc"
