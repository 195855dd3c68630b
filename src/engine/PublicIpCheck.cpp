/*
 * Runs one lookup as a coroutine: checkPublicIp builds the URL, awaits fetchPublicIp, parses the
 * answer and hands address and place to the target. The fetch reports trouble by throwing, which
 * checkPublicIp turns into a failed outcome with a diagnostic. While the request is out, the owner
 * may vanish, start a newer check or change state, so all of this is tested again after the wait,
 * and only then is anything written.
 */
#include "PublicIpCheck.h"

#include "ApiClient.h"
#include "DeploymentSettings.h"
#include "OutsideJson.h"
#include "SignalWait.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace quolva {

namespace {

using namespace std::chrono_literals;
constexpr auto kLimit = 8s;

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

QNetworkRequest buildRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Cache-Control", "no-cache, no-store");
    request.setRawHeader("Pragma", "no-cache");
    // The house TLS configuration: the system's roots plus the deployment's CA
    // file, certificates always checked.
    request.setSslConfiguration(backendTlsConfiguration());
    return request;
}

std::optional<int> statusCodeOf(QNetworkReply* reply) {
    // The attribute stays invalid until a status line has arrived, so an empty result means that
    // no HTTP answer came.
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return std::nullopt;
    return code.toInt();
}

// Until the reply has its status line and headers, or has ended; false when the
// limit passed first.
QCoro::Task<bool> waitForHeaders(QNetworkReply* reply, std::chrono::milliseconds limit) {
    // Tested before waiting, because a signal emitted earlier is not repeated and the wait would
    // run to its limit.
    if (reply->isFinished() || statusCodeOf(reply))
        co_return true;
    SignalWait arrival(limit);
    arrival.watch(reply, &QNetworkReply::metaDataChanged);
    // A request that breaks off without headers still finishes. This ends the wait at once, and
    // the caller then finds no status code and reports the error text.
    arrival.watch(reply, &QNetworkReply::finished);
    const bool arrived = co_await arrival;
    co_return arrived;
}

// Until the reply has ended; false when the limit passed first.
QCoro::Task<bool> waitForEnd(QNetworkReply* reply, std::chrono::milliseconds limit) {
    if (reply->isFinished())
        co_return true;
    SignalWait finished(reply, &QNetworkReply::finished, limit);
    const bool ended = co_await finished;
    co_return ended;
}

std::optional<QString> textForm(const nlohmann::ordered_json& object, const char* member) {
    const auto it = object.find(member);
    // A JSON null counts as missing. A string comes back without its quotes; other values come
    // back as JSON text, so the number 42 gives "42".
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

} // namespace

QUrl publicIpRequestUrl(const QString& serviceUrl) {
    QUrl url(serviceUrl);
    QUrlQuery query;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    query.addQueryItem(QStringLiteral("_"), QString::number(qint64(micros.count())));
    // Replaces any query the service URL already carried.
    url.setQuery(query);
    return url;
}

QCoro::Task<PublicIpFetch> fetchPublicIp(QUrl url, ConnectionState state, int socksPort) {
    const bool throughProxy = state == ConnectionState::connected;
    // One client per check: closing it at the end shuts every connection it opened.
    QNetworkAccessManager client;
    if (throughProxy) {
        client.setProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), quint16(socksPort)));
    } else {
        // Without this Qt would use the application's default proxy, if one is set, and the answer
        // might not show the direct address.
        client.setProxy(QNetworkProxy::NoProxy);
    }
    // Declared after the client and therefore destroyed before it, also when fail throws, so the
    // reply does not outlive the manager that made it.
    std::unique_ptr<QNetworkReply> reply(client.get(buildRequest(url)));

    if (!throughProxy) {
        const bool ended = co_await waitForEnd(reply.get(), kLimit);
        if (!ended) {
            reply->abort();
            fail(QStringLiteral("no answer within 8 s"));
        }
    } else {
        // Connecting through the proxy and sending the request: 8 s each.
        const bool headersCame = co_await waitForHeaders(reply.get(), 2 * kLimit);
        if (!headersCame) {
            reply->abort();
            fail(QStringLiteral("no answer through the SOCKS5 proxy within 16 s"));
        }
        const bool bodyCame = co_await waitForEnd(reply.get(), kLimit);
        if (!bodyCame) {
            reply->abort();
            fail(QStringLiteral("the answer's body took longer than 8 s"));
        }
    }

    const auto code = statusCodeOf(reply.get());
    if (!code)
        fail(reply->errorString());
    // Qt's codes below ContentAccessDenied are network and proxy errors; those from there up stem
    // from the HTTP answer. A 404 therefore passes with its status code, and checkPublicIp reports
    // it as notOk.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        fail(reply->errorString()); // the transfer broke off after the headers

    const QByteArray bytes = reply->readAll();
    PublicIpFetch result;
    result.statusCode = *code;
    if (throughProxy) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder converts when its result is assigned, so hasError has to be asked
        // afterwards. The direct path uses fromUtf8 instead, which replaces invalid bytes and goes
        // on.
        result.body = decoder(bytes);
        if (decoder.hasError())
            fail(QStringLiteral("the answer is not valid UTF-8"));
    } else {
        result.body = QString::fromUtf8(bytes);
    }
    co_return result;
}

QCoro::Task<PublicIpCheckResult> checkPublicIp(PublicIpTarget* target, ConnectionState state, quint64 serial,
                                               QString serviceUrl) {
    PublicIpCheckResult result;
    const QString path =
        state == ConnectionState::connected ? QStringLiteral("SOCKS5") : QStringLiteral("direct");
    const auto failure = [&result, &path](const QString& error) {
        result.outcome = PublicIpCheckOutcome::failed;
        result.diagnostic = QStringLiteral("Public IP check failed (%1): %2").arg(path, error);
    };
    if (!target) {
        failure(QStringLiteral("no dashboard"));
        co_return result;
    }
    // What the request needs from the target is read before the first suspension. The QPointer
    // turns null when the owner is destroyed, which the bare target pointer cannot show.
    const QPointer<QObject> owner(target->publicIpOwner());
    const int socksPort = target->engineSocksPort();
    const QUrl url = publicIpRequestUrl(serviceUrl.isEmpty() ? deployment().ipInfoUrl : serviceUrl);

    PublicIpFetch fetched;
    try {
        fetched = co_await fetchPublicIp(url, state, socksPort);
    } catch (const std::exception& error) {
        failure(QString::fromStdString(error.what()));
        co_return result;
    }
    if (fetched.statusCode != 200) {
        result.outcome = PublicIpCheckOutcome::notOk;
        co_return result;
    }
    const auto answer = parseOutsideJson(fetched.body);
    if (answer.is_discarded() || !answer.is_object()) {
        failure(QStringLiteral("the answer is not a JSON object"));
        co_return result;
    }
    // The owner is tested first: when it is gone, the condition ends there and target is not
    // touched. A check with serial 4 that finds 5 current is dropped, and so is an answer fetched
    // while disconnected that arrives once connected.
    if (!owner || !target->publicIpTargetShown() || target->currentIpCheckSerial() != serial ||
        target->currentState() != state) {
        result.outcome = PublicIpCheckOutcome::dropped;
        co_return result;
    }
    const auto ip = textForm(answer, "ip");
    auto location = textForm(answer, "city");
    // The country is used only when the city is missing or null. An empty city counts as present,
    // and the location then ends up unset.
    if (!location)
        location = textForm(answer, "country");
    if (location && location->isEmpty())
        location.reset();
    target->applyPublicIp(ip, location);
    result.outcome = PublicIpCheckOutcome::applied;
    co_return result;
}

} // namespace quolva
