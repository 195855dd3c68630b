/*
 * Drives the API client against in-process fake backends and checks both sides of each exchange:
 * what the server recorded and what the caller got back. A slot usually programs an answer, waits
 * for the coroutine to end, then reads the result, the recorded request or the process-wide last
 * status and message. The stored token reaches the client through the store's file, not through
 * the in-memory preferences. Backend, token and device sources are shared by the slots, so the
 * reset before each run is what keeps them independent. Process exit, server messages and
 * redaction of credentials in diagnostics are covered at the end.
 */
#include "ApiClient.h"
#include "BackendEndpoints.h"
#include "DeploymentSettings.h"
#include "DeviceIdentity.h"
#include "FakeBackend.h"
#include "LogRedaction.h"
#include "PlatformStore.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "PrefsCipher.h"
#include "support/TestFiles.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using json = nlohmann::ordered_json;

// Test data columns travel through QVariant, so this type must be registered before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Filled by captureMessage while that handler is installed. It is global because a Qt message
// handler is a plain function and has no object to write to.
QStringList g_logged;

// Compact text makes JSON comparisons strict about type and member order: the number 1 and the
// string "1" give different dumps, and a mismatch prints readably.
QString dumped(const json& value) {
    return QString::fromStdString(value.dump());
}

// Records the text only and passes nothing on, so messages do not reach the console while this
// handler is installed.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_logged << text;
}

} // namespace

// Qt Test runs the private slots in the order of declaration; a slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class ApiClientTest : public QObject {
    Q_OBJECT

private:
    // Holds the fake identity files; the directory is deleted together with the test object.
    QTemporaryDir m_dir;
    FakeBackend m_backend;
    // The blank, '+', '/' and '=' each change meaning in a query when left unencoded, so a token
    // sent carelessly would not come back equal.
    const QString m_storedToken = QStringLiteral("stored tok+en/=");

    QString write(const QString& name, const QByteArray& content) {
        return test::writeTestFile(m_dir, name, content);
    }

    // Writes the token straight into the store's file, behind the back of the in-memory copy,
    // the way another writer would.
    void storeTokenOnDisk(const std::optional<QString>& token) {
        // A separate store object on the same default file, alive for this call only, so the
        // preferences already open in memory are not told of the change.
        PlatformStore disk(PlatformStore::defaultFilePath());
        const QString key = PreferenceStore::storedKey(QString::fromLatin1(prefs::kAuthData));
        // No token is written as an invalid QVariant. A failing QVERIFY returns from this helper
        // alone: the test is marked as failed, but the calling slot runs on.
        QVERIFY(disk.write(key, token ? QVariant(encryptPrefText(*token)) : QVariant()));
    }

    // Runs an event loop until the task has ended, which lets an ordinary slot use coroutines. The
    // task is taken by value, so one that was started earlier has to be moved in.
    static ApiResult wait(QCoro::Task<ApiResult> task) { return QCoro::waitFor(std::move(task)); }

