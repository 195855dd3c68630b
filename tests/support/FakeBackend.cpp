/*
 * Runs an HTTPS server inside the test process that plays the service's backend and records what
 * it was asked. Bytes go from readFrom() to process(), which cuts complete requests out of them,
 * has answerFor() pick an answer and writes it through send() or trickle(). An answer set for a
 * path wins over the routes, and a route added later wins over an earlier one. The default
 * handlers share one account, so a device forgotten by one request is missing from the next list.
 * Requests are handled from socket and timer signals, so a test must keep an event loop running.
 */
#include "FakeBackend.h"

#include "DeploymentSettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace quolva::test {

using json = nlohmann::ordered_json;

namespace {

// Applies while the end of the header has not arrived yet, so a client that never finishes its
// header cannot grow the buffer without bound.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// Compared with the announced Content-Length, so a body that is too large is refused before it has
// been collected.
constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

// The plus signs must be replaced before the percent-decoding, or an encoded plus would turn into
// a blank too: "a+b%2Bc" has to become "a b+c".
QString decodeFormComponent(QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Keeps the order and any repeated names. Only the first '=' splits a pair, so "a=1&b&c=x=y" gives
// a with "1", b with an empty value and c with "x=y". Empty text returns early because split()
// would yield one empty part and so an item without a name.
QList<std::pair<QString, QString>> decodeForm(const QByteArray& text) {
    QList<std::pair<QString, QString>> items;
    if (text.isEmpty())
        return items;
    for (const QByteArray& pair : text.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeFormComponent(pair), QString()});
        else
            items.append({decodeFormComponent(pair.left(eq)), decodeFormComponent(pair.mid(eq + 1))});
    }
    return items;
}

// Statuses not listed, such as the 405 and 431 used below, get a placeholder. HTTP clients go by
// the number, so the phrase is for people reading the traffic.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 410:
        return "Gone";
    case 418:
        return "I'm a teapot";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

