/*
 * Sends the app's GET and POST requests and turns each outcome into an ApiResult, holding either a
 * response or an ApiError. The free functions go through the main client; apiGet and apiPost shape
 * the body, send adds query items, token and device headers, and perform runs one network reply
 * per redirect hop. A watchdog attached to each reply tells timeouts apart by phase, and
 * transportError classifies failures below HTTP. The last status, the last server message and the
 * extra CA certificates are process-wide, shared by all clients.
 */
#include "ApiClient.h"

#include "DeploymentSettings.h"
#include "DeviceIdentity.h"
#include "OutsideJson.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <cerrno>

namespace quolva {

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Written by requests of every client, so with several in flight the latest writer wins; a value
// belongs to a given request only if it is read before another one starts or ends.
std::optional<int> g_lastStatusCode;
// Set or cleared when a request fails; a successful answer leaves it as it was.
std::optional<QString> g_lastServerMessage;
QList<QSslCertificate> g_extraCaCertificates;

constexpr int kMaxRedirects = 5;

QByteArray percentEncoded(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// QUrlQuery leaves '+' alone, which servers read as a blank; encode every item ourselves.
void appendQueryItem(QUrl& url, const QString& name, const QString& value) {
    // Works on the encoded form, so escapes already in the URL are neither decoded nor encoded
    // twice.
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += u'&';
    query += QString::fromLatin1(percentEncoded(name) + '=' + percentEncoded(value));
    // StrictMode takes the text as already encoded: a value "a+b" was turned into "a%2Bb" and
    // stays that way.
    url.setQuery(query, QUrl::StrictMode);
}

// Gives a string without its JSON quotes and null as empty text; anything else is its JSON form,
// so true becomes "true" and 12 becomes "12".
QString jsonScalarText(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

// Turns {"a":"x y","b":null} into "a=x%20y&b=": blanks become %20, and a null member keeps its
// name with an empty value. A body that is not an object gives no bytes.
QByteArray formEncoded(const nlohmann::ordered_json& body) {
    QByteArray out;
    if (!body.is_object())
        return out;
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += percentEncoded(QString::fromStdString(it.key())) + '=' +
               percentEncoded(jsonScalarText(it.value()));
    }
    return out;
}

// Header values must not carry line breaks or other control characters.
QByteArray headerSafe(const QString& value) {
    QByteArray out = value.toUtf8();
    // The cast matters where char is signed: bytes of 0x80 and above would be negative, count as
    // less than 0x20, and every non-ASCII UTF-8 character would be lost.
    out.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return out;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(443) == b.port(443);
}

bool isJsonContentType(const QByteArray& contentType) {
    // Parameters are cut off first: "application/problem+json; charset=utf-8" is compared as
    // "application/problem+json" and matches by its suffix. Splitting an empty header still yields
    // one empty element, so first() has something to return.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || type.endsWith("+json") || type == "text/json";
}

QList<QSslCertificate> caFileCertificates(const QString& path) {
    if (path.isEmpty())
        return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    // An unreadable file only logs a warning; the caller then goes on without these certificates.
    if (certificates.isEmpty())
        qWarning("backend client: no CA certificate could be read from %s", qPrintable(path));
    return certificates;
}

// Runs the connect, send and receive timers of one reply and aborts it when one runs out.
class ReplyWatchdog : public QObject {
public:
    // Being a child of the reply, the watchdog is deleted with it and needs no owner of its own.
    // Its phases run connect, send, receive, and one timer serves all three. Progress restarts the
    // timer, so the send and receive limits bound the silence between two signs of life, not the
    // whole transfer.
    ReplyWatchdog(QNetworkReply* reply, const ApiTimeouts& timeouts)
        : QObject(reply), m_reply(reply), m_timeouts(timeouts) {
        m_timer.setSingleShot(true);
        // A coarse timer may fire 5 % early: 28.5 s into a 30 s limit.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Must be noted before abort(), which finishes the reply at once as a cancelled
            // operation; perform reads it to tell a timeout from a cancel.
            m_fired = m_phase;
            m_reply->abort();
        });
        enter(ApiErrorKind::connectionTimeout);
        // The end of the TLS handshake closes the connect phase; the check keeps a late signal
        // from moving a further advanced phase back.
        connect(reply, &QNetworkReply::encrypted, this, [this] {
            if (m_phase == ApiErrorKind::connectionTimeout)
                enter(ApiErrorKind::sendTimeout);
        });
        // Entering the same phase again restarts its limit, so a slow upload that keeps moving is
        // not cut off.
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (m_phase == ApiErrorKind::sendTimeout && sent > 0)
                enter(ApiErrorKind::sendTimeout);
        });
        // Moves on from whichever phase is current, so the receive limit starts even if no
        // encrypted signal came before.
        connect(reply, &QNetworkReply::requestSent, this, [this] { enter(ApiErrorKind::receiveTimeout); });
        const auto received = [this] { enter(ApiErrorKind::receiveTimeout); };
        connect(reply, &QNetworkReply::metaDataChanged, this, received);
        connect(reply, &QNetworkReply::downloadProgress, this, received);
        // The reply outlives its end until it is deleted, so the timer has to be stopped here.
        connect(reply, &QNetworkReply::finished, this, [this] { m_timer.stop(); });
    }

    std::optional<ApiErrorKind> fired() const { return m_fired; }

