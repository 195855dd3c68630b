#include "ApiClient.h"
#include "ApiErrorMessages.h"
#include "DeploymentSettings.h"
#include "FakeBackend.h"
#include "MessageCatalog.h"
#include "PreferenceStore.h"

#include <QCoroTask>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using json = nlohmann::ordered_json;

namespace {

enum class Scenario { status, postRedirect, refusedPort, droppingAddress, stall, badCertificate, brokenJson };

void useLanguage(const QString& language) {
    const QString name = language == u"vi" ? QStringLiteral("vi_VN") : QStringLiteral("en_US");
    initializeLocaleMessages(name);
    setCurrentLocaleName(name);
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

class ErrorMessagesTest : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    FakeBackend m_untrusted{FakeBackend::Options{true, nullptr}};
    SilentServer m_silent;
    ApiClient m_client;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        QVERIFY(m_backend.start());
        QVERIFY(m_untrusted.start());
        QVERIFY(m_silent.start());
        m_backend.useAsDeployment();
        ApiTimeouts timeouts;
        timeouts.connect = std::chrono::milliseconds(300);
        timeouts.receive = std::chrono::milliseconds(300);
        m_client.setTimeouts(timeouts);
    }

    void cleanup() { useLanguage(QStringLiteral("en")); }

    // Each row is a real failed call against the fake backend (or a port or server that
    // fails in the row's way), mapped to the user's sentence.
    void failuresGiveTheirMessage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        struct Row {
            const char* name;
            Scenario scenario;
            int status;
            QByteArray body;
            const char* english;
            const char* vietnamese;
        };
        const QList<Row> rows = {
            {"400", Scenario::status, 400, "{}", "Invalid request (code 400).",
             "Yêu cầu không hợp lệ (mã 400)."},
            {"401 with a detail", Scenario::status, 401, R"({"message":"Token expired"})",
             "Your session has expired. Please sign in again. — Token expired",
             "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại. — Token expired"},
            {"403", Scenario::status, 403, R"({"message":""})",
             "You do not have permission to perform this action (code 403).",
             "Bạn không có quyền thực hiện thao tác này (mã 403)."},
            {"404 without a body", Scenario::status, 404, "", "The requested data was not found (code 404).",
             "Không tìm thấy dữ liệu yêu cầu (mã 404)."},
            {"410", Scenario::status, 410, "", "The requested data was not found (code 410).",
             "Không tìm thấy dữ liệu yêu cầu (mã 410)."},
            {"418", Scenario::status, 418, "", "The server returned an unexpected error code (418).",
             "Máy chủ trả về mã lỗi không mong muốn (418)."},
            {"422 with errors", Scenario::status, 422,
             R"({"message":"The given data was invalid.","errors":{"email":[],"password":["Too short"]}})",
             "The server returned an unexpected error code (422). — Too short",
             "Máy chủ trả về mã lỗi không mong muốn (422). — Too short"},
            {"429", Scenario::status, 429, "", "Too many attempts. Please wait a moment and try again.",
             "Thử quá nhiều lần. Vui lòng đợi một lát rồi thử lại."},
            {"500", Scenario::status, 500, "<html>oops</html>",
             "The server encountered an error (code 500). Please try again later.",
             "Máy chủ đang gặp sự cố (mã 500). Vui lòng thử lại sau."},
            {"502", Scenario::status, 502, "", "The server is overloaded (code 502). Please try again later.",
             "Máy chủ đang quá tải (mã 502). Vui lòng thử lại sau."},
            {"503", Scenario::status, 503, "",
             "The service is temporarily unavailable (code 503). Please try again later.",
             "Dịch vụ tạm thời không khả dụng (mã 503). Vui lòng thử lại sau."},
            {"504", Scenario::status, 504, "", "The server responded too slowly. Please try again.",
             "Máy chủ phản hồi quá chậm. Vui lòng thử lại."},
            {"599", Scenario::status, 599, "",
             "The server encountered an error (code 599). Please try again later.",
             "Máy chủ đang gặp sự cố (mã 599). Vui lòng thử lại sau."},
            {"302", Scenario::postRedirect, 302, "", "An unknown error occurred. Please try again.",
             "Đã xảy ra lỗi không xác định. Vui lòng thử lại."},
            {"refused port", Scenario::refusedPort, 0, "",
             "The server refused the connection. Please try again later.",
             "Máy chủ từ chối kết nối. Vui lòng thử lại sau."},
            {"address that drops traffic", Scenario::droppingAddress, 0, "",
             "Connecting to the server timed out. Please try again.",
             "Kết nối tới máy chủ quá thời gian. Vui lòng thử lại."},
            {"server stalls past the timeout", Scenario::stall, 0, "",
             "The server responded too slowly. Please try again.",
             "Máy chủ phản hồi quá chậm. Vui lòng thử lại."},
            {"bad certificate", Scenario::badCertificate, 0, "",
             "Invalid security certificate. Please check your device date and time.",
             "Chứng chỉ bảo mật không hợp lệ. Vui lòng kiểm tra ngày giờ trên thiết bị."},
            {"broken JSON answer", Scenario::brokenJson, 200, "{\"data\":", "The received data is invalid.",
             "Dữ liệu nhận được không hợp lệ."},
        };
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("vi")}) {
            for (const Row& row : rows) {
                QTest::addRow("%s %s", qPrintable(language), row.name)
                    << language << row.scenario << row.status << row.body
                    << QString::fromUtf8(language == u"en" ? row.english : row.vietnamese);
            }
        }
    }
    void failuresGiveTheirMessage() {
        QFETCH(QString, language);
        QFETCH(Scenario, scenario);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        useLanguage(language);
        const QString path = QStringLiteral("api/v3/user/info");
        m_backend.clearSwitches();

        QString url = m_backend.url(path);
        bool post = false;
        switch (scenario) {
        case Scenario::status:
            m_backend.setAnswer(path, body.isEmpty() ? FakeAnswer::empty(status)
                                                     : FakeAnswer::text(body, "application/json", status));
            break;
        case Scenario::postRedirect: {
            FakeAnswer answer = FakeAnswer::empty(302);
            answer.headers.append({QByteArray("Location"), QByteArray("/json")});
            m_backend.setAnswer(path, answer);
            post = true;
            break;
        }
        case Scenario::refusedPort:
            url = QStringLiteral("https://127.0.0.1:%1/%2").arg(unusedLoopbackPort()).arg(path);
            break;
        case Scenario::droppingAddress:
            url = m_silent.baseUrl() + u'/' + path;
            break;
        case Scenario::stall:
            m_backend.stall(path);
            break;
        case Scenario::badCertificate:
            url = m_untrusted.url(path);
            break;
        case Scenario::brokenJson:
            m_backend.setAnswer(path, FakeAnswer::text(body, "application/json", status));
            break;
        }

        const ApiResult result =
            QCoro::waitFor(post ? m_client.apiPost(url, json{{"a", 1}}) : m_client.apiGet(url));
        QVERIFY(!result.ok());
        QCOMPARE(apiErrorMessage(result.error()), expected);
        if (scenario == Scenario::status || scenario == Scenario::postRedirect)
            QCOMPARE(result.error().statusCode, std::optional<int>(status));
        else if (scenario != Scenario::brokenJson)
            QCOMPARE(result.error().statusCode, std::nullopt);
    }

    void statusTableBoundaries_data() {
        QTest::addColumn<int>("status");       // -1: none
        QTest::addColumn<QString>("expected"); // null: none
        QTest::newRow("no status") << -1 << QString();
        QTest::newRow("399") << 399 << QString();
        QTest::newRow("302") << 302 << QString();
        QTest::newRow("402") << 402 << "The server returned an unexpected error code (402).";
        QTest::newRow("405") << 405 << "The server returned an unexpected error code (405).";
        QTest::newRow("408") << 408 << "Connecting to the server timed out. Please try again.";
        QTest::newRow("499") << 499 << "The server returned an unexpected error code (499).";
        QTest::newRow("501") << 501 << "The server encountered an error (code 501). Please try again later.";
        QTest::newRow("505") << 505 << "The server encountered an error (code 505). Please try again later.";
        QTest::newRow("600") << 600 << "The server encountered an error (code 600). Please try again later.";
    }
    void statusTableBoundaries() {
        QFETCH(int, status);
        QFETCH(QString, expected);
        const std::optional<QString> text =
            statusCodeMessage(status < 0 ? std::nullopt : std::optional<int>(status));
        QCOMPARE(text, expected.isNull() ? std::nullopt : std::optional<QString>(expected));
    }

    // The kinds and causes that no server above produces on demand.
    void kindsAndCauses_data() {
        QTest::addColumn<bool>("client");
        QTest::addColumn<ApiErrorKind>("kind");
        QTest::addColumn<ApiErrorCause>("cause");
        QTest::addColumn<int>("osError");
        QTest::addColumn<QString>("expected");
        using K = ApiErrorKind;
        using C = ApiErrorCause;
        const QString unknown = QStringLiteral("An unknown error occurred. Please try again.");
        const QString noConnection =
            QStringLiteral("No network connection. Please check Wi-Fi or mobile data.");
        const QString certificate =
            QStringLiteral("Invalid security certificate. Please check your device date and time.");
        const QString timeout = QStringLiteral("Connecting to the server timed out. Please try again.");
        QTest::newRow("send timeout") << true << K::sendTimeout << C::timeout << 0
                                      << "Sending the request timed out. Please try again.";
        QTest::newRow("cancelled") << true << K::cancel << C::none << 0 << "The request was cancelled.";
        QTest::newRow("refused, BSD errno") << true << K::connectionError << C::socket << 61
                                            << "The server refused the connection. Please try again later.";
        QTest::newRow("no route, no errno") << true << K::connectionError << C::socket << 0 << noConnection;
        QTest::newRow("unknown over io") << true << K::unknown << C::io << 0 << noConnection;
        QTest::newRow("unknown over tls") << true << K::unknown << C::tls << 0 << certificate;
        QTest::newRow("unknown over a timeout") << true << K::unknown << C::timeout << 0 << unknown;
        QTest::newRow("bad response without status") << true << K::badResponse << C::none << 0 << unknown;
        QTest::newRow("other: timeout") << false << K::unknown << C::timeout << 0 << timeout;
        QTest::newRow("other: socket") << false << K::unknown << C::socket << 0 << noConnection;
        QTest::newRow("other: tls") << false << K::unknown << C::tls << 0 << certificate;
        QTest::newRow("other: format")
            << false << K::unknown << C::format << 0 << "The received data is invalid.";
        QTest::newRow("other: anything else") << false << K::unknown << C::other << 0 << unknown;
    }
    void kindsAndCauses() {
        QFETCH(bool, client);
        QFETCH(ApiErrorKind, kind);
        QFETCH(ApiErrorCause, cause);
        QFETCH(int, osError);
        QFETCH(QString, expected);
        ApiError error = client ? ApiError{} : ApiError::other(cause, QStringLiteral("x"));
        error.kind = kind;
        error.cause = cause;
        error.osErrorCode = osError;
        QCOMPARE(errorKindMessage(error), expected);
        QCOMPARE(apiErrorMessage(error), expected);
    }

    void detailIsJoinedWithAnEmDash() {
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("vi")}) {
            useLanguage(language);
            QCOMPARE(withServerDetail(QStringLiteral("A"), QStringLiteral("B")),
                     QStringLiteral("A \u2014 B"));
        }
        useLanguage(QStringLiteral("en"));
        ApiError error;
        error.statusCode = 401;
        error.serverMessage = QString(); // an empty detail adds nothing
        QCOMPARE(apiErrorMessage(error), QStringLiteral("Your session has expired. Please sign in again."));
    }
};

QTEST_GUILESS_MAIN(ErrorMessagesTest)
#include "tst_error_messages.moc"
