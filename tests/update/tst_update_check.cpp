// The update check against the fake HTTPS backend with a clock the test moves: the
// 30-minute gate, the first Linux entry, the version comparison, the one prompt per run,
// and every malformed answer ending silently with a retry 30 minutes later.

#include "AppUpdateCheck.h"
#include "FakeBackend.h"
#include "TaskWait.h"

#include <QTest>

using namespace quolva;
using namespace quolva::test;
using json = nlohmann::ordered_json;

namespace {

// In milliseconds, the unit of the test clock, so the 30-minute gate is 30 * kMinute = 1,800,000.
constexpr qint64 kMinute = 60 * 1000;

// Every field is well formed and only the code varies, so whether a prompt opens depends on how
// that code compares with the installed build number. The nested pairs of key and value make
// nlohmann build an object rather than an array.
json linuxEntry(qint64 code) {
    return {{"device", "Linux"},         {"version_name", "1.2.0"}, {"version_code", code},
            {"link", "https://x/q.deb"}, {"sha256", "ab"},          {"page", "https://x/"}};
}

} // namespace

// Lets a FakeAnswer travel through the QVariant behind addColumn and QFETCH. The macro specialises
// a Qt template, so it has to stay outside the namespaces.
Q_DECLARE_METATYPE(quolva::test::FakeAnswer)

class TestUpdateCheck : public QObject {
    Q_OBJECT

    FakeBackend m_backend;
    // Not rewound between tests, so tests may rely only on differences from the current value.
    qint64 m_now = 1'800'000'000'000;
    QList<AppUpdateInfo> m_opened;
    int m_beforeInstallRuns = 0;

    int requestsSent() const { return int(m_backend.requestsTo(QStringLiteral("app_update")).size()); }

    void answerWith(const json& list) {
        m_backend.setAnswer(QStringLiteral("app_update"), FakeAnswer::json(list));
    }