private:
    // Records the phase even when it has no limit. A missing, zero or negative limit stops the
    // timer, and that phase may then last indefinitely.
    void enter(ApiErrorKind phase) {
        m_phase = phase;
        std::optional<std::chrono::milliseconds> limit;
        if (phase == ApiErrorKind::connectionTimeout)
            limit = m_timeouts.connect;
        else if (phase == ApiErrorKind::sendTimeout)
            limit = m_timeouts.send;
        else
            limit = m_timeouts.receive;
        if (limit && limit->count() > 0)
            m_timer.start(*limit);
        else
            m_timer.stop();
    }

    QNetworkReply* m_reply;
    // A copy, so changing the client's timeouts does not touch a reply that is already running.
    ApiTimeouts m_timeouts;
    QTimer m_timer;
    ApiErrorKind m_phase = ApiErrorKind::connectionTimeout;
    std::optional<ApiErrorKind> m_fired;
};

QString timeoutText(ApiErrorKind kind) {
    switch (kind) {
    case ApiErrorKind::connectionTimeout:
        return QStringLiteral("connect timed out");
    case ApiErrorKind::sendTimeout:
        return QStringLiteral("sending timed out");
    default:
        return QStringLiteral("receiving timed out");
    }
}

// Whether Qt's error code only restates the HTTP status of an answer that arrived whole.
bool onlyRestatesStatus(QNetworkReply::NetworkError code) {
    // Qt reports status 400 as ProtocolInvalidOperationError, which lies outside both ranges and
    // is therefore named separately. A 404 falls into the content range and a 503 into the server
    // range.
    return code == QNetworkReply::NoError || code == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
           (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

// Lets a unique_ptr hand a reply to the event loop for deletion, so it does not vanish while one
// of its own signals is still being delivered.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object)
            object->deleteLater();
    }
};

} // namespace

// Sorts Qt's error codes into the app's kinds and causes. perform calls it only when no watchdog
// fired and the failure is more than an HTTP error status.
ApiError transportError(QNetworkReply::NetworkError code, const QString& text) {
    ApiError error;
    error.message = text;
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        error.kind = ApiErrorKind::connectionError;
        error.cause = ApiErrorCause::socket;
        error.osErrorCode = ECONNREFUSED; // Qt reports exactly this errno as refused
        break;
    // Failures to reach the host or a proxy share one kind; no errno is set, since these codes do
    // not identify a single one.
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        error.kind = ApiErrorKind::connectionError;
        error.cause = ApiErrorCause::socket;
        break;
    // A timeout reported by Qt itself; the watchdog's timeouts are answered in perform before this
    // function is reached.
    case QNetworkReply::TimeoutError:
        error.kind = ApiErrorKind::receiveTimeout;
        error.cause = ApiErrorCause::timeout;
        break;
    // An abort that did not come from the watchdog, such as the one issued when the application
    // shuts down.
    case QNetworkReply::OperationCanceledError:
        error.kind = ApiErrorKind::cancel;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        error.kind = ApiErrorKind::badCertificate;
        error.cause = ApiErrorCause::tls;
        break;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownNetworkError:
        error.kind = ApiErrorKind::unknown;
        error.cause = ApiErrorCause::io;
        break;
    default:
        error.kind = ApiErrorKind::unknown;
        error.cause = ApiErrorCause::other;
        break;
    }
    return error;
}

