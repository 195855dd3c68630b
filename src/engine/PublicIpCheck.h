#pragma once

// Looks up the public address under which the user is seen, with a city or a
// country: directly while disconnected, through the core's local SOCKS5 port
// while connected.

#include "VpnEngine.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace quolva {

// What a check reads from and writes to its owner (the dashboard). The check
// takes the owner's QObject when it starts and writes nothing once that object
// is gone.
class PublicIpTarget {
public:
    virtual ~PublicIpTarget() = default;
    virtual QObject* publicIpOwner() = 0;
    virtual bool publicIpTargetShown() const = 0; // still mounted
    virtual quint64 currentIpCheckSerial() const = 0;
    virtual ConnectionState currentState() const = 0;
    virtual int engineSocksPort() const = 0; // the engine's current SOCKS port
    virtual void applyPublicIp(std::optional<QString> ip, std::optional<QString> location) = 0;
};

struct PublicIpFetch {
    QString body;
    int statusCode = 0;
};

enum class PublicIpCheckOutcome {
    applied, // the owner got the new values
    dropped, // a newer check or another state meanwhile, or the owner is gone
    notOk,   // an HTTP status other than 200; nothing changed
    failed,  // network error, time limit or a body that is not a JSON object
};

struct PublicIpCheckResult {
    PublicIpCheckOutcome outcome = PublicIpCheckOutcome::failed;
    // "Public IP check failed (SOCKS5|direct): <error>" for a failure, else empty.
    // Built for callers that want it; the check itself writes it nowhere.
    QString diagnostic;
};

// The service URL with the cache-busting query `_` (microseconds since the epoch).
QUrl publicIpRequestUrl(const QString& serviceUrl);

// One GET: directly while disconnected, else through the SOCKS5
// port on 127.0.0.1. Throws std::runtime_error on a network error or when a
// time limit passes (8 s for the direct request; 8 s each for connecting and
// sending, and for reading the body, on the SOCKS5 path).
QCoro::Task<PublicIpFetch> fetchPublicIp(QUrl url, ConnectionState state, int socksPort);

// The check of the dashboard: never throws. `serviceUrl` defaults to the
// deployment's IP-information URL.
QCoro::Task<PublicIpCheckResult> checkPublicIp(PublicIpTarget* target, ConnectionState state, quint64 serial,
                                               QString serviceUrl = {});

} // namespace quolva
