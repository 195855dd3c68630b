#pragma once

// The core document of one connection: one server's document as it is, or all
// servers merged into one load-balanced group with a health observatory.

#include "RoutingRules.h"
#include "ServerList.h" // LoadBalancingStrategy

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quolva {

struct ConfigBuildResult {
    QString configJson;          // compact JSON
    QStringList serverAddresses; // each once, in order of first appearance
    bool loadBalanced = false;
    int skippedCount = 0;
    QStringList skippedMessages; // one per skipped link, in link order

    bool operator==(const ConfigBuildResult& other) const = default;
};

// A failed build; the message is ready to show.
class ConfigBuildError : public std::runtime_error {
public:
    explicit ConfigBuildError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// What a build reads from outside its arguments; gathered on the calling thread.
struct ConnectionConfigContext {
    nlohmann::ordered_json dnsSection; // dnsSectionForPreset()
    QString probeUrl;                  // ".../generate_204" of the observatories
};
// The user's DNS preset and the deployment's probe URL.
ConnectionConfigContext currentConnectionConfigContext();

// The build, on a background worker. names[j] is the display name of links[j]
// (the list may be shorter). A single connection fails with ConfigBuildError
// "<name>: <reason>" at its first fault; a group skips faulty links and fails
// only when none is left.
QCoro::Task<ConfigBuildResult> buildConnectionConfig(LoadBalancingStrategy strategy, bool loadBalanced,
                                                     bool optimize, RoutingRuleSet ruleSet, QStringList names,
                                                     QStringList links);
// The same work on the calling thread (the worker's body; tools and benchmarks).
ConfigBuildResult buildConnectionConfigNow(LoadBalancingStrategy strategy, bool loadBalanced, bool optimize,
                                           const RoutingRuleSet& ruleSet, const QStringList& names,
                                           const QStringList& links, const ConnectionConfigContext& context);

// "quolva-node-" and the position among the valid nodes, four digits at least.
QString nodeOutboundTag(int position);

// names[j] trimmed, cut to 57 characters and "..." past 60; else "Máy chủ <j + 1>".
QString nodeDisplayName(const QStringList& names, int j);

// The first outbound whose protocol is a non-blank text other than freedom,
// blackhole and dns; the object inside the document, or nullptr.
nlohmann::ordered_json* findProxyOutbound(nlohmann::ordered_json& document);
// Throws ConfigFormatError with the first fault found.
void validateProxyOutbound(const nlohmann::ordered_json& outbound);
// Server hosts of vnext, servers, settings.address and wireguard peer endpoints.
QStringList collectServerAddresses(const nlohmann::ordered_json& outbound);
// A copy of the first outbound whose protocol is exactly the text, or null.
nlohmann::ordered_json findOutboundByProtocol(const nlohmann::ordered_json& document,
                                              const QString& protocol);
// The tag trimmed, or "proxy" when missing or blank.
void ensureProxyTag(nlohmann::ordered_json& outbound);
nlohmann::ordered_json deepCopyJsonMap(const nlohmann::ordered_json& map);

// A short text for a failure of one node's build.
QString describeConfigError(std::exception_ptr error);
// The text rules alone, for a failure known only by its text.
QString describeConfigErrorText(const QString& text);
// Up to two messages joined by "; ", then the count of the rest.
QString summarizeSkippedNodes(const QStringList& messages);

} // namespace quolva
