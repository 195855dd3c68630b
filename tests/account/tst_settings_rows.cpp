// The settings screen's account card from the stored subscription info, the
// avatar's initials, the cycle field's rules, the routing rule summary and the
// DNS presets' subtitle.

#include "AccountCard.h"
#include "AppSettingsModel.h"
#include "PreferenceStore.h"
#include "SettingsProvider.h"
#include "SettingsRows.h"
#include "SubscriptionInfo.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {

constexpr qint64 kNowMs = 1'760'000'000'000LL; // 2025-10-09 08:53:20 UTC
constexpr qint64 kNow = kNowMs / 1000;
const QString kDash = QStringLiteral("\u2014");

// Builds the stored JSON for a subscription on the plan "Gold". The defaults stand for an
// allowance of 10 * 2^30 bytes, shown as "10.00 GB", and 1536 bytes used, shown as "1.50 KB" (1536
// / 1024). The expiry is a Json value, so a row can pass a number, a text or null.
Json planInfo(Json expiry, qint64 transfer = 10LL << 30, qint64 u = 1536, qint64 d = 0) {
    Json info = {{"plan", {{"name", "Gold"}}}, {"transfer_enable", transfer}, {"u", u}, {"d", d}};
    // A null expiry leaves the key out altogether; the "lifetime" row depends on that absence.
    if (!expiry.is_null())
        info["expired_at"] = std::move(expiry);
    return info;
}

} // namespace

class SettingsRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The store has to be open before the tests run. English is set because the expected texts,
    // such as "Lifetime" and "days left 1", are the English ones.
    void initTestCase() {
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        readSettingsModel()->setAppLocale(QStringLiteral("en"));
    }

    // The bar is the days left over 30, capped at 1: 1 day gives 1/30, 40 days give 1.0 and an
    // expired plan gives 0. A value of -1 stands for a card without a day count, as for a lifetime
    // plan.
    void accountCard_data() {
        QTest::addColumn<QString>("info"); // JSON text; empty: none stored
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("planLine");

        // The expected dates are formatted in local time, so the calendar day they name depends on
        // the time zone of the machine running the test.
        const QString inMonth = QDateTime::fromSecsSinceEpoch(kNow + 40 * 86400).toString("dd/MM/yyyy");
        const QString yesterday = QDateTime::fromSecsSinceEpoch(kNow - 1).toString("dd/MM/yyyy");
        const QString tomorrow = QDateTime::fromSecsSinceEpoch(kNow + 12 * 3600).toString("dd/MM/yyyy");
        const QString dayAfter = QDateTime::fromSecsSinceEpoch(kNow + 86400).toString("dd/MM/yyyy");
        QTest::newRow("nothing stored")
            << "" << kDash << kDash << kDash << kDash << kDash << -1.0 << "Auto-renew";
        // With a null plan the day count and the amounts stay dashes, yet the expiry date is still
        // shown.
        QTest::newRow("no plan, integer expiry keeps its date")
            << QString::fromStdString(Json{{"plan", nullptr}, {"expired_at", kNow - 1}}.dump()) << kDash
            << yesterday << kDash << kDash << kDash << -1.0 << "Auto-renew";
        QTest::newRow("lifetime") << QString::fromStdString(planInfo(nullptr).dump()) << "Lifetime"
                                  << "Lifetime"
                                  << "10.00 GB"
                                  << "1.50 KB"
                                  << "\u221E" << -1.0 << "Gold";
        QTest::newRow("expired one second ago")
            << QString::fromStdString(planInfo(kNow - 1).dump()) << "Expired" << yesterday << "10.00 GB"
            << "1.50 KB"
            << "0" << 0.0 << "Gold";
        // A started day counts as a whole one: 43200 s is half a day and gives 1.
        QTest::newRow("12 hours ahead") << QString::fromStdString(planInfo(kNow + 12 * 3600).dump())
                                        << "days left 1" << tomorrow << "10.00 GB"
                                        << "1.50 KB"
                                        << "1" << 1.0 / 30 << "Gold";
        QTest::newRow("40 days ahead, full bar") << QString::fromStdString(planInfo(kNow + 40 * 86400).dump())
                                                 << "days left 40" << inMonth << "10.00 GB"
                                                 << "1.50 KB"
                                                 << "40" << 1.0 << "Gold";
        // Exactly 2^30 bytes still reads as 1024.00 MB, not 1.00 GB, so the larger unit begins
        // above the boundary. Zero bytes used gives a dash instead of "0".
        QTest::newRow("1073741824 bytes, nothing used")
            << QString::fromStdString(planInfo(kNow + 40 * 86400, 1073741824, 0, 0).dump()) << "days left 40"
            << inMonth << "1024.00 MB" << kDash << "40" << 1.0 << "Gold";
        // An expiry stored as text still yields the day count, but the date needs an integer and
        // stays a dash. An allowance of 0 reads as unlimited. Exactly 86400 s ahead is 1 day, not
        // rounded up to 2.
        QTest::newRow("no allowance, text expiry")
            << QString::fromStdString(planInfo(std::to_string(kNow + 86400), 0).dump()) << "days left 1"
            << kDash << "\u221E"
            << "1.50 KB"
            << "1" << 1.0 / 30 << "Gold";
        // A plan of the wrong type differs from a null one: the days are counted and the missing
        // allowance reads as unlimited, while the plan line falls back to "Auto-renew".
        QTest::newRow("plan that is not an object")
            << QString::fromStdString(Json{{"plan", "gold"}, {"expired_at", kNow + 86400}}.dump())
            << "days left 1" << dayAfter << "\u221E" << kDash << "1" << 1.0 / 30 << "Auto-renew";
        QTest::newRow("not JSON") << "{oops" << kDash << kDash << kDash << kDash << kDash << -1.0
                                  << "Auto-renew";
    }

    void accountCard() {
        QFETCH(QString, info);
        QFETCH(QString, days);
        QFETCH(QString, until);
        QFETCH(QString, capacity);
        QFETCH(QString, used);
        QFETCH(QString, expiry);
        QFETCH(double, bar);
        QFETCH(QString, planLine);
        // The qualified name is needed because this test method hides the free function of the
        // same name. The fixed time keeps the rows independent of the clock, and the empty email
        // is what gives the dash checked last.
        const AccountCard card = quolva::accountCard(
            parseSubscribeInfo(info.isEmpty() ? std::nullopt : std::optional<QString>(info)), QString(),
            kNowMs);
        QCOMPARE(card.daysText, days);
        QCOMPARE(card.untilText, until);
        QCOMPARE(card.capacityText, capacity);
        QCOMPARE(card.usedText, used);
        QCOMPARE(card.expiryDaysText, expiry);
        QCOMPARE(card.barValue, bar);
        QCOMPARE(card.planLine, planLine);
        QCOMPARE(card.emailText, kDash);
    }

    // Only the part before the @ counts, split at '.', '_', '-' and '+' with empty parts dropped.
    // Two parts give the first letter of both; a single part gives its first two letters, or one
    // if it has no more.
    void initials_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initials");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one letter") << "a@x.io"
                                    << "A";
        QTest::newRow("one part") << "alice@x.io"
                                  << "AL";
        QTest::newRow("two parts") << "john.smith@x.io"
                                   << "JS";
        QTest::newRow("hyphen") << "x-y@x.io"
                                << "XY";
        QTest::newRow("empty first part dropped") << "+john@x.io"
                                                  << "JO";
        QTest::newRow("only separators") << "._@x.io"
                                         << "";
        QTest::newRow("no @") << "bob_lee"
                              << "BL";
        QTest::newRow("first @ only") << "ann@b@c"
                                      << "AN";
    }

    void initials() {
        QFETCH(QString, email);
        QFETCH(QString, initials);
        QCOMPARE(initialsOf(email), initials);
    }

    // An empty field means 660 minutes; anything else is held between 1 and 99999. The 23-digit
    // input is too large for a 64-bit integer and must end at the upper limit too, not wrap or
    // fail to 0.
    void cycleDigitsAndMinutes() {
        QCOMPARE(cycleDigits(QStringLiteral("12a3")), QStringLiteral("123"));
        QCOMPARE(cycleDigits(QStringLiteral("\u0663\u0664 5")), QStringLiteral("5")); // other digits go too
        QCOMPARE(cycleMinutesFromDigits(QString()), 660);
        QCOMPARE(cycleMinutesFromDigits(QStringLiteral("0")), 1);
        QCOMPARE(cycleMinutesFromDigits(QStringLiteral("123456")), 99999);
        QCOMPARE(cycleMinutesFromDigits(QStringLiteral("99999999999999999999999")), 99999);
    }

    // The set's lists are direct, proxy and block, in that order. A list without rules is left out
    // of the summary, and a set with no rules at all gives the general description instead.
    void ruleSummaryAndDns() {
        const RoutingRule r{RoutingMatcherType::domain, QStringLiteral("a.com")};
        QCOMPARE(routingRuleSummary(RoutingRuleSet{}), QStringLiteral("Custom direct / proxy / block rules"));
        QCOMPARE(routingRuleSummary(RoutingRuleSet{{r, r, r}, {r}, {}, QStringLiteral("AsIs")}),
                 QStringLiteral("3 direct \u00B7 1 Via VPN"));
        QCOMPARE(routingRuleSummary(RoutingRuleSet{{}, {}, {r, r}, QStringLiteral("AsIs")}),
                 QStringLiteral("2 block"));
        QCOMPARE(dnsPresetSubtitle(2),
                 QStringLiteral("AdGuard DNS \u00B7 Ch\u1eb7n qu\u1ea3ng c\u00e1o v\u00e0 "
                                "tr\u00ecnh theo d\u00f5i"));
        // Index 9 must still give a usable subtitle, the Google DNS one, not an empty text.
        QVERIFY(dnsPresetSubtitle(9).startsWith(QStringLiteral("Google DNS \u00B7 ")));
    }
};

// No window is opened here, so a core application without a display is enough; it supplies the
// event loop that QCoro::waitFor runs on.
QTEST_GUILESS_MAIN(SettingsRowsTest)
#include "tst_settings_rows.moc"