// HTTP ends these answers at the blank line after the header. Bytes sent after it would be taken
// for the start of the next answer on a connection that stays open.
bool statusHasNoBody(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

qint64 nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// ---- RecordedRequest --------------------------------------------------------

QByteArray RecordedRequest::header(const QByteArray& name) const {
    // Header names are compared without regard to case, as HTTP demands. The first match wins when
    // a header is repeated.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a header that was sent empty from one that was not sent, which header() cannot do because
// it returns an empty value for both.
bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first of several equal names wins. "?a" gives an empty string and a missing name gives
// nullopt, so callers can tell the two apart.
std::optional<QString> RecordedRequest::queryValue(const QString& name) const {
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Parsing runs with exceptions switched off: a malformed body gives a discarded value, for which
// is_object() is false. Handlers check that before they look up members.
nlohmann::ordered_json RecordedRequest::json() const {
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

// Decodes the body again on each call and does not look at the Content-Type, so it is up to the
// handler to know that the request carries a form.
std::optional<QString> RecordedRequest::formValue(const QString& name) const {
    for (const auto& [key, value] : decodeForm(body)) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// ---- FakeAnswer -------------------------------------------------------------

FakeAnswer FakeAnswer::json(const nlohmann::ordered_json& document, int status) {
    FakeAnswer answer;
    answer.status = status;
    answer.body = QByteArray::fromStdString(document.dump());
    return answer;
}

FakeAnswer FakeAnswer::text(const QByteArray& body, const QByteArray& contentType, int status) {
    FakeAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

// Without a content type send() leaves that header out. A status that may have a body, such as
// 404, still announces a Content-Length of 0.
FakeAnswer FakeAnswer::empty(int status) {
    FakeAnswer answer;
    answer.status = status;
    answer.contentType.clear();
    return answer;
}

// A part that is not given is left out of the object instead of being written as null. With
// neither part the body is "{}", not empty.
FakeAnswer FakeAnswer::error(int status, const std::optional<QString>& message,
                             const nlohmann::ordered_json& errors) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (message)
        body["message"] = message->toStdString();
    if (!errors.is_null())
        body["errors"] = errors;
    return json(body, status);
}

// process() sees the flag, writes nothing and leaves the connection open, so the client waits
// until it gives up by itself.
FakeAnswer FakeAnswer::stalled() {
    FakeAnswer answer;
    answer.stall = true;
    return answer;
}

// Goes through drip() with an empty body: the head announces the length, then the first tick after
// 1000 ms finds nothing to send and stops the timer. The interval must be above zero, since
// process() chooses trickle() by it.
FakeAnswer FakeAnswer::headWithoutBody(qint64 announcedLength) {
    return drip({}, 1000, announcedLength);
}

// Sends one byte per interval, so 5 bytes at 100 ms take about half a second. A negative
// announcedLength stands for the real size of the body; a larger one leaves the client waiting for
// the rest.
FakeAnswer FakeAnswer::drip(const QByteArray& body, int intervalMs, qint64 announcedLength,
                            const QByteArray& contentType) {
    FakeAnswer answer = text(body, contentType);
    answer.dripIntervalMs = intervalMs;
    answer.announcedLength = announcedLength;
    return answer;
}

// A depth of 3 gives "[[[]]]" as the nested member. The text is put together directly, so no JSON
// value of that depth has to be built or dumped here.
FakeAnswer FakeAnswer::deeplyNested(int depth) {
    return text("{\"data\":{\"plan_id\":1,\"nested\":" + QByteArray(depth, '[') + QByteArray(depth, ']') +
                    "}}",
                "application/json");
}

// ---- FakeBackend ------------------------------------------------------------

struct FakeBackend::Connection {
    // Not owned by this struct: the socket is a child of the server, and the Connection is deleted
    // separately.
    QSslSocket* socket = nullptr;
    // Bytes received but not yet used. They can hold part of a request, or a whole one followed by
    // the start of the next.
    QByteArray buffer;
    bool waiting = false; // an answer is pending (delayed or stalled)
    // Set when the connection is to end. From then on process() ignores whatever else arrives.
    bool closing = false;
};

FakeBackend::FakeBackend(QObject* parent) : FakeBackend(Options{}, parent) {}

FakeBackend::FakeBackend(const Options& options, QObject* parent) : QTcpServer(parent), m_options(options) {
    const TestCertificateAuthority& authority =
        m_options.authority ? *m_options.authority : TestCertificateAuthority::shared();
    // The untrusted certificate takes precedence: when that option is set, an authority passed in
    // the options does not issue the server's certificate.
    m_certificate = m_options.untrustedCertificate ? TestCertificateAuthority::untrustedServerCertificate()
                                                   : authority.issueServerCertificate();
    // The times are counted back from the moment of construction, so the first device was last
    // seen an hour ago and the second two days ago on whatever day the test runs.
    m_account.devices = {
        json{{"id", 11},
             {"subscription_id", 1},
             {"hwid_hint", "5d41402abc4b2a76"},
             {"device_name", "Ubuntu 24.04 LTS  Linux (1.0.0)"},
             {"first_ip", "203.0.113.7"},
             {"first_seen_at", nowSeconds() - 7 * 86400},
             {"last_ip", "203.0.113.7"},
             {"last_seen_at", nowSeconds() - 3600},
             {"created_at", nowSeconds() - 7 * 86400},
             {"updated_at", nowSeconds() - 3600}},
        json{{"id", 12},
             {"subscription_id", 1},
             {"hwid_hint", "9f86d081884c7d65"},
             {"device_name", "Windows 11 \u2022 Windows (1.0.0)"},
             {"first_ip", "198.51.100.20"},
             {"first_seen_at", nowSeconds() - 2 * 86400},
             {"last_ip", "198.51.100.20"},
             {"last_seen_at", nowSeconds() - 2 * 86400},
             {"created_at", nowSeconds() - 2 * 86400},
             {"updated_at", nowSeconds() - 2 * 86400}},
    };
    installDefaultRoutes();
}

FakeBackend::~FakeBackend() {
    // The signals are cut off before the Connection is deleted, because the disconnected handler
    // would delete it as well. The sockets are children of the server and are destroyed along with
    // it.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        it.key()->disconnect(this);
        delete it.value();
    }
    m_connections.clear();
}

bool FakeBackend::start(quint16 port) {
    // Without a certificate no TLS handshake could succeed, so the start fails here and not later
    // at the first request.
    if (m_certificate.isNull())
        return false;
    return listen(QHostAddress::LocalHost, port);
}

// Useful only after start() has succeeded, because serverPort() is 0 while the server is not
// listening.
QString FakeBackend::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

// The path comes without a leading slash. That is also how the routes are written and how
// process() stores the path of a request.
QString FakeBackend::url(const QString& path) const {
    return baseUrl() + u'/' + path;
}

QString FakeBackend::caCertificateFile() const {
    return TestCertificateAuthority::sharedCertificateFile();
}

// Changes the settings shared by the process, so it must come after start(), when the port in the
// URLs is known.
void FakeBackend::useAsDeployment() const {
    DeploymentSettings& settings = deployment();
    settings.apiBaseUrl = baseUrl();
    settings.siteUrl = baseUrl();
    settings.probeUrl = url(QStringLiteral("generate_204"));
    settings.ipInfoUrl = url(QStringLiteral("json"));
    settings.purchaseVerificationUrl = url(purchaseVerificationPath());
    // The file belongs to the shared authority and would not vouch for a certificate issued by one
    // passed in the options. In that case the setting is left as it was.
    if (!m_options.authority)
        settings.caCertificateFile = caCertificateFile();
}

// Put in front because answerFor() takes the first match. A test can so replace a default route,
// or its own earlier one, without removing anything.
void FakeBackend::route(const QByteArray& method, const QString& path, FakeHandler handler) {
    m_routes.prepend({method, path, std::move(handler)});
}

// Holds for the path whatever the method, and replaces an earlier answer for it. The route's
// handler does not run meanwhile, so such a request neither needs a login nor changes the account.
void FakeBackend::setAnswer(const QString& path, FakeAnswer answer) {
    m_switches.insert(path, std::move(answer));
}

void FakeBackend::failWith(const QString& path, int status, const std::optional<QString>& message,
                           const nlohmann::ordered_json& errors) {
    setAnswer(path, FakeAnswer::error(status, message, errors));
}

void FakeBackend::answerEmpty(const QString& path, int status) {
    setAnswer(path, FakeAnswer::empty(status));
}

void FakeBackend::stall(const QString& path) {
    setAnswer(path, FakeAnswer::stalled());
}

// The routes then answer again. Routes added with route() and the recorded requests are not
// touched.
void FakeBackend::clearSwitches() {
    m_switches.clear();
}

// Returns copies in the order of arrival. The path is compared without its leading slash and
// query, so one call finds requests with different parameters.
QList<RecordedRequest> FakeBackend::requestsTo(const QString& path) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

QByteArray FakeBackend::downloadBody() {
    // 200 KiB of bytes that do not repeat in a short cycle.
    static const QByteArray body = [] {
        QByteArray bytes;
        bytes.reserve(200 * 1024);
        // A fixed seed makes the bytes the same on each run, so a failure can be repeated.
        quint32 state = 0x51u;
        while (bytes.size() < 200 * 1024) {
            // A linear congruential step that relies on unsigned 32-bit wraparound. From the seed
            // 81 the first state is 1148730748, whose top byte is 68.
            state = state * 1664525u + 1013904223u;
            // Takes the top eight bits because the low bits of such a generator repeat quickly.
            // With these two odd constants the lowest bit just alternates.
            bytes.append(static_cast<char>(state >> 24));
        }
        return bytes;
    }();
    return body;
}

bool FakeBackend::authorised(const RecordedRequest& request) const {
    const QString token = m_account.authData;
    // The token is accepted as a query parameter or as the whole Authorization header, with no
    // scheme word in front of it. A missing parameter is an empty optional and equals no token.
    return request.queryValue(QStringLiteral("auth_data")) == token ||
           QString::fromUtf8(request.header("authorization")) == token;
}

void FakeBackend::registerCallingDevice(const RecordedRequest& request) {
    const QString hwid = QString::fromLatin1(request.header("X-Hwid"));
    // Below 12 characters the first six and the last six would overlap. An id of
    // "0123456789abcdef" is kept as "012345abcdef".
    if (!m_account.registerCallingDevices || hwid.size() < 12)
        return;
    // The service keeps the first and last six characters of the id.
    const std::string hint = (hwid.left(6) + hwid.right(6)).toStdString();
    const std::string address = request.peerAddress.toStdString();
    // A known device gets a new last address and time, while its first ones stay, so repeated
    // requests do not lengthen the list.
    for (json& device : m_account.devices) {
        if (device.value("hwid_hint", "") == hint) {
            device["last_ip"] = address;
            device["last_seen_at"] = nowSeconds();
            return;
        }
    }
    // The new id is one above the highest in the list, or 1 when the list is empty. The two preset
    // devices, 11 and 12, make the next one 13.
    qint64 nextId = 1;
    for (const json& device : m_account.devices)
        nextId = std::max<qint64>(nextId, device.value("id", qint64(0)) + 1);
    const qint64 now = nowSeconds();
    m_account.devices.append(json{{"id", nextId},
                                  {"subscription_id", 1},
                                  {"hwid_hint", hint},
                                  {"device_name", request.header("X-Device").toStdString()},
                                  {"first_ip", address},
                                  {"first_seen_at", now},
                                  {"last_ip", address},
                                  {"last_seen_at", now},
                                  {"created_at", now},
                                  {"updated_at", now}});
}

void FakeBackend::installDefaultRoutes() {
    // Wraps a handler that needs a login. A refused request registers no device, and an accepted
    // one registers it before the handler runs, so the device list already shows its caller. The
    // handler is captured by value because the wrapper outlives this function.
    const auto signedIn = [this](FakeHandler handler) -> FakeHandler {
        return [this, handler](const RecordedRequest& request) {
            if (!authorised(request))
                return FakeAnswer::error(403, QStringLiteral("Not logged in or session expired"));
            registerCallingDevice(request);
            return handler(request);
        };
    };
    const auto subscription = [this](int id) {
        // Any id but 2 means the first subscription, including the 0 that toInt() gives for text
        // that is no number.
        const bool first = id != 2;
        // Without a token of its own the second subscription hands out the first one's, so its
        // subscribe_url still leads to a list.
        const QString& token = first || m_account.secondSubscriptionToken.isEmpty()
                                   ? m_account.subscriptionToken
                                   : m_account.secondSubscriptionToken;
        return json{
            {"plan_id", first ? 15 : 3},
            {"token", token.toStdString()},
            {"expired_at", nowSeconds() + (first ? 30 : 90) * 86400},
            {"u", 1048576},
            {"d", 10485760},
            {"transfer_enable", first ? 107374182400LL : 0LL},
            {"email", m_account.email.toStdString()},
            {"uuid", "6f1f8a52-3c0e-4b7a-9d51-2a64c1f0e9b3"},
            {"device_limit", first ? 5 : 2},
            {"speed_limit", nullptr},
            {"next_reset_at", nullptr},
            {"plan",
             {{"id", first ? 15 : 3},
              {"name", first ? "Premium" : "Basic"},
              {"device_limit", first ? 5 : 2}}},
            {"subscribe_url",
             ((m_account.subscriptionOrigin.isEmpty() ? baseUrl() : m_account.subscriptionOrigin) +
              QStringLiteral("/api/v1/client/subscribe?token=") + token)
                 .toStdString()},
            {"subscription_id", first ? 1 : 2},
            {"alive_ip", 1},
            {"reset_day", nullptr},
        };
    };
    // Serves the v1 and the v3 path, so both give the same answer. The account is read at each
    // request, so a test can switch the captcha on while the server runs.
    const auto guestConfig = [this](const RecordedRequest&) {
        return FakeAnswer::json(
            {{"data",
              {{"tos_url", nullptr},
               {"is_email_verify", 0},
               {"is_invite_force", 0},
               {"email_whitelist_suffix", 0},
               {"is_recaptcha", m_account.captchaEnabled ? 1 : 0},
               {"recaptcha_site_key", m_account.captchaEnabled ? json("fake-site-key") : json()},
               {"app_description", "Quolva test backend"},
               {"app_url", baseUrl().toStdString()}}}});
    };
    // Plain success that keeps no state, used for the password reset and its e-mail code.
    // AccountAnswers puts its own routes in front of these two.
    const auto ok = [](const RecordedRequest&) { return FakeAnswer::json({{"data", true}}); };

    // Assigns the whole list and would drop routes added earlier, so it runs in the constructor,
    // before a caller can reach route().
    m_routes = {
        {"POST", QStringLiteral("api/v3/passport/auth/login"),
         [this](const RecordedRequest& request) {
             const json body = request.json();
             // is_object() must be tested first, because value() throws on anything that is not an
             // object, a discarded parse result included.
             const bool match = body.is_object() &&
                                body.value("email", "") == m_account.email.toStdString() &&
                                body.value("password", "") == m_account.password.toStdString();
             // A wrong e-mail and a wrong password get the same answer, so a client cannot tell
             // from it which one was wrong.
             if (!match)
                 return FakeAnswer::error(400, QStringLiteral("Incorrect email or password"));
             return FakeAnswer::json({{"data",
                                       {{"token", m_account.subscriptionToken.toStdString()},
                                        {"is_admin", 0},
                                        {"auth_data", m_account.authData.toStdString()}}}});
         }},
        {"POST", QStringLiteral("api/v3/passport/auth/register"),
         [this](const RecordedRequest& request) {
             const json body = request.json();
             const std::string email = body.is_object() ? body.value("email", "") : "";
             if (email.empty())
                 return FakeAnswer::error(422, QStringLiteral("The email field is required."),
                                          {{"email", {"The email field is required."}}});
             if (email == m_account.email.toStdString())
                 return FakeAnswer::error(400, QStringLiteral("Email already exists"));
             // Nothing is stored: the tokens are fixed, and a later login with the new e-mail is
             // still refused, because the backend knows one account.
             return FakeAnswer::json(
                 {{"data", {{"token", "new-account-token"}, {"auth_data", "new-account-auth"}}}});
         }},
        {"POST", QStringLiteral("api/v3/passport/auth/forget"), ok},
        {"POST", QStringLiteral("api/v3/passport/comm/sendEmailVerify"), ok},
        {"GET", QStringLiteral("api/v1/guest/comm/config"), guestConfig},
        {"GET", QStringLiteral("api/v3/guest/comm/config"), guestConfig},
        {"GET", QStringLiteral("api/v3/user/info"), signedIn([this](const RecordedRequest&) {
             return FakeAnswer::json({{"data",
                                       {{"email", m_account.email.toStdString()},
                                        {"transfer_enable", 107374182400LL},
                                        {"last_login_at", nowSeconds() - 60},
                                        {"created_at", nowSeconds() - 100 * 86400},
                                        {"banned", 0},
                                        {"expired_at", nowSeconds() + 30 * 86400},
                                        {"balance", 0},
                                        {"plan_id", 15},
                                        {"uuid", "6f1f8a52-3c0e-4b7a-9d51-2a64c1f0e9b3"},
                                        {"avatar_url", ""},
                                        {"subscription_id", 1}}}});
         })},
        {"GET", QStringLiteral("api/v3/user/getSubscribe"),
         signedIn([subscription](const RecordedRequest& request) {
             // Without the parameter the first subscription is meant.
             const int id =
                 request.queryValue(QStringLiteral("subscription_id")).value_or(QStringLiteral("1")).toInt();
             return FakeAnswer::json({{"data", subscription(id)}});
         })},
        {"GET", QStringLiteral("api/v3/user/plan/fetch"), signedIn([](const RecordedRequest&) {
             return FakeAnswer::json({{"data",
                                       {{{"id", 3},
                                         {"name", "Basic"},
                                         {"month_price", 2000000},
                                         {"device_limit", 2},
                                         {"show", 1}},
                                        {{"id", 15},
                                         {"name", "Premium"},
                                         {"month_price", 5000000},
                                         {"transfer_enable", 100},
                                         {"device_limit", 5},
                                         {"show", 1},
                                         {"content", "Fast servers"}}}}});
         })},
        {"GET", QStringLiteral("api/v3/user/subscription/fetch"),
         signedIn([subscription](const RecordedRequest&) {
             json list = json::array();
             for (int id : {1, 2}) {
                 // Built by the same function as the single answer above, so the list and the
                 // single subscription agree. The list adds the member "id".
                 json item = subscription(id);
                 item["id"] = id;
                 list.push_back(item);
             }
             return FakeAnswer::json({{"data", list}});
         })},
        {"GET", QStringLiteral("api/v3/user/device/fetch"), signedIn([this](const RecordedRequest&) {
             json list = json::array();
             for (const json& device : m_account.devices)
                 list.push_back(device);
             return FakeAnswer::json({{"data", list}});
         })},
        {"POST", QStringLiteral("api/v3/user/device/forget"),
         signedIn([this](const RecordedRequest& request) {
             // The id comes from a form body, not from JSON. A missing or malformed one becomes 0,
             // and since ids are given out from 1 on, that ends in the error below.
             const int id = request.formValue(QStringLiteral("device_id")).value_or(QString()).toInt();
             for (qsizetype i = 0; i < m_account.devices.size(); ++i) {
                 if (m_account.devices[i].value("id", 0) == id) {
                     // Returns right after the removal, because the later entries have moved up by
                     // one. If the caller forgets its own device, its next signed-in request
                     // registers it again.
                     m_account.devices.removeAt(i);
                     return FakeAnswer::json({{"data", true}});
                 }
             }
             return FakeAnswer::error(400, QStringLiteral("Device not found"));
         })},
        // The service's purchase script: confirms a receipt of the account's e-mail.
        {"POST", purchaseVerificationPath(),
         [this](const RecordedRequest& request) {
             const json body = request.json();
             const bool known = body.is_object() && !body.value("receipt_data", "").empty() &&
                                body.value("email", "") == m_account.email.toStdString();
             // The verdict is in the member "status". The HTTP status is 200 in both cases, so a
             // client has to read the body.
             return FakeAnswer::json({{"status", known ? 200 : 400}});
         }},
        {"GET", QStringLiteral("app_update"),
         [this](const RecordedRequest&) {
             // Computed from the same bytes that the download route serves, so the checksum in the
             // update answer matches the file.
             const QByteArray sha =
                 QCryptographicHash::hash(downloadBody(), QCryptographicHash::Sha256).toHex();
             return FakeAnswer::json(
                 json::array({{{"device", "Android"},
                               {"version_name", "9.9.9"},
                               {"version_code", 999},
                               {"link", nullptr}},
                              {{"device", "Linux"},
                               {"version_name", "1.0.1"},
                               {"version_code", 2},
                               {"link", url(downloadPath()).toStdString()},
                               {"sha256", sha.toStdString()},
                               {"page", url(QStringLiteral("download")).toStdString()}}}));
         }},
        {"GET", QStringLiteral("api/v1/client/subscribe"),
         [this](const RecordedRequest& request) {
             // This route goes by the token in the URL and is not wrapped in signedIn(), so
             // fetching a list registers no device.
             const std::optional<QString> token = request.queryValue(QStringLiteral("token"));
             // The second token counts only when it is set. Otherwise a request with an empty
             // token would equal it and be let in.
             const bool second =
                 !m_account.secondSubscriptionToken.isEmpty() && token == m_account.secondSubscriptionToken;
             if (token != m_account.subscriptionToken && !second)
                 return FakeAnswer::error(403, QStringLiteral("token is error"));
             const QString& list = second ? m_account.secondSubscriptionList : m_account.subscriptionList;
             FakeAnswer answer =
                 FakeAnswer::text(layeredSubscription(list, m_account.subscriptionLayers).toUtf8());
             // The same figures as u, d and transfer_enable of the first subscription above.
             // Change them together, or the two answers contradict each other.
             answer.headers.append({QByteArray("Subscription-Userinfo"),
                                    QByteArray("upload=1048576; download=10485760; total=107374182400")});
             return answer;
         }},
        {"GET", QStringLiteral("json"),
         [](const RecordedRequest&) {
             return FakeAnswer::json({{"ip", "127.0.0.1"}, {"city", "Hanoi"}, {"country", "VN"}});
         }},
        {"GET", QStringLiteral("generate_204"),
         [](const RecordedRequest&) { return FakeAnswer::empty(204); }},
        {"GET", downloadPath(),
         [](const RecordedRequest&) {
             return FakeAnswer::text(downloadBody(), "application/vnd.debian.binary-package");
         }},
    };
}

FakeAnswer FakeBackend::answerFor(const RecordedRequest& request) const {
    // Looked up before the routes, so an answer set by a test also works for a path that has no
    // route.
    if (const auto it = m_switches.constFind(request.path); it != m_switches.constEnd())
        return *it;
    bool pathKnown = false;
    for (const Route& route : m_routes) {
        if (route.path != request.path)
            continue;
        // Remembers that the path exists although the method did not fit. That makes the
        // difference between 405 for a wrong method and 404 for an unknown path.
        pathKnown = true;
        if (route.method == request.method || route.method == "*")
            return route.handler(request);
    }
    return pathKnown ? FakeAnswer::error(405, QStringLiteral("Method not allowed")) : FakeAnswer::empty(404);
}

void FakeBackend::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    // The socket never took over the connection, and no signals or Connection exist yet, so
    // deleting it is all there is to undo.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration config = socket->sslConfiguration();
    config.setLocalCertificate(m_certificate.certificate());
    config.setPrivateKey(m_certificate.key());
    // The server asks the client for no certificate. The client's check of the server's
    // certificate is not affected by this.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    // process() understands HTTP/1.x alone, so nothing else is offered in the handshake. A client
    // that prefers HTTP/2 then stays with HTTP/1.1.
    config.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    socket->setSslConfiguration(config);

    auto* connection = new Connection;
    connection->socket = socket;
    // Must be in the map before encryption starts, because readFrom() finds the connection through
    // it and ignores sockets it does not know.
    m_connections.insert(socket, connection);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // take() removes the entry and hands over the pointer, so later lookups find nothing. The
    // socket is deleted later because this runs inside one of its own signals.
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        delete m_connections.take(socket);
        socket->deleteLater();
    });
    // A client that refuses our certificate just goes away.
    connect(socket, &QSslSocket::sslErrors, socket, [](const QList<QSslError>&) {});
    socket->startServerEncryption();
}

void FakeBackend::readFrom(QSslSocket* socket) {
    Connection* connection = m_connections.value(socket);
    if (!connection)
        return;
    // A chunk can end anywhere in a request. Bytes that do not complete one stay in the buffer
    // until the next call.
    connection->buffer += socket->readAll();
    process(*connection);
}

void FakeBackend::process(Connection& connection) {
    // Loops because one chunk may hold several requests, and no further signal would come for
    // those already read. A pending answer stops the loop, which keeps the answers in the order of
    // the requests.
    while (!connection.waiting && !connection.closing) {
        QByteArray& buffer = connection.buffer;
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > kMaxHeaderBytes) {
                // No request could be parsed, so an empty one is passed. send() looks at nothing
                // but its method, to leave out the body for HEAD.
                send(connection.socket, {}, FakeAnswer::error(431, QStringLiteral("Header too large")), true);
                connection.closing = true;
            }
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // Exactly three words are needed, as in "GET /json HTTP/1.1". trimmed() also removes the
        // '\r' that splitting at '\n' leaves behind.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            send(connection.socket, {}, FakeAnswer::error(400, QStringLiteral("Bad request line")), true);
            connection.closing = true;
            return;
        }
        RecordedRequest request;
        request.peerAddress = connection.socket->peerAddress().toString();
        request.method = requestLine[0];
        request.target = requestLine[1];
        const bool http10 = requestLine[2] == "HTTP/1.0";
        qint64 contentLength = 0;
        bool chunked = false;
        bool badHeader = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Covers a line without a colon as well as one with nothing before it. The loop goes
            // on, so the other headers are still collected.
            if (colon <= 0) {
                badHeader = true;
                continue;
            }
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                contentLength = value.toLongLong(&ok);
                // toLongLong() reports text such as "12a" as a failure. A negative length must not
                // get through either, since it is used below to cut the buffer.
                if (!ok || contentLength < 0 || contentLength > kMaxBodyBytes)
                    badHeader = true;
            } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 &&
                       !value.trimmed().toLower().startsWith("identity")) {
                chunked = true;
            }
        }
        // In both cases the end of the body is unknown, and so is the start of the next request.
        // The connection therefore has to close after the error.
        if (badHeader || chunked) {
            send(connection.socket, request,
                 chunked ? FakeAnswer::error(501, QStringLiteral("Chunked bodies are not supported"))
                         : FakeAnswer::error(400, QStringLiteral("Bad header")),
                 true);
            connection.closing = true;
            return;
        }
        // The four bytes are the blank line's "\r\n\r\n". For "GET /json HTTP/1.1" without headers
        // headerEnd is 18 and the body starts at 22.
        const qsizetype bodyStart = headerEnd + 4;
        // Nothing has been taken from the buffer yet, so the next chunk parses this header again
        // from its start.
        if (buffer.size() - bodyStart < contentLength)
            return; // the rest of the body is still on its way
        request.body = buffer.mid(bodyStart, contentLength);
        // Removes just this request. Whatever follows belongs to the next one and is looked at in
        // the next round of the loop.
        buffer.remove(0, bodyStart + contentLength);

        // The query is split off before the percent-decoding, so an encoded question mark in the
        // path stays part of the path.
        const qsizetype queryStart = request.target.indexOf('?');
        const QByteArray rawPath = queryStart < 0 ? request.target : request.target.left(queryStart);
        request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
        // "/api/v3/user/info" becomes "api/v3/user/info", the form in which routes and set answers
        // are keyed.
        while (request.path.startsWith(u'/'))
            request.path.remove(0, 1);
        if (queryStart >= 0)
            request.query = decodeForm(request.target.mid(queryStart + 1));

        const QByteArray connectionHeader = request.header("Connection").toLower();
        // HTTP/1.1 keeps a connection open unless told to close it, while HTTP/1.0 closes it
        // unless asked to keep it alive.
        const bool close =
            connectionHeader.contains("close") || (http10 && !connectionHeader.contains("keep-alive"));

        // Recorded before it is answered, so requests that are then stalled or dropped are counted
        // as well.
        m_requests.append(request);
        // Emitted before the answer is chosen, so a directly connected slot can still set the
        // answer to this very request.
        Q_EMIT requestReceived(request);

        const FakeAnswer answer = answerFor(request);
        // The first of these checks that applies decides, so an answer with both a delay and
        // dropConnection is dropped at once. A stalled connection stays waiting, and requests
        // behind it remain in the buffer.
        if (answer.stall) {
            connection.waiting = true;
            return;
        }
        if (answer.dripIntervalMs > 0) {
            connection.waiting = true; // nothing more is read from this connection
            trickle(connection.socket, answer);
            return;
        }
        if (answer.dropConnection) {
            // Must be set before abort(), which can emit disconnected at once. That handler
            // deletes the Connection, so it may not be touched afterwards.
            connection.closing = true;
            connection.socket->abort();
            return;
        }
        if (answer.delayMs > 0) {
            connection.waiting = true;
            QSslSocket* socket = connection.socket;
            // With the socket as context the timer does not fire once the socket is gone. The
            // lookup covers the time in between, when the Connection is deleted but the socket is
            // not yet.
            QTimer::singleShot(answer.delayMs, socket, [this, socket, request, answer, close] {
                Connection* current = m_connections.value(socket);
                if (!current)
                    return;
                // Cleared before process() is called again, or its loop would not run and requests
                // that arrived during the delay would stay unanswered.
                current->waiting = false;
                send(socket, request, answer, close);
                if (close)
                    current->closing = true;
                else
                    process(*current);
            });
            return;
        }
        // The head announces the full body but only its first part follows: with 100 bytes and a
        // value of 10 the client waits for another 90. A value of 0 sends the head alone, and a
        // negative one switches this off.
        if (answer.stallAfterBytes >= 0) {
            connection.waiting = true;
            send(connection.socket, request, answer, false);
            return;
        }
        // Without a Content-Length the client can tell the end of the body only by the end of the
        // connection.
        const bool closeAfter = close || answer.withoutContentLength;
        send(connection.socket, request, answer, closeAfter);
        if (closeAfter) {
            connection.closing = true;
            return;
        }
    }
}

