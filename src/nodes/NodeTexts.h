#pragma once

// The user-visible texts of the nodes area, each with its translation key and
// English text.

#include <QString>
#include <QVariantList>

namespace quolva::nodeTexts {

// The one place that reaches the message lookup (current locale, English by default).
QString message(const char* key, const QString& english, const QVariantList& args = {});

QString updateServerSuccess();        // "Update Server Successfully !!"
QString updateServerFailed();         // "Update Server Failed"
QString deviceInvalidOrServerError(); // "Invalid device or server error"
QString serverUrlNotFound();          // "URL not found"
QString gettingServer();              // "Getting Server..."
QString expired();                    // "Expired"
QString noSubs();                     // "No Subscription Packs, Please Order First !!"
QString noServer();                   // "No Server Available, Login Account First !!"
QString autoServerInfo();             // "Auto-selects the best or random server"

QString loadBalancingPing();
QString loadBalancingPingDesc();
QString loadBalancingStable();
QString loadBalancingStableDesc();
QString loadBalancingRoundRobin();
QString loadBalancingRoundRobinDesc();

} // namespace quolva::nodeTexts