private Q_SLOTS:
    // Runs once, before every other slot. The preference store is opened and the backend made the
    // deployment here, because the later slots use the default endpoints and the stored token
    // without further setup.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        QVERIFY(m_backend.start());
        m_backend.useAsDeployment();
        DeviceIdentitySources sources;
        // The accented letters in PRETTY_NAME are deliberate input: deviceHeadersAndUserAgent
        // expects them to be missing from the header.
        sources.osReleasePaths = {write(QStringLiteral("os-release"),
                                        "NAME=\"Test OS\"\nID=testos\nPRETTY_NAME=\"Tèst OS 2 (Mùa)\"\n")};
        // The file ends with a newline, while the hardware id expected later is computed from the
        // machine id without it.
        sources.machineIdPath = write(QStringLiteral("machine-id"), "4f1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e\n");
        setDeviceIdentitySources(sources);
    }

    // Runs before each slot and again before each data row. Slots leave their answers, recorded
    // requests and token behind, so without this reset a later one would start from their state.
    void init() {
        m_backend.clearRequests();
        m_backend.clearSwitches();
        storeTokenOnDisk(std::nullopt);
    }

    // A token that another writer has just put into the file must be used by the very next
    // request, even though the in-memory preferences still show none.
    void tokenStoredJustBeforeTheRequestIsSent() {
        const QString token = m_backend.account().authData; // holds a blank, '+', '/' and '='
        storeTokenOnDisk(token);
        // Guards the premise: if memory already held the token, the request below would prove
        // nothing about reading the file.
        QCOMPARE(readEncryptedString(prefs::kAuthData), std::nullopt); // memory has not seen it yet

        const ApiResult result = wait(apiGet(defaultEndpoints().apiUrl(api::kUserInfo)));
        QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().message));
        QCOMPARE(dumped(result.body()["data"]["email"]), dumped(m_backend.account().email.toStdString()));
        const RecordedRequest request = m_backend.lastRequest();
        // The token travels twice: as a query value, which must decode to the original text, and
        // unencoded in the header.
        QCOMPARE(request.queryValue(QStringLiteral("auth_data")), std::optional<QString>(token));
        QCOMPARE(request.header("authorization"), token.toUtf8());
    }

    // The separate useOverride flag is needed because an override can itself be empty: "no
    // override" falls back to the stored token, while "override with none" suppresses it.
    void tokenSourceFollowsTheOptions_data() {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("useOverride");
        QTest::addColumn<std::optional<QString>>("override");
        QTest::addColumn<std::optional<QString>>("sent");
        const std::optional<QString> none;
        const std::optional<QString> stored = m_storedToken;
        QTest::newRow("stored token") << false << false << none << stored;
        QTest::newRow("override with a token")
            << false << true << std::optional<QString>(QStringLiteral("other"))
            << std::optional<QString>("other");
        QTest::newRow("override set to none sends no token") << false << true << none << none;
        QTest::newRow("guest client sends no token") << true << false << none << none;
        QTest::newRow("guest client ignores an override")
            << true << true << std::optional<QString>(QStringLiteral("other")) << none;
    }
    void tokenSourceFollowsTheOptions() {
        QFETCH(bool, guest);
        QFETCH(bool, useOverride);
        QFETCH(std::optional<QString>, override);
        QFETCH(std::optional<QString>, sent);
        // A token is stored for every row, so the rows that expect none show that it was held back
        // and not merely absent.
        storeTokenOnDisk(m_storedToken);
        const ApiRequestOptions options =
            useOverride ? ApiRequestOptions::withAuthDataOverride(override) : ApiRequestOptions{};
        ApiClient& client = guest ? guestApiClient() : mainApiClient();
        // The result is dropped on purpose; only the request that the backend recorded matters
        // here.
        wait(client.apiGet(m_backend.url(QStringLiteral("json")), {}, options));

        const RecordedRequest request = m_backend.lastRequest();
        QCOMPARE(request.queryValue(QStringLiteral("auth_data")), sent);
        // Without a token the header has to be missing altogether, not present with an empty
        // value.
        QCOMPARE(request.hasHeader("authorization"), sent.has_value());
        if (sent)
            QCOMPARE(request.header("authorization"), sent->toUtf8());
    }

    void deviceHeadersAndUserAgent() {
        QVERIFY(wait(apiGet(m_backend.url(QStringLiteral("json")))).ok());
        const RecordedRequest request = m_backend.lastRequest();
        QCOMPARE(request.header("User-Agent"), QByteArray("Quolva"));
        QCOMPARE(mainApiClient().timeouts().connect, std::chrono::milliseconds(10000));
        // No send limit is set by default, unlike the connect and receive limits around it.
        QVERIFY(!mainApiClient().timeouts().send);
        QCOMPARE(mainApiClient().timeouts().receive,
                 std::optional<std::chrono::milliseconds>(std::chrono::seconds(30)));
        // The id is the MD5 of NAME, ID and machine id joined by colons, all taken from the files
        // written in initTestCase.
        QCOMPARE(request.header("X-Hwid"),
                 md5Hex(QStringLiteral("Test OS:testos:4f1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e")).toLatin1());
        // Letters outside ASCII are dropped, not replaced: "Tèst OS 2 (Mùa)" becomes "Tst OS 2
        // (Ma)". Two blanks, the platform and the app version in brackets follow.
        QCOMPARE(request.header("X-Device"), ("Tst OS 2 (Ma)  Linux (" + readAppVersion() + ")").toLatin1());
    }

    // Two requests that overlap while nothing is cached must share one computation of the hardware
    // id.
    void concurrentRequestsComputeTheHardwareIdOnce() {
        setDeviceIdentitySources(deviceIdentitySources()); // drop the cached value
        // The counter covers the whole process and earlier slots may have raised it, so only the
        // difference is checked.
        const int before = hardwareIdComputationCount();
        // Both tasks are created before either is waited for; waiting for the first one here would
        // let it fill the cache and hide a double computation.
        auto first = apiGet(m_backend.url(QStringLiteral("json")));
        auto second = apiGet(m_backend.url(QStringLiteral("generate_204")));
        QVERIFY(wait(std::move(first)).ok());
        QVERIFY(wait(std::move(second)).ok());
        QCOMPARE(hardwareIdComputationCount(), before + 1);
        const QList<RecordedRequest> requests = m_backend.requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(!requests[0].header("X-Hwid").isEmpty());
        QCOMPARE(requests[0].header("X-Hwid"), requests[1].header("X-Hwid"));
    }

    // The rows cover both ends of the accepted range, 200 and 299, and 400 as the first client
    // error. Redirect statuses have a slot of their own.
    void statusesOutside2xxFail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("201") << 201 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("400") << 400 << false;
        QTest::newRow("401") << 401 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }
    void statusesOutside2xxFail() {
        QFETCH(int, status);
        QFETCH(bool, ok);
        // A 204 answer carries no body, so that row gets an empty answer, and its decoded body is
        // expected to be JSON null.
        m_backend.setAnswer(QStringLiteral("json"),
                            status == 204 ? FakeAnswer::empty(204) : FakeAnswer::json({{"data", 1}}, status));
        const ApiResult result = wait(apiGet(m_backend.url(QStringLiteral("json"))));
        QCOMPARE(result.ok(), ok);
        // The process-wide status is updated by successes and failures alike.
        QCOMPARE(lastStatusCode(), std::optional<int>(status));
        if (ok) {
            QCOMPARE(result.response().statusCode, status);
            QCOMPARE(dumped(result.body()),
                     status == 204 ? QStringLiteral("null") : QStringLiteral("{\"data\":1}"));
        } else {
            QCOMPARE(result.error().kind, ApiErrorKind::badResponse);
            QCOMPARE(result.error().statusCode, std::optional<int>(status));
        }
    }

    // The failure arrives after about 100 ms and the success after about 300 ms. Each result must
    // keep its own status, while the process-wide one ends at that of the later answer.
    void overlappingRequestsKeepTheirOwnStatus() {
        FakeAnswer slowFailure = FakeAnswer::error(400, QStringLiteral("bad input"));
        slowFailure.delayMs = 100;
        m_backend.setAnswer(QStringLiteral("api/v3/passport/auth/forget"), slowFailure);
        FakeAnswer slowerSuccess = FakeAnswer::json({{"data", true}});
        slowerSuccess.delayMs = 300;
        m_backend.setAnswer(QStringLiteral("json"), slowerSuccess);

        auto failing =
            apiPost(m_backend.url(QStringLiteral("api/v3/passport/auth/forget")), json{{"email", "a"}});
        auto passing = apiGet(m_backend.url(QStringLiteral("json")));
        // Both requests are already under way, so waiting for the failing one first does not delay
        // the other.
        const ApiResult failed = wait(std::move(failing));
        const ApiResult passed = wait(std::move(passing));
        QVERIFY(passed.ok());
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error().statusCode, std::optional<int>(400));
        QCOMPARE(failed.error().serverMessage, std::optional<QString>(QStringLiteral("bad input")));
        QCOMPARE(lastStatusCode(), std::optional<int>(200)); // the process-wide value moved on
    }

    void bodiesAreSentAsJsonOrForm() {
        const json body = {{"email", "a@b.c"}, {"password", "p+w&d=1 x"}, {"email_code", ""}, {"n", 5}};
        QVERIFY(wait(apiPost(m_backend.url(QStringLiteral("api/v3/passport/auth/forget")), body)).ok());
        RecordedRequest request = m_backend.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compares exact bytes, so the body must follow insertion order: a sorting JSON type would
        // put "email_code" and "n" before "password". The empty "email_code" must be sent too.
        QCOMPARE(request.body, QByteArray::fromStdString(body.dump())); // member order kept

        storeTokenOnDisk(m_backend.account().authData);
        // The number 11 has to arrive as the text "11". The note checks the escaping: a bare '+'
        // would be read as a blank, and a bare '&' would start a new field named "d".
        const json form = {{"device_id", 11}, {"subscription_id", "1"}, {"note", "a+b c&d"}};
        const ApiResult result = wait(apiPost(m_backend.url(QString::fromLatin1(api::kDeviceForget)), form,
                                              ApiRequestOptions::formBody()));
        QVERIFY(result.ok());
        QCOMPARE(dumped(result.body()), QStringLiteral("{\"data\":true}"));
        request = m_backend.lastRequest();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.formValue(QStringLiteral("device_id")), std::optional<QString>("11"));
        QCOMPARE(request.formValue(QStringLiteral("subscription_id")), std::optional<QString>("1"));
        QCOMPARE(request.formValue(QStringLiteral("note")), std::optional<QString>("a+b c&d"));
    }

    // The order is fixed: first what the URL already carries, then the caller's parameters, and
    // the token last.
    void queryParametersAreAddedAndEncoded() {
        storeTokenOnDisk(m_storedToken);
        const ApiQuery query{{QStringLiteral("subscription_id"), QStringLiteral("2")},
                             {QStringLiteral("q"), QStringLiteral("x y+z&w=ĐÜ")}};
        QVERIFY(wait(apiGet(m_backend.url(QStringLiteral("json?keep=1")), query)).ok());
        const RecordedRequest request = m_backend.lastRequest();
        const QList<std::pair<QString, QString>> expected{{"keep", "1"},
                                                          {"subscription_id", "2"},
                                                          {"q", QStringLiteral("x y+z&w=ĐÜ")},
                                                          {"auth_data", m_storedToken}};
        // Comparing the whole list also catches a duplicated, lost or reordered parameter, which
        // looking up single values would miss.
        QCOMPARE(request.query, expected);
    }

    // Text that parses as JSON is decoded whatever its declared type. Other text becomes a JSON
    // string, unless the answer claims to be JSON; then it is an error. An empty body gives null.
    void answersAreDecoded_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("decoded"); // compact JSON of the decoded body
        QTest::newRow("JSON object") << QByteArray("{\"b\":1,\"a\":[true,null]}")
                                     << QByteArray("application/json") << true
                                     << "{\"b\":1,\"a\":[true,null]}";
        QTest::newRow("JSON without a JSON type")
            << QByteArray("{\"x\":\"y\"}") << QByteArray("text/html") << true << "{\"x\":\"y\"}";
        QTest::newRow("plain text") << QByteArray("dmxlc3M6Ly8=") << QByteArray("text/plain") << true
                                    << "\"dmxlc3M6Ly8=\"";
        QTest::newRow("empty") << QByteArray() << QByteArray("application/json") << true << "null";
        QTest::newRow("broken JSON declared as JSON")
            << QByteArray("{\"data\":") << QByteArray("application/json; charset=utf-8") << false
            << QString();
        // Each of the two invalid bytes turns into one replacement character, written here as the
        // UTF-8 bytes EF BF BD.
        QTest::newRow("text that is not UTF-8")
            << QByteArray("a\xff\xfe") << QByteArray("text/plain") << true << "\"a\xef\xbf\xbd\xef\xbf\xbd\"";
    }
    void answersAreDecoded() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, ok);
        QFETCH(QString, decoded);
        m_backend.setAnswer(QStringLiteral("json"), FakeAnswer::text(body, contentType));
        const ApiResult result = wait(apiGet(m_backend.url(QStringLiteral("json"))));
        QCOMPARE(result.ok(), ok);
        if (ok) {
            QCOMPARE(dumped(result.body()), decoded);
            // The raw body keeps the received bytes even where decoding had to replace some of
            // them.
            QCOMPARE(result.response().rawBody, body);
        } else {
            QCOMPARE(result.error().cause, ApiErrorCause::format);
            // The exchange itself succeeded, so the error still carries status 200; only its cause
            // tells that the content was unusable.
            QCOMPARE(result.error().statusCode, std::optional<int>(200));
        }
    }

    void redirectsAreFollowedForGetOnly() {
        // A second backend listens on another port, which makes it a different origin although the
        // host is the same.
        FakeBackend other;
        QVERIFY(other.start());
        storeTokenOnDisk(m_storedToken);

        // Builds an answer without a body whose Location is either a path on the same server or a
        // full URL.
        const auto redirectTo = [](const QString& location, int status = 302) {
            FakeAnswer answer = FakeAnswer::empty(status);
            answer.headers.append({QByteArray("Location"), location.toUtf8()});
            return answer;
        };

        // Same origin: followed with the token header.
        m_backend.setAnswer(QStringLiteral("moved"), redirectTo(QStringLiteral("/json")));
        ApiResult result = wait(apiGet(m_backend.url(QStringLiteral("moved"))));
        QVERIFY(result.ok());
        QCOMPARE(dumped(result.body()["city"]), QStringLiteral("\"Hanoi\""));
        QCOMPARE(m_backend.lastRequest().path, QStringLiteral("json"));
        // The request looked at is the one after the redirect, so this proves that the token
        // header was sent again to the same origin.
        QCOMPARE(m_backend.lastRequest().header("authorization"), m_storedToken.toUtf8());

        // Another origin: followed, but the token header stays home.
        m_backend.setAnswer(QStringLiteral("moved"), redirectTo(other.url(QStringLiteral("json")), 301));
        result = wait(apiGet(m_backend.url(QStringLiteral("moved"))));
        QVERIFY(result.ok());
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(!other.lastRequest().hasHeader("authorization"));
        // The redirect target has no auth_data in its URL, and the client must not add it for the
        // foreign host either.
        QVERIFY(!other.lastRequest().queryValue(QStringLiteral("auth_data")));
        QCOMPARE(other.lastRequest().header("User-Agent"), QByteArray("Quolva"));

        // Never down to plain HTTP, never for POST, never without end.
        m_backend.setAnswer(QStringLiteral("moved"), redirectTo(QStringLiteral("http://127.0.0.1:1/json")));
        result = wait(apiGet(m_backend.url(QStringLiteral("moved"))));
        QVERIFY(!result.ok());
        // A redirect that is not followed surfaces as a failure with the redirect's own status.
        QCOMPARE(result.error().statusCode, std::optional<int>(302));
        result = wait(apiPost(m_backend.url(QStringLiteral("moved")), json{{"a", 1}}));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().statusCode, std::optional<int>(302));
        m_backend.setAnswer(QStringLiteral("moved"), redirectTo(QStringLiteral("/moved")));
        // Forgets the earlier requests so that the count below covers the loop alone.
        m_backend.clearRequests();
        result = wait(apiGet(m_backend.url(QStringLiteral("moved"))));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().statusCode, std::optional<int>(302));
        // The first request plus five followed redirects; the sixth 302 is handed back as the
        // error.
        QCOMPARE(m_backend.requests().size(), 6);
    }

    void tokenGoesOnlyToTheApiOrigin() {
        // Real panels serve subscriptions from another domain; that host never sees the session.
        FakeBackend elsewhere;
        QVERIFY(elsewhere.start());
        storeTokenOnDisk(m_storedToken);
        // An override given explicitly is withheld from the foreign host just like the stored
        // token.
        for (const ApiRequestOptions& options :
             {ApiRequestOptions{}, ApiRequestOptions::withAuthDataOverride(QStringLiteral("other"))}) {
            const ApiResult result =
                wait(mainApiClient().apiGet(elsewhere.url(QStringLiteral("json")), {}, options));
            QVERIFY(result.ok());
            const RecordedRequest request = elsewhere.lastRequest();
            QCOMPARE(request.queryValue(QStringLiteral("auth_data")), std::nullopt);
            QVERIFY(!request.hasHeader("authorization"));
        }
        // The counter-check: with the same stored token, a request to the API origin does carry
        // it, so its absence above comes from the origin.
        wait(apiGet(m_backend.url(QStringLiteral("json"))));
        QCOMPARE(m_backend.lastRequest().queryValue(QStringLiteral("auth_data")),
                 std::optional<QString>(m_storedToken));
    }

    // 100000 levels must end as an ordinary format error, not exhaust the stack; 100 levels must
    // still be accepted, so the limit lies somewhere between.
    void overDeepAnswerIsBadData() {
        m_backend.setAnswer(QStringLiteral("json"), FakeAnswer::deeplyNested(100000));
        const ApiResult result = wait(apiGet(m_backend.url(QStringLiteral("json"))));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().cause, ApiErrorCause::format);
        m_backend.setAnswer(QStringLiteral("json"), FakeAnswer::deeplyNested(100));
        QVERIFY(wait(apiGet(m_backend.url(QStringLiteral("json")))).ok());
    }

    void silenceEndsEveryRequestButATrickleIsNotCut() {
        // A client of its own, so the one-second limit does not leak into the shared clients that
        // other slots use.
        ApiClient client;
        ApiTimeouts timeouts;
        // The limit is on silence between pieces of data, not on the whole transfer; the last case
        // below depends on that difference.
        timeouts.receive = std::chrono::milliseconds(1000);
        client.setTimeouts(timeouts);
        const QString url = m_backend.url(QStringLiteral("json"));
        const auto timedOut = [](const ApiResult& result) {
            return !result.ok() && result.error().kind == ApiErrorKind::receiveTimeout;
        };

        m_backend.stall(QStringLiteral("json"));
        QVERIFY(timedOut(wait(client.apiGet(url))));

        QElapsedTimer clock;
        // The status line and headers arrive but the body never does, so having received the head
        // must not switch the limit off.
        m_backend.setAnswer(QStringLiteral("json"), FakeAnswer::headWithoutBody());
        clock.start();
        QVERIFY(timedOut(wait(client.apiGet(url))));
        // Leaves room for the one-second limit on a slow machine, yet stays far below the default
        // of 30 s.
        QVERIFY(clock.elapsed() < 2500);

        // Stops after a few bytes of many announced.
        m_backend.setAnswer(QStringLiteral("json"), FakeAnswer::drip("{\"da", 100, 100 * 1024 * 1024));
        QVERIFY(timedOut(wait(client.apiGet(url))));

        // Takes 2.4 s in all, never silent for a whole second.
        m_backend.setAnswer(QStringLiteral("json"), FakeAnswer::drip(R"({"data": "slow but sure"})", 100));
        clock.restart();
        const ApiResult slow = wait(client.apiGet(url));
        QVERIFY2(slow.ok(), qPrintable(slow.ok() ? QString() : slow.error().message));
        // Shows that the transfer really outlasted the limit: 25 bytes sent 100 ms apart have 24
        // gaps, which makes 2.4 s.
        QVERIFY(clock.elapsed() > 2000);
        QCOMPARE(dumped(slow.body()["data"]), QStringLiteral("\"slow but sure\""));
    }

    // The app went with a request still in flight: its caller was never resumed (its
    // coroutine frames stayed behind, as the leak check at exit reports).
    void requestInFlightAtExitEndsWithAnError() {
        // A separate process is needed because the case depends on the application object being
        // destroyed, which this process cannot do in the middle of its tests.
        QProcess child;
        // Error output goes straight to the test's own, so leak reports stay visible and standard
        // output holds just the line compared below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/request_at_exit"),
                    QStringList());
        // Well above the helper's own 5 s guard, after which it exits with code 3.
        QVERIFY(child.waitForFinished(30000));
        // The text has to be checked as well as the exit code: the helper also returns 0 when its
        // coroutine never ended, but then prints nothing.
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("ended: error"));
        QCOMPARE(child.exitCode(), 0);
    }

    // The first non-empty list under "errors" wins, in the order the server sent, and its first
    // item is used. Failing that, "message" is taken. Numbers become text, while null or an
    // unusable body gives no message.
    void serverMessageRules_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> none;
        const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("first non-empty list of errors")
            << QByteArray(R"({"message":"M","errors":{"email":[],"password":["T","U"]}})") << text("T");
        QTest::newRow("errors in member order")
            << QByteArray(R"({"errors":{"z":["first"],"a":["second"]}})") << text("first");
        QTest::newRow("every list empty gives message")
            << QByteArray(R"({"message":"M","errors":{"email":[],"password":[]}})") << text("M");
        QTest::newRow("errors not an object") << QByteArray(R"({"message":"M","errors":["T"]})") << text("M");
        QTest::newRow("non-list members are skipped")
            << QByteArray(R"({"message":"M","errors":{"a":"x","b":["T"]}})") << text("T");
        QTest::newRow("a number item as text") << QByteArray(R"({"errors":{"a":[42]}})") << text("42");
        QTest::newRow("only message")
            << QByteArray(R"({"message":"Unauthenticated."})") << text("Unauthenticated.");
        QTest::newRow("message as number") << QByteArray(R"({"message":500})") << text("500");
        QTest::newRow("message null") << QByteArray(R"({"message":null})") << none;
        QTest::newRow("neither") << QByteArray(R"({"status":"fail"})") << none;
        QTest::newRow("not JSON") << QByteArray("<html>Bad Gateway</html>") << none;
        QTest::newRow("JSON but not an object") << QByteArray(R"(["M"])") << none;
        QTest::newRow("empty") << QByteArray() << none;
    }
    void serverMessageRules() {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(serverMessageFromErrorBody(body), message);

        // The same through a real failed call: on the error and in the process-wide state.
        m_backend.setAnswer(QStringLiteral("json"), FakeAnswer::text(body, "application/json", 422));
        const ApiResult result = wait(apiGet(m_backend.url(QStringLiteral("json"))));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().serverMessage, message);
        // Rows without a message matter here too: the process-wide value has to become empty and
        // not keep the text of an earlier failure.
        QCOMPARE(lastServerMessage(), message);
        QCOMPARE(result.error().responseBody, body);
    }

    // Messages as such are allowed; none may contain the token, the password, the parameter name
    // or the server's error text.
    void nothingIsLogged() {
        storeTokenOnDisk(m_backend.account().authData);
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        // The three calls take different paths: a login with credentials in its body, an answer
        // with status 500, and a connection to a port where nobody listens.
        wait(apiPost(m_backend.url(QString::fromLatin1(api::kLogin)),
                     json{{"email", m_backend.account().email.toStdString()}, {"password", "password123"}}));
        m_backend.failWith(QStringLiteral("json"), 500, QStringLiteral("server exploded"));
        wait(apiGet(m_backend.url(QStringLiteral("json"))));
        wait(apiGet(QStringLiteral("https://127.0.0.1:%1/json").arg(unusedLoopbackPort())));
        // Restored before the checks, because a failing QVERIFY2 returns at once and would leave
        // the capturing handler installed for the following slots.
        qInstallMessageHandler(previous);
        for (const QString& line : std::as_const(g_logged)) {
            QVERIFY2(!line.contains(m_backend.account().authData) && !line.contains(u"password123") &&
                         !line.contains(u"auth_data") && !line.contains(u"server exploded"),
                     qPrintable(line));
        }
    }

    // Case does not matter. "password" counts anywhere in the key, as in "oldPassWord2", while
    // "token" must be the whole key, so "token_type" stays readable.
    void diagnosticsRedactCredentials_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("redacted");
        QTest::newRow("authorization") << "authorization" << true;
        QTest::newRow("Authorization") << "Authorization" << true;
        QTest::newRow("auth_data") << "auth_data" << true;
        QTest::newRow("token") << "token" << true;
        QTest::newRow("TOKEN") << "TOKEN" << true;
        QTest::newRow("password") << "password" << true;
        QTest::newRow("new_password") << "new_password" << true;
        QTest::newRow("oldPassWord2") << "oldPassWord2" << true;
        QTest::newRow("email") << "email" << false;
        QTest::newRow("token_type") << "token_type" << false;
        QTest::newRow("X-Hwid") << "X-Hwid" << false;
    }
    void diagnosticsRedactCredentials() {
        QFETCH(QString, key);
        QFETCH(bool, redacted);
        const QString secret = QStringLiteral("s3cr3t+/=");
        const QString expected = redacted ? QStringLiteral("[REDACTED]") : secret;
        QCOMPARE(redactedValue(key, secret), expected);

        const QString header = redactedHeaders({{key.toLatin1(), secret.toLatin1()}});
        QCOMPARE(header, key + QStringLiteral(": ") + expected);

        // The harmless id=7 must survive, which shows that single values are replaced and not the
        // whole query.
        QUrl url(QStringLiteral("https://host/api?id=7"));
        url.setQuery(url.query() + u'&' + QUrl::toPercentEncoding(key) + u'=' +
                     QUrl::toPercentEncoding(secret));
        // Only the start of the secret is searched for, since its ending "+/=" may appear
        // percent-encoded and a search for the full text could miss it.
        QCOMPARE(redactedUrl(url).contains(u"s3cr3t"), !redacted);
        QVERIFY(redactedUrl(url).contains(u"id=7"));

        // The key sits in an object inside a list inside another object, so redaction has to
        // descend through both kinds of container.
        const json doc = {{"outer", {{"list", {{{key.toStdString(), secret.toStdString()}}}}}}, {"n", 1}};
        QCOMPARE(dumped(redactedJson(doc)["outer"]["list"][0][key.toStdString()]),
                 dumped(expected.toStdString()));
        QCOMPARE(dumped(redactedJson(doc)["n"]), QStringLiteral("1"));

        // The secret is in the query, a header and the JSON body at once; one place left
        // unredacted is enough to fail the row.
        const QString line = describeRequestForLog(
            "POST", url, {{key.toLatin1(), secret.toLatin1()}},
            QByteArray::fromStdString(json{{key.toStdString(), secret.toStdString()}}.dump()));
        QCOMPARE(line.contains(u"s3cr3t"), !redacted);
        // The same value as a form body, which is recognised by its content type and has to be
        // redacted field by field.
        const QString form = describeRequestForLog("POST", QUrl(QStringLiteral("https://host/x")),
                                                   {{"Content-Type", "application/x-www-form-urlencoded"}},
                                                   (QUrl::toPercentEncoding(key) + "=" + secret.toUtf8()));
        QCOMPARE(form.contains(u"s3cr3t"), !redacted);
    }
};

// Supplies a main with a QCoreApplication, which gives the event loop needed by the waits without
// requiring a display.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