// Builds an error whose origin is marked as other; kind is not set and keeps its default, so
// callers have to look at origin and cause.
ApiError ApiError::other(ApiErrorCause cause, QString message) {
    ApiError error;
    error.origin = Origin::other;
    error.cause = cause;
    error.message = std::move(message);
    return error;
}

// Names match regardless of case and the first match wins. A missing header and an empty one both
// give an empty result.
QByteArray ApiResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ApiRequestOptions ApiRequestOptions::withAuthDataOverride(std::optional<QString> token) {
    ApiRequestOptions options;
    options.authDataOverride = std::move(token);
    return options;
}

ApiRequestOptions ApiRequestOptions::formBody() {
    ApiRequestOptions options;
    options.bodyEncoding = ApiBodyEncoding::form;
    return options;
}

// Prefers the first usable entry under "errors" to the general "message":
// {"message":"Invalid","errors":{"email":["Taken","Bad"]}} gives "Taken". A body that is not a
// JSON object, or did not parse, gives no message.
std::optional<QString> serverMessageFromErrorBody(const QByteArray& body) {
    const auto doc = parseOutsideJson(body);
    if (!doc.is_object())
        return std::nullopt;
    const auto errors = doc.find("errors");
    if (errors != doc.end() && errors->is_object()) {
        for (const auto& member : *errors) {
            // Members that are not arrays, are empty or start with null are passed over, and the
            // search goes on with the next one.
            if (member.is_array() && !member.empty() && !member.front().is_null())
                return jsonScalarText(member.front());
        }
    }
    const auto message = doc.find("message");
    if (message == doc.end() || message->is_null())
        return std::nullopt;
    return jsonScalarText(*message);
}

QSslConfiguration backendTlsConfiguration() {
    // Built again only when the trusted extras change: reading the system roots is slow.
    static std::optional<QSslConfiguration> cached;
    static QString cachedPath;
    static qsizetype cachedExtraCount = -1;
    const QString path = deployment().caCertificateFile;
    // Comparing the count is enough to notice new extras, because the list is only ever appended
    // to. The CA file is compared by path alone, so new content under the same path is not read
    // again.
    if (!cached || path != cachedPath || g_extraCaCertificates.size() != cachedExtraCount) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> extra = g_extraCaCertificates + caFileCertificates(path);
        if (!extra.isEmpty()) {
            // Changing the CA list switches off Qt's on-demand loading of the system roots,
            // so the system roots go in explicitly.
            config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
        }
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        cached = config;
        cachedPath = path;
        cachedExtraCount = g_extraCaCertificates.size();
    }
    return *cached;
}

// Takes effect with the next reply that is started, since perform asks for the TLS configuration
// on each hop; replies already running keep theirs.
void addTrustedCaCertificates(const QList<QSslCertificate>& certificates) {
    g_extraCaCertificates += certificates;
}

std::optional<int> lastStatusCode() {
    return g_lastStatusCode;
}

std::optional<QString> lastServerMessage() {
    return g_lastServerMessage;
}

struct ApiClient::Private {
    bool skipAuth = false;
    ApiTimeouts timeouts;
    // Becomes null by itself when the shutdown routine deletes the manager, so the client's
    // destructor does not delete it a second time.
    QPointer<QNetworkAccessManager> network;

