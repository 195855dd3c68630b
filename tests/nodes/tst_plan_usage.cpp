// Reading the stored subscription info: days left, the plan usage figures and the
// verdict on whether the stored plan lets a connection start.

#include "SubscriptionInfo.h"

#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {
constexpr qint64 kNowMs = 1'750'000'000'000LL; // a fixed "now", in ms
constexpr qint64 kNowS = kNowMs / 1000;
constexpr qint64 kDay = 86400;
} // namespace

class TestPlanUsage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void daysUntil_data() {
        QTest::addColumn<QString>("expiry"); // JSON
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<bool>("none");
        QTest::addColumn<qint64>("days");
        QTest::newRow("null") << "null" << kNowMs << true << qint64(0);
        QTest::newRow("exactly now") << QString::number(kNowS) << kNowMs << false << qint64(0);
        QTest::newRow("one second past") << QString::number(kNowS - 1) << kNowMs << false << qint64(-1);
        QTest::newRow("36 hours ahead") << QString::number(kNowS + 36 * 3600) << kNowMs << false << qint64(2);
        QTest::newRow("30 days ahead") << QString::number(kNowS + 30 * kDay) << kNowMs << false << qint64(30);
        QTest::newRow("a day and a second past")
            << QString::number(kNowS - kDay - 1) << kNowMs << false << qint64(-2);
        QTest::newRow("numeric text")
            << QStringLiteral("\"%1\"").arg(kNowS + kDay) << kNowMs << false << qint64(1);
        QTest::newRow("unparsable text counts as the epoch")
            << "\"soon\"" << kNowMs << false << -((kNowMs + 86399999) / 86400000);
        QTest::newRow("a fraction is not an integer")
            << "1750000000.5" << kNowMs << false << -((kNowMs + 86399999) / 86400000);
        QTest::newRow("absurdly far ahead does not wrap")
            << "9223372036854775807" << kNowMs << false << qint64(106751991147047LL);
    }
    void daysUntil() {
        QFETCH(QString, expiry);
        QFETCH(qint64, nowMs);
        QFETCH(bool, none);
        QFETCH(qint64, days);
        const auto result = quolva::daysUntil(Json::parse(expiry.toStdString()), nowMs);
        QCOMPARE(!result.has_value(), none);
        if (result)
            QVERIFY2(std::llabs(*result - days) <= (days > 1000000 ? 1 : 0),
                     qPrintable(QString::number(*result)));
    }

    void planUsage_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("hasPlan");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<bool>("exhausted");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("card");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("idText");
        const QString ahead = QString::number(kNowS + 10 * kDay);
        const QString past = QString::number(kNowS - 10);
        QTest::newRow("healthy plan, no card")
            << QStringLiteral(
                   R"({"plan":{},"user_id":7,"expired_at":%1,"u":100,"d":100,"transfer_enable":1000})")
                   .arg(ahead)
            << true << false << false << false << false << 0.2 << "7";
        QTest::newRow("unlimited and expired")
            << QStringLiteral(R"({"plan":{},"id":"u-9","expired_at":%1,"u":5,"d":5,"transfer_enable":0})")
                   .arg(past)
            << true << true << false << true << true << 0.0 << "u-9";
        QTest::newRow("used up exactly")
            << QStringLiteral(R"({"plan":{},"expired_at":null,"u":400,"d":600,"transfer_enable":1000})")
            << true << false << true << false << true << 1.0 << "";
        QTest::newRow("used up and expired")
            << QStringLiteral(R"({"plan":{},"expired_at":%1,"u":2000,"d":0,"transfer_enable":1000})")
                   .arg(past)
            << true << false << true << true << true << 1.0 << "";
        QTest::newRow("no plan") << QStringLiteral(R"({"plan":null,"u":2000,"transfer_enable":1000})")
                                 << false << false << true << false << false << 1.0 << "";
        QTest::newRow("counters as text and fractions")
            << QStringLiteral(R"({"plan":{},"u":"300","d":199.9,"transfer_enable":"1000"})") << true << false
            << false << false << false << 0.499 << "";
        QTest::newRow("counters of the wrong kind count 0")
            << QStringLiteral(R"({"plan":{},"u":[1],"d":{"x":1},"transfer_enable":true})") << true << true
            << false << false << false << 0.0 << "";
        QTest::newRow("counters near the limit do not wrap")
            << QStringLiteral(
                   R"({"plan":{},"u":9223372036854775807,"d":9223372036854775807,"transfer_enable":10})")
            << true << false << true << false << true << 1.0 << "";
        QTest::newRow("negative counters near the limit do not wrap")
            << QStringLiteral(
                   R"({"plan":{},"u":-9223372036854775808,"d":-9223372036854775807,"transfer_enable":10})")
            << true << false << false << false << false << 0.0 << "";
        QTest::newRow("huge counters of every kind")
            << QStringLiteral(R"({"plan":{},"u":18446744073709551615,"d":-1e300,"transfer_enable":1e300})")
            << true << false << false << false << false << 0.0 << "";
    }
    void planUsage() {
        QFETCH(QString, info);
        QFETCH(bool, hasPlan);
        QFETCH(bool, unlimited);
        QFETCH(bool, exhausted);
        QFETCH(bool, expired);
        QFETCH(bool, card);
        QFETCH(double, fraction);
        QFETCH(QString, idText);
        const PlanUsage usage = quolva::planUsage(parseSubscribeInfo(info), kNowMs);
        QCOMPARE(usage.hasPlan, hasPlan);
        QCOMPARE(usage.unlimited, unlimited);
        QCOMPARE(usage.exhausted, exhausted);
        QCOMPARE(usage.expired, expired);
        QCOMPARE(usage.showCard(), card);
        QVERIFY2(std::abs(usage.fraction - fraction) < 1e-9, qPrintable(QString::number(usage.fraction)));
        QCOMPARE(usage.idText, idText);
        QCOMPARE(isDataExhausted(info), !unlimited && exhausted);
    }

    void unreadableInfo() {
        for (const QString& text :
             {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("\"x\"")}) {
            QVERIFY(!parseSubscribeInfo(text));
            QVERIFY(!quolva::planUsage(parseSubscribeInfo(text), kNowMs).hasPlan);
            QVERIFY(!isDataExhausted(text));
        }
        QVERIFY(!isDataExhausted(std::nullopt));
    }

    void canConnect_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("present");
        QTest::addColumn<SubscriptionVerdict>("verdict");
        constexpr auto yes = SubscriptionVerdict::canConnect;
        constexpr auto none = SubscriptionVerdict::noSubscription;
        constexpr auto expired = SubscriptionVerdict::expired;
        QTest::newRow("nothing stored") << "" << false << none;
        QTest::newRow("not JSON") << "{oops" << true << none;
        QTest::newRow("a list") << "[]" << true << none;
        QTest::newRow("plan missing") << R"({"expired_at":null})" << true << none;
        QTest::newRow("plan null") << R"({"plan":null})" << true << none;
        QTest::newRow("no end date") << R"({"plan":{}})" << true << yes;
        QTest::newRow("end date null") << R"({"plan":{},"expired_at":null})" << true << yes;
        QTest::newRow("ends ahead") << QStringLiteral(R"({"plan":{},"expired_at":%1})").arg(kNowS + 60)
                                    << true << yes;
        QTest::newRow("ends this very second")
            << QStringLiteral(R"({"plan":{},"expired_at":%1})").arg(kNowS) << true << yes;
        QTest::newRow("ended") << QStringLiteral(R"({"plan":{},"expired_at":%1})").arg(kNowS - 1) << true
                               << expired;
        QTest::newRow("end date as text")
            << QStringLiteral(R"({"plan":{},"expired_at":"%1"})").arg(kNowS + 60) << true << none;
    }
    void canConnect() {
        QFETCH(QString, info);
        QFETCH(bool, present);
        QFETCH(SubscriptionVerdict, verdict);
        QCOMPARE(canConnectFromSubscription(present ? std::optional<QString>(info) : std::nullopt, kNowMs),
                 verdict);
    }
};

QTEST_GUILESS_MAIN(TestPlanUsage)
#include "tst_plan_usage.moc"