    // One call of the check; waits for its request's answer to be handled.
    bool check() {
        // Taken before the call, so that the wait below looks for exactly one request more. When
        // the check refuses to send, nothing is waited for.
        const int before = requestsSent();
        const bool sent = checkAppUpdate([this]() -> QCoro::Task<> {
            ++m_beforeInstallRuns;
            co_return;
        });
        if (sent) {
            QUOLVA_WAIT_FOR(requestsSent() == before + 1, 5000);
            // The backend having recorded the request does not mean the client has handled the
            // answer; this runs the event loop a little longer so that m_opened is settled before
            // the caller looks at it.
            QTest::qWait(100);
        }
        return sent;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_backend.start());
        m_backend.useAsDeployment();
    }

    void init() {
        // The check keeps its state outside this object. Left over from an earlier test, a recent
        // request or a shown prompt would make the next check() return false.
        resetAppUpdateCheck();
        m_backend.clearSwitches();
        // Tests compare requestsSent() with absolute counts, so each must start from zero.
        m_backend.clearRequests();
        m_opened.clear();
        AppUpdateCheckServices& services = appUpdateCheckServices();
        // Reads the member on every call, so moving m_now is enough to move the clock.
        services.now = [this] { return m_now; };
        services.installedBuildNumber = [] { return QStringLiteral("5"); };
        // Records the offer in place of a real screen, which lets the program run without a GUI.
        services.openUpdateScreen = [this](const AppUpdateInfo& info, BeforeInstall) {
            m_opened.append(info);
        };
    }

    void gateOfThirtyMinutes() {
        // Equal to the installed 5, so no prompt opens. A prompt would block the later checks by
        // itself and hide what the gate does.
        answerWith(json::array({linuxEntry(5)}));
        QVERIFY(check());
        m_now += 10 * kMinute;
        QVERIFY(!check());
        QCOMPARE(requestsSent(), 1);
        // Exactly 30 minutes after the first request goes ahead.
        m_now += 20 * kMinute - 1;
        // 10 minutes plus 20 minutes less 1 ms is 1,799,999 ms since the first request, one short
        // of the gate. The refused call at 10 minutes must not have restarted the interval, or the
        // call 1 ms later would be refused too.
        QVERIFY(!check());
        m_now += 1;
        QVERIFY(check());
        QCOMPARE(requestsSent(), 2);
        // The clock set back a day: the next check does not wait for it to catch up.
        m_now -= 24 * 60 * kMinute;
        QVERIFY(check());
        QCOMPARE(requestsSent(), 3);
        QVERIFY(m_opened.isEmpty());
    }

    void decidesOnTheFirstLinuxEntry_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<qint64>("code");
        // The lowercase "linux" entry shows that the device name is matched with its case.
        QTest::newRow("other platforms only")
            << QByteArray(R"([{"device":"Android","version_code":99},{"device":"linux","version_code":99}])")
            << false << qint64(0);
        // Picking the highest code would find 9 and open; the first entry's 5 is not newer than
        // the installed 5.
        QTest::newRow("two Linux entries, the first counts")
            << QByteArray(R"([{"device":"Linux","version_code":5},{"device":"Linux","version_code":9}])")
            << false << qint64(0);
        QTest::newRow("the first Linux entry is newer")
            << QByteArray(R"([{"device":"iOS","version_code":1},{"device":"Linux","version_code":6},)"
                          R"({"device":"Linux","version_code":4}])")
            << true << qint64(6);
        QTest::newRow("equal build number")
            << QByteArray(R"([{"device":"Linux","version_code":5}])") << false << qint64(0);
        // A null version name and absent link and checksum still count as a valid offer.
        QTest::newRow("without link or checksum")
            << QByteArray(R"([{"device":"Linux","version_code":7,"version_name":null}])") << true
            << qint64(7);
    }
    void decidesOnTheFirstLinuxEntry() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, opens);
        QFETCH(qint64, code);
        m_backend.setAnswer(QStringLiteral("app_update"), FakeAnswer::text(answer, "application/json"));
        QVERIFY(check());
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(m_opened.first().versionCode, code);
            QVERIFY(appUpdateCheckState().updatePromptShown);
        }
    }

    void opensOnceAndThenAsksNoMore() {
        answerWith(json::array({linuxEntry(6)}));
        QVERIFY(check());
        QCOMPARE(m_opened.size(), 1);
        const AppUpdateInfo& info = m_opened.first();
        QCOMPARE(info.versionName, std::optional<QString>(QStringLiteral("1.2.0")));
        QCOMPARE(info.link, std::optional<QString>(QStringLiteral("https://x/q.deb")));
        QCOMPARE(info.sha256, std::optional<QString>(QStringLiteral("ab")));
        QCOMPARE(info.page, std::optional<QString>(QStringLiteral("https://x/")));
        // 31 minutes is past the gate each time, so these refusals come from the prompt already
        // shown, and the unchanged request count proves nothing was sent.
        for (int i = 1; i <= 3; ++i) {
            m_now += 31 * kMinute;
            QVERIFY(!check());
        }
        QCOMPARE(requestsSent(), 1);
        QCOMPARE(m_opened.size(), 1);
    }

    void malformedAnswersEndSilentlyAndRetryLater_data() {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("installed");
        const auto jsonText = [](const char* text) { return FakeAnswer::text(text, "application/json"); };
        QTest::newRow("failed request")
            << FakeAnswer::error(500, QStringLiteral("down")) << QStringLiteral("5");
        QTest::newRow("empty answer") << FakeAnswer::empty() << QStringLiteral("5");
        QTest::newRow("not JSON") << FakeAnswer::text("<html>") << QStringLiteral("5");
        QTest::newRow("an object") << jsonText(R"({"device":"Linux","version_code":9})")
                                   << QStringLiteral("5");
        // The second entry alone would open a prompt, so one bad element has to spoil the whole
        // list.
        QTest::newRow("element not an object")
            << jsonText(R"([3,{"device":"Linux","version_code":9}])") << QStringLiteral("5");
        QTest::newRow("version code missing") << jsonText(R"([{"device":"Linux"}])") << QStringLiteral("5");
        QTest::newRow("version code a text")
            << jsonText(R"([{"device":"Linux","version_code":"9"}])") << QStringLiteral("5");
        QTest::newRow("version code a fraction")
            << jsonText(R"([{"device":"Linux","version_code":9.5}])") << QStringLiteral("5");
        // An optional field may be missing, but one of the wrong type rejects the answer even
        // though 9 is newer than 5.
        QTest::newRow("link a number")
            << jsonText(R"([{"device":"Linux","version_code":9,"link":1}])") << QStringLiteral("5");
        QTest::newRow("sha256 a list")
            << jsonText(R"([{"device":"Linux","version_code":9,"sha256":[]}])") << QStringLiteral("5");
        QTest::newRow("build number not an integer")
            << jsonText(R"([{"device":"Linux","version_code":9}])") << QStringLiteral("1.0");
        QTest::newRow("stalled") << FakeAnswer::stalled() << QStringLiteral("5");
    }
    void malformedAnswersEndSilentlyAndRetryLater() {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, installed);
        // Captured by value because the service keeps the lambda after this function returns early
        // on a failed assertion.
        appUpdateCheckServices().installedBuildNumber = [installed] { return installed; };
        m_backend.setAnswer(QStringLiteral("app_update"), answer);
        // True means only that a request went out, not that its answer was usable.
        QVERIFY(check());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!appUpdateCheckState().updatePromptShown);
        // A failed attempt still starts the interval: refused at 29 minutes, allowed at 30.
        m_now += 29 * kMinute;
        QVERIFY(!check());
        m_now += kMinute;
        m_backend.clearSwitches();
        // Below the default offer of 2, so the retry has something newer to open.
        appUpdateCheckServices().installedBuildNumber = [] { return QStringLiteral("1"); };
        QVERIFY(check());
        // The fake backend's default list offers version code 2 for Linux.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().versionCode, 2);
    }

    void requestCarriesTheClientsHeaders() {
        // An empty list is enough here, as only the request is examined.
        answerWith(json::array());
        QVERIFY(check());
        const RecordedRequest request = m_backend.requestsTo(QStringLiteral("app_update")).first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Quolva"));
        QVERIFY(request.hasHeader("X-Hwid"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