    // Creates the manager on first use and lists it for the shutdown routine. The static
    // initialiser registers that routine once per process, however many managers follow.
    QNetworkAccessManager* manager() {
        if (!network) {
            network = new QNetworkAccessManager();
            liveManagers().append(network);
            static const bool cleanupRegistered = [] {
                // Closing TLS connections needs the application object, so the managers
                // go while it still exists, not with the process-wide clients at exit.
                // A request still in flight is aborted first, and its awaiting coroutine
                // (resumed through a queued call) let run to its end: deleting the reply with
                // the manager would leave that coroutine suspended for good, its frame and
                // its caller's never freed.
                qAddPostRoutine([] {
                    for (const QPointer<QNetworkAccessManager>& manager : liveManagers()) {
                        // Null when its client was destroyed earlier and took the manager with it.
                        if (!manager)
                            continue;
                        // Replies are children of the manager that started them, so this finds
                        // them all.
                        const QList<QNetworkReply*> inFlight = manager->findChildren<QNetworkReply*>();
                        for (QNetworkReply* reply : inFlight)
                            reply->abort();
                        // No event loop runs at this point, so the queued resumptions have to be
                        // delivered by hand before the manager and its replies go.
                        if (!inFlight.isEmpty())
                            QCoreApplication::sendPostedEvents();
                        delete manager.data();
                    }
                    liveManagers().clear();
                });
                return true;
            }();
            Q_UNUSED(cleanupRegistered);
        }
        return network;
    }

    // One list for all clients. It holds guarded pointers and owns nothing, so entries may turn
    // null at any time.
    static QList<QPointer<QNetworkAccessManager>>& liveManagers() {
        static QList<QPointer<QNetworkAccessManager>> managers;
        return managers;
    }

    QCoro::Task<ApiResult> send(QByteArray method, QString urlText, ApiQuery query,
                                std::optional<QByteArray> body, QByteArray contentType,
                                ApiRequestOptions options);
    QCoro::Task<ApiResult> perform(QByteArray method, QUrl url, Headers headers,
                                   std::optional<QByteArray> body);
};

ApiClient::ApiClient(bool skipAuth) : d(std::make_unique<Private>()) {
    d->skipAuth = skipAuth;
}

// Deleting the manager deletes its replies too, and the coroutines of send and perform use this
// object's state, so a client must outlive its requests.
ApiClient::~ApiClient() {
    delete d->network.data();
}

bool ApiClient::skipAuth() const {
    return d->skipAuth;
}

const ApiTimeouts& ApiClient::timeouts() const {
    return d->timeouts;
}

// Read when a reply is started, so a request under way picks up new values only at its next
// redirect hop.
void ApiClient::setTimeouts(const ApiTimeouts& timeouts) {
    d->timeouts = timeouts;
}

QCoro::Task<ApiResult> ApiClient::apiGet(QString url, ApiQuery query, ApiRequestOptions options) {
    const QByteArray noContentType;
    ApiResult result = co_await d->send(QByteArrayLiteral("GET"), std::move(url), std::move(query),
                                        std::nullopt, noContentType, std::move(options));
    co_return result;
}

QCoro::Task<ApiResult> ApiClient::apiPost(QString url, nlohmann::ordered_json body,
                                          ApiRequestOptions options) {
    std::optional<QByteArray> bytes;
    QByteArray contentType;
    // A null body sends neither bytes nor a Content-Type header, and the POST goes out empty. Any
    // other value, even an empty object, gets the header that fits its encoding.
    if (!body.is_null()) {
        if (options.bodyEncoding == ApiBodyEncoding::form) {
            bytes = formEncoded(body);
            contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        } else {
            bytes = QByteArray::fromStdString(body.dump());
            contentType = QByteArrayLiteral("application/json");
        }
    }
    const ApiQuery noQuery;
    ApiResult result = co_await d->send(QByteArrayLiteral("POST"), std::move(url), noQuery, std::move(bytes),
                                        contentType, std::move(options));
    co_return result;
}