void FakeBackend::send(QSslSocket* socket, const RecordedRequest& request, const FakeAnswer& answer,
                       bool close) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    const bool noBody = statusHasNoBody(answer.status);
    if (!noBody) {
        if (!answer.contentType.isEmpty())
            head += "Content-Type: " + answer.contentType + "\r\n";
        // The full size is announced even when less is sent, for a stalled body or for HEAD, where
        // HTTP expects the length a GET would have.
        if (!answer.withoutContentLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    }
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    socket->write(head);
    if (!noBody && request.method != "HEAD")
        socket->write(answer.stallAfterBytes >= 0 ? answer.body.left(answer.stallAfterBytes) : answer.body);
    // disconnectFromHost() first writes out what is still pending, so the answer gets through,
    // unlike with abort().
    if (close)
        socket->disconnectFromHost();
}

// Writes its own head, without the answer's extra headers, and then leaves the connection open
// even after the last byte.
void FakeBackend::trickle(QSslSocket* socket, const FakeAnswer& answer) {
    const qint64 announced = answer.announcedLength < 0 ? answer.body.size() : answer.announcedLength;
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) +
                  "\r\nContent-Type: " + answer.contentType +
                  "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n");
    // A child of the socket, so it is deleted with it and cannot write to a socket that is gone.
    auto* timer = new QTimer(socket);
    // The counter has to live on between ticks after this function has returned, so the handler
    // shares ownership of it.
    auto sent = std::make_shared<qsizetype>(0);
    const QByteArray body = answer.body;
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
        if (*sent >= body.size()) {
            timer->stop();
            return;
        }
        // Takes the byte at the current position, then moves on. With "ab" and 1000 ms, a goes out
        // after one second, b after two, and the third tick stops the timer.
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(answer.dripIntervalMs);
}

// ---- SilentServer -------------------------------------------------------------

void SilentServer::incomingConnection(qintptr descriptor) {
    // The connection is accepted but a TLS handshake gets no reply, so a client connects and then
    // runs into its own timeout. As a child of the server the socket stays open until the server
    // is destroyed.
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor))
        delete socket;
    // Kept open and never read from or written to.
}

quint16 unusedLoopbackPort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free one. A return value of 0 means that none could be had.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Read before close(), after which serverPort() is 0. The port is free from then on but not
    // reserved, so it should be used soon.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace quolva::test
