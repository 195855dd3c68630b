#pragma once

#include "SubscriptionLayers.h"
#include "TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

class QSslSocket;

namespace quolva::test {

// One request as the fake backend received it.
struct RecordedRequest {
    QByteArray method;
    QString path;                             // decoded, without the leading "/": "api/v3/user/info", "json"
    QByteArray target;                        // the request target as sent, with its query
    QList<std::pair<QString, QString>> query; // decoded ('+' is a blank), in order
    QList<std::pair<QByteArray, QByteArray>> headers; // in order, names as sent
    QByteArray body;
    QString peerAddress; // the client's address ("127.0.0.1", or another loopback address)

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    std::optional<QString> queryValue(const QString& name) const;
    // The body as JSON (discarded when it is not), and the fields of a form body.
    nlohmann::ordered_json json() const;
    std::optional<QString> formValue(const QString& name) const;
};

// What the fake backend sends back.
struct FakeAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool stall = false;          // keep the connection open and never answer
    bool dropConnection = false; // close the connection without answering
    int delayMs = 0;             // answer after this long
    // A trickle: the head announces announcedLength bytes (the body's size when -1),
    // then the body goes out one byte every dripIntervalMs, and the connection stays
    // open and silent after it. With an empty body only the head is sent.
    int dripIntervalMs = 0;
    qint64 announcedLength = -1;
    // The body's end is the connection's end: no Content-Length is sent.
    bool withoutContentLength = false;
    // Send the head and this many bytes of the body, then keep the connection open and
    // send nothing more (a transfer that stalls midway); negative: the whole body.
    int stallAfterBytes = -1;

    static FakeAnswer json(const nlohmann::ordered_json& document, int status = 200);
    static FakeAnswer text(const QByteArray& body,
                           const QByteArray& contentType = "text/plain; charset=utf-8", int status = 200);
    static FakeAnswer empty(int status = 200);
    // An error body: {"message": message, "errors": errors}, each member only when given.
    static FakeAnswer error(int status, const std::optional<QString>& message = std::nullopt,
                            const nlohmann::ordered_json& errors = nullptr);
    static FakeAnswer stalled();
    // The head of an answer of announcedLength bytes, and not one byte of its body.
    static FakeAnswer headWithoutBody(qint64 announcedLength = 100 * 1024 * 1024);
    // body, one byte every intervalMs, under a head that announces announcedLength.
    static FakeAnswer drip(const QByteArray& body, int intervalMs, qint64 announcedLength = -1,
                           const QByteArray& contentType = "application/json");
    // A JSON object whose member "data" holds lists nested depth deep.
    static FakeAnswer deeplyNested(int depth);
};

using FakeHandler = std::function<FakeAnswer(const RecordedRequest&)>;

// The account the default answers describe.
struct FakeAccount {
    QString email = QStringLiteral("user@example.com");
    QString password = QStringLiteral("password123");
    QString authData = QStringLiteral("Bearer fake+auth/token=");
    QString subscriptionToken = QStringLiteral("fake-subscription-token");
    // The share links that the subscription URL serves, one per line, in these layers.
    QString subscriptionList =
        QStringLiteral("vless://6f1f8a52-3c0e-4b7a-9d51-2a64c1f0e9b3@127.0.0.1:20443"
                       "?encryption=none&security=none&type=tcp#Test%20VLESS\n"
                       "trojan://fake-password@127.0.0.1:20444?security=tls&sni=localhost#Test%20Trojan\n");
    SubscriptionLayers subscriptionLayers;
    // The second subscription's own token and share links; while the token is empty
    // it serves the first one's.
    QString secondSubscriptionToken;
    QString secondSubscriptionList;
    bool captchaEnabled = false;
    // The devices logged in to the account, as the device list answers them.
    QList<nlohmann::ordered_json> devices;
    // When set, every signed-in request adds its sender (X-Hwid, X-Device) to the
    // devices unless one with its hint is listed, and stamps its activity: the demo
    // machine shows up in its own list like on the real service.
    bool registerCallingDevices = false;
    // The origin that the subscribe_url of the subscription answers names; this
    // backend's own when empty (another FakeBackend can serve it from elsewhere).
    QString subscriptionOrigin;
};

