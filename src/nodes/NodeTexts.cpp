#include "NodeTexts.h"

#include <MessageCatalog.h>

namespace quolva::nodeTexts {

QString message(const char* key, const QString& english, const QVariantList& args) {
    return localizedMessage(english, QString::fromLatin1(key), args);
}

QString updateServerSuccess() {
    return message("updateServerSuccess", QStringLiteral("Update Server Successfully !!"));
}
QString updateServerFailed() {
    return message("updateServerFailed", QStringLiteral("Update Server Failed"));
}
QString deviceInvalidOrServerError() {
    return message("deviceInvalidOrServerError", QStringLiteral("Invalid device or server error"));
}
QString serverUrlNotFound() {
    return message("serverUrlNotFound", QStringLiteral("URL not found"));
}
QString gettingServer() {
    return message("gettingServer", QStringLiteral("Getting Server..."));
}
QString expired() {
    return message("expired", QStringLiteral("Expired"));
}
QString noSubs() {
    return message("noSubs", QStringLiteral("No Subscription Packs, Please Order First !!"));
}
QString noServer() {
    return message("noServer", QStringLiteral("No Server Available, Login Account First !!"));
}
QString autoServerInfo() {
    return message("autoServerInfo", QStringLiteral("Auto-selects the best or random server"));
}

QString loadBalancingPing() {
    return message("loadBalancingPing", QStringLiteral("Load Balancing · Lowest ping"));
}
QString loadBalancingPingDesc() {
    return message("loadBalancingPingDesc",
                   QStringLiteral("Prioritizes available server with lowest latency"));
}
QString loadBalancingStable() {
    return message("loadBalancingStable", QStringLiteral("Load Balancing · Stable"));
}
QString loadBalancingStableDesc() {
    return message("loadBalancingStableDesc",
                   QStringLiteral("Auto-selects from stable server group and switches on failure"));
}
QString loadBalancingRoundRobin() {
    return message("loadBalancingRoundRobin", QStringLiteral("Load Balancing · Round Robin"));
}
QString loadBalancingRoundRobinDesc() {
    return message("loadBalancingRoundRobinDesc",
                   QStringLiteral("Distributes connections sequentially across available servers"));
}

} // namespace quolva::nodeTexts