// Prepares the request in a fixed order: preferences are reloaded before the token is read, the
// token is added once the URL has its query items, and the caller's headers come last.
QCoro::Task<ApiResult> ApiClient::Private::send(QByteArray method, QString urlText, ApiQuery query,
                                                std::optional<QByteArray> body, QByteArray contentType,
                                                ApiRequestOptions options) {
    // Cleared before the first suspension, so the status of an earlier request is not mistaken for
    // this one's while it runs.
    g_lastStatusCode.reset();
    co_await reloadPreferences();

    QUrl url(urlText);
    for (const auto& [name, value] : query)
        appendQueryItem(url, name, value);

    Headers headers{{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Quolva")}};
    // The token goes only to the origin of the configured API base URL. A client that skips
    // authentication, or a URL on another host, scheme or port, gets neither the query item nor
    // the header.
    if (!skipAuth && sameOrigin(url, QUrl(deployment().apiBaseUrl))) {
        // An override in the options takes the place of the stored token for this request only;
        // the preference is not changed.
        const std::optional<QString> token =
            options.authDataOverride ? *options.authDataOverride : readEncryptedString(prefs::kAuthData);
        if (token) {
            appendQueryItem(url, QStringLiteral("auth_data"), *token);
            headers.append({QByteArrayLiteral("authorization"), headerSafe(*token)});
        }
    }

    // Both start at once; each is shared with any other request waiting for it.
    auto hardwareId = hardwareIdHeader();
    auto deviceLabel = deviceLabelHeader();
    // The second lookup goes on while the first is awaited. A lookup without a value just leaves
    // its header out, and the request is sent all the same.
    if (const std::optional<QString> value = co_await std::move(hardwareId))
        headers.append({QByteArrayLiteral("X-Hwid"), value->toLatin1()});
    if (const std::optional<QString> value = co_await std::move(deviceLabel))
        headers.append({QByteArrayLiteral("X-Device"), value->toLatin1()});

    if (body)
        headers.append({QByteArrayLiteral("Content-Type"), contentType});
    // Since perform sets the headers in list order and a later one replaces an earlier one of the
    // same name, a caller can override even User-Agent or Content-Type here.
    for (const auto& [name, value] : options.headers)
        headers.append({name, headerSafe(QString::fromUtf8(value))});

    ApiResult result =
        co_await perform(std::move(method), std::move(url), std::move(headers), std::move(body));
    co_return result;
}

// Each pass of the loop sends one request, and ends by returning a result or by going on to a
// redirect target. The order of checks counts: timeout, transport failure, redirect, HTTP error,
// then the body.
QCoro::Task<ApiResult> ApiClient::Private::perform(QByteArray method, QUrl url, Headers headers,
                                                   std::optional<QByteArray> body) {
    // Every hop is compared with this first URL and not with the hop before, so the authorization
    // header is withheld on a foreign origin and sent again if the chain returns.
    const QUrl origin = url;
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(url);
        for (const auto& [name, value] : std::as_const(headers)) {
            if (name.compare("authorization", Qt::CaseInsensitive) == 0 && !sameOrigin(url, origin))
                continue;
            request.setRawHeader(name, value);
        }
        // Qt must not follow redirects itself, or the loop could neither check the target's scheme
        // nor drop the authorization header.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // HTTP/1.1 only: the connect, send and receive phases are then told apart reliably.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setSslConfiguration(backendTlsConfiguration());

        QNetworkAccessManager* nam = manager();
        // Held for one pass of the loop; leaving it by return or continue schedules the reply for
        // deletion.
        std::unique_ptr<QNetworkReply, DeleteLater> reply(
            method == "GET"    ? nam->get(request)
            : method == "POST" ? nam->post(request, body.value_or(QByteArray()))
                               : nam->sendCustomRequest(request, method, body.value_or(QByteArray())));
        // Belongs to the reply, so the pointer stays valid as long as the reply is held.
        auto* watchdog = new ReplyWatchdog(reply.get(), timeouts);
        co_await qCoro(reply.get()).waitForFinished();

        const QNetworkReply::NetworkError code = reply->error();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);

        // Has to come first: the watchdog's abort leaves the reply with a cancelled error, which
        // transportError would report as a cancel.
        if (const std::optional<ApiErrorKind> timedOut = watchdog->fired()) {
            ApiError error;
            error.kind = *timedOut;
            error.cause = ApiErrorCause::timeout;
            error.message = timeoutText(*timedOut);
            g_lastServerMessage.reset();
            g_lastStatusCode.reset();
            co_return error;
        }
        // A status alone is not enough. If the connection breaks after a 200 arrived, the code is
        // no mere restatement of the status, and the partial body is given up for a transport
        // error.
        if (!statusAttribute.isValid() || !onlyRestatesStatus(code)) {
            ApiError error = transportError(code, reply->errorString());
            g_lastServerMessage.reset();
            g_lastStatusCode.reset();
            co_return error;
        }

        const int status = statusAttribute.toInt();
        const QByteArray raw = reply->readAll();
        // Also set for a redirect answer; the next hop then overwrites or clears it.
        g_lastStatusCode = status;

        // Follows at most five redirects: the counter runs from 0 to 4 for those, and a sixth
        // redirect answer falls through to the status check and becomes a badResponse. Redirects
        // of a POST end there as well.
        if (method == "GET" && isRedirectStatus(status) && redirects < kMaxRedirects) {
            const QByteArray location = reply->rawHeader("Location");
            const QUrl target = url.resolved(QUrl::fromEncoded(location));
            // A target that is missing, invalid or not https is not followed, and the 3xx answer
            // is returned as an error.
            if (!location.isEmpty() && target.isValid() && target.scheme() == u"https") {
                url = target;
                continue;
            }
        }

        if (status < 200 || status > 299) {
            ApiError error;
            error.kind = ApiErrorKind::badResponse;
            error.statusCode = status;
            error.responseBody = raw;
            error.serverMessage = serverMessageFromErrorBody(raw);
            error.message = QStringLiteral("the server answered with status %1").arg(status);
            // Clears the older message when this body carries none.
            g_lastServerMessage = error.serverMessage;
            co_return error;
        }

        ApiResponse response;
        response.statusCode = status;
        response.rawBody = raw;
        for (const auto& pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
        // An empty body is no error; response.body then keeps its default value.
        if (!raw.isEmpty()) {
            auto parsed = parseOutsideJson(raw);
            // Parsing is tried whatever the Content-Type says. The header matters only after a
            // failure: declared JSON becomes a format error, anything else is kept as text.
            if (!parsed.is_discarded()) {
                response.body = std::move(parsed);
            } else if (isJsonContentType(reply->rawHeader("Content-Type"))) {
                ApiError error;
                error.kind = ApiErrorKind::unknown;
                error.cause = ApiErrorCause::format;
                error.statusCode = status;
                error.responseBody = raw;
                error.message = QStringLiteral("the answer is not valid JSON");
                // Unlike after a transport failure, the last status stays set, because an HTTP
                // answer did arrive.
                g_lastServerMessage.reset();
                co_return error;
            } else {
                // The detour through QString replaces invalid UTF-8 sequences, since the JSON
                // library refuses to serialise strings that are not valid UTF-8.
                response.body = QString::fromUtf8(raw).toStdString();
            }
        }
        co_return response;
    }
}

// Never deleted, so no destructor runs at exit after the application object is gone; the shutdown
// routine takes care of its network manager.
ApiClient& mainApiClient() {
    static ApiClient* client = new ApiClient(false);
    return *client;
}

// Lives like the main client but skips authentication, so send never adds the stored token or an
// override to its requests.
ApiClient& guestApiClient() {
    static ApiClient* client = new ApiClient(true);
    return *client;
}

QCoro::Task<ApiResult> apiGet(QString url, ApiQuery query, ApiRequestOptions options) {
    ApiResult result = co_await mainApiClient().apiGet(std::move(url), std::move(query), std::move(options));
    co_return result;
}

QCoro::Task<ApiResult> apiPost(QString url, nlohmann::ordered_json body, ApiRequestOptions options) {
    ApiResult result = co_await mainApiClient().apiPost(std::move(url), std::move(body), std::move(options));
    co_return result;
}

} // namespace quolva