// A small HTTPS backend on 127.0.0.1 for tests and the demo. Its certificate is issued
// by the process's test CA (or is self-signed and untrusted, on request). It records
// every request and answers from a table of routes; switches replace the answer of a
// path with a status and error body, an empty answer, a stall or anything else.
// HTTP/1.1 with Content-Length bodies and keep-alive; one request at a time per connection.
class FakeBackend : public QTcpServer {
    Q_OBJECT

public:
    struct Options {
        bool untrustedCertificate = false;
        // The authority that issues the server certificate; the process's shared one when null.
        const TestCertificateAuthority* authority = nullptr;
    };

    explicit FakeBackend(QObject* parent = nullptr);
    explicit FakeBackend(const Options& options, QObject* parent = nullptr);
    ~FakeBackend() override;

    // Listens on 127.0.0.1 (a free port when 0).
    bool start(quint16 port = 0);
    QString baseUrl() const;                // "https://127.0.0.1:<port>"
    QString url(const QString& path) const; // baseUrl + "/" + path
    // The PEM file of the CA that issued this server's certificate.
    QString caCertificateFile() const;
    // Points the deployment settings (API, site, probe, IP-information and purchase
    // verification URLs, the CA file) at this server.
    void useAsDeployment() const;

    // Routes: the answer for one method and path. A later route replaces an earlier one.
    void route(const QByteArray& method, const QString& path, FakeHandler handler);
    // Switches, for any method of the path, until clearSwitches().
    void setAnswer(const QString& path, FakeAnswer answer);
    void failWith(const QString& path, int status, const std::optional<QString>& message = std::nullopt,
                  const nlohmann::ordered_json& errors = nullptr);
    void answerEmpty(const QString& path, int status = 200);
    void stall(const QString& path);
    void clearSwitches();

    FakeAccount& account() { return m_account; }
    const FakeAccount& account() const { return m_account; }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    RecordedRequest lastRequest() const {
        return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
    }
    void clearRequests() { m_requests.clear(); }

    // The body of the download route (the installer package of the update answer).
    static QByteArray downloadBody();
    // The purchase verification script (outside the API paths).
    static QString purchaseVerificationPath() { return QStringLiteral("purchase/verify.php"); }
    static QString downloadPath() { return QStringLiteral("download/quolva_1.0.1_amd64.deb"); }

Q_SIGNALS:
    void requestReceived(const quolva::test::RecordedRequest& request);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Route {
        QByteArray method;
        QString path;
        FakeHandler handler;
    };
    struct Connection;

    void installDefaultRoutes();
    void readFrom(QSslSocket* socket);
    void process(Connection& connection);
    FakeAnswer answerFor(const RecordedRequest& request) const;
    void send(QSslSocket* socket, const RecordedRequest& request, const FakeAnswer& answer, bool close);
    void trickle(QSslSocket* socket, const FakeAnswer& answer);
    bool authorised(const RecordedRequest& request) const;
    void registerCallingDevice(const RecordedRequest& request);

    Options m_options;
    TestCertificate m_certificate;
    FakeAccount m_account;
    QList<Route> m_routes;
    QMap<QString, FakeAnswer> m_switches;
    QList<RecordedRequest> m_requests;
    QMap<QSslSocket*, Connection*> m_connections;
};

// A TCP listener on 127.0.0.1 that takes connections and never says a word, so a
// client's TLS handshake never completes: the stand-in for an address that drops traffic.
class SilentServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    bool start() { return listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }

protected:
    void incomingConnection(qintptr descriptor) override;
};

// A loopback port on which nothing listens (connections to it are refused).
quint16 unusedLoopbackPort();

} // namespace quolva::test
