#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <variant>

namespace quolva {

// The backend client.
//
// Every call is a QCoro::Task<ApiResult> that runs on the UI thread and never throws:
// it completes with either the answer (ApiResponse) or the failure (ApiError). A failure
// carries the status code and the server's error text of its own request, so callers
// read them from the error they got; the process-wide lastStatusCode() and
// lastServerMessage() describe whichever request started or failed last.
//
// For every request the client, in order: clears lastStatusCode; re-reads the
// preference store, so that a token stored a moment ago is used; unless it is the guest
// client, adds the token (the option authDataOverride when present, else the stored
// AUTH_DATA) as the query parameter `auth_data` and as the bare `authorization` header;
// adds X-Hwid and X-Device (left out when they cannot be computed); sends the request
// with User-Agent "Quolva" and certificate checks always on. A status outside 200..299
// is a failure. GET requests follow up to five redirects to https URLs. The token goes
// only to the origin of the deployment's API base URL: never to another host (a
// subscription served from elsewhere carries its own token in its URL), and the
// `authorization` header never follows a redirect to another origin. Every request
// ends with receiveTimeout when no byte of the answer arrives for 30 s; an answer that
// keeps arriving is never cut. Nothing is logged.

// The failure kinds of the HTTP client.
enum class ApiErrorKind {
    connectionTimeout, // no connection (TCP and TLS) within the connect timeout
    sendTimeout,       // the request was not sent within the send timeout
    receiveTimeout,    // the answer did not arrive (or stopped) within the receive timeout
    badCertificate,    // the TLS handshake failed or the server's certificate was refused
    badResponse,       // an answer arrived with a status outside 200..299
    cancel,            // the request was aborted
    connectionError,   // the connection could not be made
    unknown,           // anything else; see ApiError::cause
};

// What lies beneath a failure.
enum class ApiErrorCause {
    none,
    socket,  // a socket error (connect, resolve, network down)
    io,      // another network input/output error (connection dropped, broken answer)
    tls,     // a TLS handshake or certificate error
    timeout, // a time-out
    format,  // malformed data (an answer declared as JSON that is not)
    other,
};

struct ApiError {
    // httpClient: a failure of the backend client; other: any other error that a caller
    // hands to the message mapping (ApiErrorMessages.h).
    enum class Origin { httpClient, other };

    Origin origin = Origin::httpClient;
    ApiErrorKind kind = ApiErrorKind::unknown;
    ApiErrorCause cause = ApiErrorCause::none;
    int osErrorCode = 0;                  // the OS error of the socket: ECONNREFUSED when refused, else 0
    std::optional<int> statusCode;        // the answer's status; none when no answer arrived
    std::optional<QString> serverMessage; // the error text from the answer's body, if any
    QByteArray responseBody;              // the error answer's body, as received
    QString message;                      // diagnostic text in English; holds no URL and no credential

    static ApiError other(ApiErrorCause cause, QString message);
};

struct ApiResponse {
    int statusCode = 0;
    // The decoded body: null when empty; parsed JSON when it is JSON; otherwise the
    // body's text as a JSON string. An answer declared as JSON that does not parse is
    // a failure (ApiErrorCause::format) instead.
    nlohmann::ordered_json body;
    QByteArray rawBody;
    QList<std::pair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    QString text() const { return QString::fromUtf8(rawBody); }
};

class ApiResult {
public:
    ApiResult() : m_value(ApiError{}) {}
    ApiResult(ApiResponse response) : m_value(std::move(response)) {}
    ApiResult(ApiError error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<ApiResponse>(m_value); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const ApiResponse& response() const { return std::get<ApiResponse>(m_value); }
    const nlohmann::ordered_json& body() const { return response().body; }
    // Only when !ok().
    const ApiError& error() const { return std::get<ApiError>(m_value); }

private:
    std::variant<ApiResponse, ApiError> m_value;
};

// A transfer that ended before any answer arrived, with Qt's error code and text, as the
// failure of an HTTP client (Qt's texts for these name at most the host).
ApiError transportError(QNetworkReply::NetworkError code, const QString& text);

// Query parameters in the order given; values are sent percent-encoded ('+' included).
using ApiQuery = QList<std::pair<QString, QString>>;

enum class ApiBodyEncoding {
    json, // application/json
    form, // application/x-www-form-urlencoded from the members of a JSON object
};

struct ApiRequestOptions {
    // Present: send this token instead of the stored one; present but none: no token.
    std::optional<std::optional<QString>> authDataOverride;
    ApiBodyEncoding bodyEncoding = ApiBodyEncoding::json;
    QList<std::pair<QByteArray, QByteArray>> headers; // extra headers

    static ApiRequestOptions withAuthDataOverride(std::optional<QString> token);
    static ApiRequestOptions formBody();
};

struct ApiTimeouts {
    std::chrono::milliseconds connect{10000};
    std::optional<std::chrono::milliseconds> send; // none: no limit
    // none: no limit; else the longest silence while the answer is awaited or arrives.
    std::optional<std::chrono::milliseconds> receive{30000};
};

class ApiClient {
public:
    explicit ApiClient(bool skipAuth = false);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    bool skipAuth() const;
    const ApiTimeouts& timeouts() const;
    void setTimeouts(const ApiTimeouts& timeouts);

    // GET of the full URL with the query added to any query it already has.
    QCoro::Task<ApiResult> apiGet(QString url, ApiQuery query = {}, ApiRequestOptions options = {});
    // POST of the body, as JSON unless the options ask for a form body. A null body
    // sends no body.
    QCoro::Task<ApiResult> apiPost(QString url, nlohmann::ordered_json body, ApiRequestOptions options = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The process-wide clients, created at first use: the main one for every signed-in
// call, and the guest one (no token) for the guest configuration.
ApiClient& mainApiClient();
ApiClient& guestApiClient();

// Shorthands on the main client.
QCoro::Task<ApiResult> apiGet(QString url, ApiQuery query = {}, ApiRequestOptions options = {});
QCoro::Task<ApiResult> apiPost(QString url, nlohmann::ordered_json body, ApiRequestOptions options = {});

// The last-request state shared by both clients.
std::optional<int> lastStatusCode();
std::optional<QString> lastServerMessage();

// The server's error text in an error answer's body: the first item of the first
// non-empty list among the members of "errors" (when that is an object), else
// "message"; none when the body is not a JSON object or has neither.
std::optional<QString> serverMessageFromErrorBody(const QByteArray& body);

// The TLS configuration of every backend request: the system's trust store, plus the
// CA file named by the deployment setting caCertificateFile, plus the certificates
// added here. Peer verification is always on.
QSslConfiguration backendTlsConfiguration();
void addTrustedCaCertificates(const QList<QSslCertificate>& certificates);

} // namespace quolva
