// The dashboard's texts from the facts of its state: the headline, the IP line,
// the traffic cells, which mode and profile the page shows, the selected-server
// card and the usage card.

#include "DashboardPresenter.h"

#include <QTest>

using namespace quolva;
namespace presenter = quolva::dashboardPresenter;

namespace {

// Feeds plain values to the presenter's functions and compares the exact texts, colours and
// indices they return, with no window, backend or stored settings behind them. Qt Test runs
// statusTexts, shownMode and usageCard once for each row of the slot with the same name plus
// _data, and the column names tie the two together. serverCard holds its cases inline. No state
// passes between slots, so a row can be added or changed without touching the others.
const QString kSeparator = QStringLiteral(" \u00B7 ");

using OptionalText = std::optional<QString>;
using OptionalBool = std::optional<bool>;
using OptionalInt = std::optional<int>;

} // namespace

class TestDashboardPresenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusTexts_data() {
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<bool>("cooldown");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<OptionalText>("ip");
        QTest::addColumn<OptionalText>("location");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("ipLine");
        QTest::addColumn<QString>("traffic");
        QTest::addColumn<QString>("time");
        const OptionalText ip = QStringLiteral("203.0.113.7");
        const OptionalText hanoi = QStringLiteral("Hanoi");
        QTest::newRow("disconnected, IP known")
            << false << false << false << ip << hanoi << "Disconnected"
            << "Real IP" + kSeparator + "203.0.113.7" + kSeparator + "Hanoi"
            << "--"
            << "00:00:00";
        // A missing address reads as a check in progress. The label depends on the connected flag
        // alone: New IP when connected, Real IP otherwise.
        QTest::newRow("connected, being checked")
            << false << false << true << OptionalText() << OptionalText() << "Connected"
            << "New IP" + kSeparator + "checking..."
            << "1.50 KB"
            << "01:02:03";
        // Without a location the line ends after the address, with no trailing separator.
        QTest::newRow("connected, no location")
            << false << false << true << ip << OptionalText() << "Connected"
            << "New IP" + kSeparator + "203.0.113.7"
            << "1.50 KB"
            << "01:02:03";
        QTest::newRow("cooldown") << false << true << false << ip << hanoi << "Please wait..."
                                  << "Real IP" + kSeparator + "203.0.113.7" + kSeparator + "Hanoi"
                                  << "--"
                                  << "00:00:00";
        // Both flags are set here, which fixes the order of the tests in headline(): connecting
        // first, then the cooldown.
        QTest::newRow("connecting wins over the cooldown")
            << true << true << false << ip << hanoi << "Connecting..."
            << "Real IP" + kSeparator + "203.0.113.7" + kSeparator + "Hanoi"
            << "--"
            << "00:00:00";
    }
    void statusTexts() {
        QFETCH(bool, connecting);
        QFETCH(bool, cooldown);
        QFETCH(bool, connected);
        QFETCH(OptionalText, ip);
        QFETCH(OptionalText, location);
        QTEST(presenter::headline(connecting, cooldown, connected), "headline");
        QTEST(presenter::ipLine(connected, ip, location), "ipLine");
        // Every row passes the same 1536 bytes and the same 01:02:03, so the "--" and 00:00:00 in
        // the rows come from the connected flag, not from empty counters.
        QTEST(presenter::trafficText(connected, 1536), "traffic");
        QTEST(presenter::timeText(connected, QStringLiteral("01:02:03")), "time");
    }

    // While a connection runs the page shows how it was built; once disconnected,
    // the settings.
    void shownMode_data() {
        QTest::addColumn<ConnectionState>("state");
        QTest::addColumn<OptionalBool>("builtBalanced");
        QTest::addColumn<OptionalInt>("builtProfile");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("balanced");
        QTest::addColumn<int>("profile");
        constexpr auto on = ConnectionState::connected;
        constexpr auto off = ConnectionState::disconnected;
        // The build and the setting disagree, and the running connection wins: balanced although
        // the setting is off, profile 2 although 1 is stored.
        QTest::newRow("connected balanced, setting since off")
            << on << OptionalBool(true) << OptionalInt(2) << false << true << 2;
        QTest::newRow("connected single, setting since on")
            << on << OptionalBool(false) << OptionalInt() << true << false << 1;
        // When the build is not known, the setting and the stored profile fill in even while
        // connected.
        QTest::newRow("connected, build unknown")
            << on << OptionalBool() << OptionalInt() << true << true << 1;
        // What the last connection was built with no longer counts after a disconnect: built
        // balanced with profile 2, yet the setting (off) and profile 1 are shown.
        QTest::newRow("disconnected: the settings")
            << off << OptionalBool(true) << OptionalInt(2) << false << false << 1;
        QTest::newRow("disconnected balanced: the stored profile")
            << off << OptionalBool(true) << OptionalInt(2) << true << true << 1;
    }
    void shownMode() {
        QFETCH(ConnectionState, state);
        QFETCH(OptionalBool, builtBalanced);
        QFETCH(OptionalInt, builtProfile);
        QFETCH(bool, setting);
        QFETCH(bool, balanced);
        QFETCH(int, profile);
        // The mode is worked out first, because effectiveProfile() takes it as an input.
        const bool shown = presenter::effectiveLoadBalanced(state, builtBalanced, setting);
        QCOMPARE(shown, balanced);
        // The stored profile is 1.
        QCOMPARE(presenter::effectiveProfile(state, shown, builtProfile, 1).index, profile);
    }

    void serverCard() {
        const LoadBalancingProfile profile = loadBalancingProfileAt(2);
        ServerSelection selection;
        ServerEntry tokyo;
        tokyo.flag = QStringLiteral("JP");
        tokyo.name = QStringLiteral("Tokyo");
        selection.servers = QList<ServerEntry>{tokyo};
        selection.selectedIndex = 0;

        // The same selection holds Tokyo in both calls; in balanced mode the profile stands in for
        // the selected server.
        const ServerEntry balanced = presenter::shownEntry(true, profile, selection);
        QCOMPARE(presenter::serverFlag(balanced), QStringLiteral("AUTO"));
        QCOMPARE(presenter::serverTitle(balanced), profile.title);
        const ServerEntry single = presenter::shownEntry(false, profile, selection);
        QCOMPARE(presenter::serverTitle(single), QStringLiteral("Tokyo"));
        // An entry without flag and name falls back to fixed texts instead of leaving the card
        // blank.
        QCOMPARE(presenter::serverFlag(ServerEntry()), QStringLiteral("VN"));
        QCOMPARE(presenter::serverTitle(ServerEntry()), QStringLiteral("Vietnam"));

        // The conditions overlap on purpose, to fix their order: a refresh hides the balanced
        // text, and the balanced text hides Connected.
        QCOMPARE(presenter::serverSubtitle(true, true, 3, profile.description, true),
                 QStringLiteral("Updating…"));
        QCOMPARE(presenter::serverSubtitle(false, true, 3, QStringLiteral("Round robin"), true),
                 "3 servers" + kSeparator + "Round robin");
        QCOMPARE(presenter::serverSubtitle(false, false, 3, QString(), true), QStringLiteral("Connected"));
        QCOMPARE(presenter::serverSubtitle(false, false, 3, QString(), false), QStringLiteral("Ready"));
    }

    void usageCard_data() {
        QTest::addColumn<OptionalInt>("days");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("daysText");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QColor>("bar");
        const QColor green(0x12, 0xA1, 0x5E);
        const QColor amber(0xB6, 0x77, 0x0A);
        const QColor red(0xD4, 0x18, 0x35);
        // No day count means a plan without an end, and a total of 0 means no data limit.
        QTest::newRow("lifetime, unlimited") << OptionalInt() << qint64(5) << qint64(0) << "EXP Lifetime"
                                             << "Unlimited"
                                             << "" << green;
        QTest::newRow("30 days, a fifth used")
            << OptionalInt(30) << qint64(200) << qint64(1000) << "EXP 30 days left"
            << "200.00 B / 1000.00 B  20%"
            << "" << green;
        // The plan ends below 0 days, not at 0. The usage of 800 / 1000 = 0.8 already turns the
        // bar amber.
        QTest::newRow("0 days is not expired")
            << OptionalInt(0) << qint64(800) << qint64(1000) << "EXP 0 days left"
            << "800.00 B / 1000.00 B  80%"
            << "" << amber;
        // The bar's colour follows usage alone: an expired plan with nothing used stays green.
        QTest::newRow("expired") << OptionalInt(-1) << qint64(0) << qint64(1000) << "EXP Expired"
                                 << "0.00 B / 1000.00 B  0.0%"
                                 << "Plan expired." << green;
        QTest::newRow("exhausted") << OptionalInt(3) << qint64(1000) << qint64(1000) << "EXP 3 days left"
                                   << "1000.00 B / 1000.00 B  100%"
                                   << "Data exhausted." << red;
        // Used and total pick their units separately: 1500 / 1024 = 1.46 KB, while 1000 stays in
        // bytes. The share is capped, so 1.5 reads 100%.
        QTest::newRow("both") << OptionalInt(-2) << qint64(1500) << qint64(1000) << "EXP Expired"
                              << "1.46 KB / 1000.00 B  100%"
                              << "Plan expired & data exhausted." << red;
    }
    void usageCard() {
        QFETCH(OptionalInt, days);
        QFETCH(qint64, used);
        QFETCH(qint64, total);
        PlanUsage usage;
        usage.hasPlan = true;
        usage.days = days;
        usage.used = used;
        usage.total = total;
        // The derived fields are filled in here by hand, since the presenter reads them from the
        // struct. The unlimited flag comes first because it keeps a total of 0 out of the division
        // below.
        usage.unlimited = total < 1;
        usage.fraction = usage.unlimited ? 0 : std::min(1.0, double(used) / double(total));
        usage.exhausted = !usage.unlimited && used >= total;
        // A plan without a day count has no end and so cannot expire.
        usage.expired = days && *days < 0;
        QTEST(presenter::usageDaysText(usage), "daysText");
        QTEST(presenter::usageAmountText(usage), "amount");
        QTEST(presenter::usageWarningText(usage), "warning");
        QTEST(presenter::usageBarColor(usage), "bar");
    }
};

QTEST_GUILESS_MAIN(TestDashboardPresenter)
#include "tst_dashboard_presenter.moc"
