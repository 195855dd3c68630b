/*
 * Turns server links into one Xray configuration text plus the list of server addresses it uses.
 * Each link becomes a JSON document that is checked by itself; then either one document is used
 * with its own proxy outbound, or the proxy outbounds of all valid documents are gathered into a
 * copy of the first one behind a balancer. With load balancing a faulty link is skipped and
 * reported, without it any faulty link ends the build. The asynchronous entry point reads settings
 * first, builds on a worker thread and rethrows failures to the awaiting caller.
 */
#include "ConnectionConfig.h"

#include "ConfigMessages.h"
#include "DeploymentSettings.h"
#include "NodeConfigDocument.h"
#include "RoutingSection.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace quolva {

using Json = nlohmann::ordered_json;

namespace {

// Used when the deployment names no probe URL.
constexpr char kFallbackProbeUrl[] = "https://cp.cloudflare.com/generate_204";

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

// Returns a borrowed pointer into the object, or nullptr when the value is not an object or lacks
// the name. A member that is present but null gives a valid pointer to a JSON null, so callers
// test for both.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// A member's text form trimmed; missing, null and the text "null" read as empty.
QString fieldText(const Json* value) {
    if (!value || value->is_null())
        return {};
    // A string is taken without its quotes, and other values give their JSON text, so a numeric
    // password 12345 counts as present.
    const QString text =
        (value->is_string() ? toQString(value->get_ref<const std::string&>()) : toQString(value->dump()))
            .trimmed();
    return text == QLatin1String("null") ? QString() : text;
}

// The first item of a list member when it is an object.
const Json* firstEntry(const Json* list) {
    if (!list || !list->is_array() || list->empty() || !list->front().is_object())
        return nullptr;
    return &list->front();
}

// The first `count` characters (code points, so a surrogate pair is never split).
QString leftCharacters(const QString& text, qsizetype count, qsizetype* total) {
    qsizetype seen = 0;
    qsizetype cut = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The cut is noted at the first character past the limit, but the loop runs on because the
        // caller also needs the full count. When the text has no more than count characters, cut
        // stays -1 and the text is returned whole.
        if (seen == count && cut < 0)
            cut = i;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++seen;
    }
    *total = seen;
    return cut < 0 ? text : text.left(cut);
}

// Two lengths are needed because the dots take room: with limit 60 and keep 57, a text of 60
// characters stays whole, while one of 61 becomes 57 characters plus three dots, again 60.
QString shortened(const QString& text, qsizetype limit, qsizetype keep) {
    qsizetype total = 0;
    const QString head = leftCharacters(text, keep, &total);
    return total > limit ? head + QStringLiteral("...") : text;
}

// Keeps addresses in the order first seen and drops repeats, for example when two nodes share a
// server. The comparison is exact, so spellings that differ in case both stay.
class AddressSet {
public:
    void add(const QStringList& addresses) {
        for (const QString& address : addresses) {
            if (!m_seen.contains(address)) {
                m_seen.insert(address);
                m_list.append(address);
            }
        }
    }
    const QStringList& list() const { return m_list; }

private:
    QSet<QString> m_seen;
    QStringList m_list;
};

// Xray matches the selector against the start of outbound tags, so this single prefix covers every
// outbound that buildGroup tags through nodeOutboundTag.
Json observatory(const QString& probeUrl) {
    Json object = Json::object();
    object["subjectSelector"] = Json::array({kNodeOutboundTagPrefix});
    object["probeURL"] = probeUrl.toStdString();
    object["probeInterval"] = "30s";
    object["enableConcurrency"] = true;
    return object;
}

// The counterpart of observatory() for the leastLoad strategy, with the same tag prefix and probe
// URL but with the settings nested in pingConfig.
Json burstObservatory(const QString& probeUrl) {
    Json ping = Json::object();
    ping["destination"] = probeUrl.toStdString();
    ping["connectivity"] = "";
    ping["interval"] = "30s";
    ping["sampling"] = 5;
    ping["timeout"] = "5s";
    ping["httpMethod"] = "GET";
    Json object = Json::object();
    object["subjectSelector"] = Json::array({kNodeOutboundTagPrefix});
    object["pingConfig"] = std::move(ping);
    return object;
}

// One node's document, checked; throws on any fault. The document is the value
// that the node's JSON text would decode to, without writing and reading it.
Json buildCheckedNodeDocument(const QString& rawLink, const Json& dnsSection) {
    const QString link = rawLink.trimmed();
    if (link.isEmpty())
        throw ConfigFormatError(configmsg::missingLink());
    Json document = buildNodeDocument(link, dnsSection);
    if (!document.is_object())
        throw ConfigFormatError(configmsg::invalidNodeJson());
    const Json* outbound = findProxyOutbound(document);
    if (!outbound)
        throw ConfigFormatError(configmsg::noProxyOutbound());
    // Checking here, inside the caller's try block for each link, lets a fault cost only this node
    // when load balancing.
    validateProxyOutbound(*outbound);
    return document;
}

// Needs at least one document and uses the documents up: their proxy outbounds are moved out. The
// first document supplies every section that is not replaced below.
ConfigBuildResult buildGroup(LoadBalancingStrategy strategy, bool optimize, const RoutingRuleSet& ruleSet,
                             std::vector<Json>& documents, const QStringList& skipped,
                             const QString& probeUrl) {
    Json base = deepCopyJsonMap(documents.front());
    AddressSet addresses;
    Json outbounds = Json::array();
    for (std::size_t j = 0; j < documents.size(); ++j) {
        Json* outbound = findProxyOutbound(documents[j]);
        if (!outbound)
            throw ConfigFormatError(configmsg::groupNodeWithoutProxy(int(j) + 1));
        // The node documents are not used again: their outbounds move into the group.
        Json node = std::move(*outbound);
        // The node's own tag is overwritten, so tags stay unique even if every document calls its
        // outbound "proxy". Here j counts the valid documents, not the links: if the first of
        // three links was skipped, the second link gets position 0.
        node["tag"] = nodeOutboundTag(int(j)).toStdString();
        addresses.add(collectServerAddresses(node));
        outbounds.push_back(std::move(node));
    }
    // Read before outbounds is moved into base; it becomes the balancer's fallback.
    const std::string firstTag = outbounds.front()["tag"].get<std::string>();

    // These lookups must come before base["outbounds"] is replaced, since they search the
    // outbounds that the first document brought along. A JSON null means none was found, and a
    // default is made instead.
    Json direct = findOutboundByProtocol(base, QStringLiteral("freedom"));
    if (direct.is_null())
        direct = defaultOutboundForTag(QStringLiteral("direct"));
    // The tag is set on a found outbound too, whatever name its document gave it.
    direct["tag"] = "direct";
    Json blackhole = findOutboundByProtocol(base, QStringLiteral("blackhole"));
    if (blackhole.is_null())
        blackhole = defaultOutboundForTag(QStringLiteral("blackhole"));
    blackhole["tag"] = "blackhole";
    // Appended after the nodes because Xray sends traffic that no rule matches to the first
    // outbound.
    outbounds.push_back(std::move(direct));
    outbounds.push_back(std::move(blackhole));
    base["outbounds"] = std::move(outbounds);

    // The first document may carry either section already, so the one that does not fit the
    // strategy is erased and the other overwritten. Just one of the two remains.
    if (strategy == LoadBalancingStrategy::leastLoad) {
        base.erase("observatory");
        base["burstObservatory"] = burstObservatory(probeUrl);
    } else {
        base.erase("burstObservatory");
        base["observatory"] = observatory(probeUrl);
    }

    RoutingTarget target;
    target.strategy = strategy;
    target.balancerTag = QString::fromLatin1(kBalancerTag);
    target.fallbackTag = toQString(firstTag);
    applyRouting(base, optimize, ruleSet, target);
    return {jsonText(base, -1), addresses.list(), true, int(skipped.size()), skipped};
}

// Works on a copy because both the tag and the routing are written into it. Unlike a group, the
// configuration keeps the document's other outbounds and routes to the proxy by its tag.
ConfigBuildResult buildSingle(bool optimize, const RoutingRuleSet& ruleSet, const Json& document) {
    Json base = deepCopyJsonMap(document);
    Json* outbound = findProxyOutbound(base);
    if (!outbound)
        throw ConfigFormatError(configmsg::singleWithoutProxy());
    AddressSet addresses;
    addresses.add(collectServerAddresses(*outbound));
    ensureProxyTag(*outbound);
    RoutingTarget target;
    // ensureProxyTag has just made the tag a string, so get() cannot fail on its type.
    target.outboundTag = toQString((*outbound)["tag"].get<std::string>());
    applyRouting(base, optimize, ruleSet, target); // may append outbounds: `outbound` is stale after this
    return {jsonText(base, -1), addresses.list(), false, 0, {}};
}

// Carries the worker's ending back as a value: either the result or the exception is set, not
// both.
struct BuildOutcome {
    std::optional<ConfigBuildResult> result;
    std::exception_ptr error;
};

} // namespace

ConfigBuildError::ConfigBuildError(const QString& message) : std::runtime_error(message.toStdString()) {}

// Reads the stored DNS preset and the deployment's probe URL. A blank URL is replaced by the
// fallback, so the context's URL is not empty.
ConnectionConfigContext currentConnectionConfigContext() {
    const QString probe = deployment().probeUrl.trimmed();
    return {dnsSectionForPreset(), probe.isEmpty() ? QString::fromLatin1(kFallbackProbeUrl) : probe};
}

// Pads the position with zeros to four digits: 7 gives the prefix followed by 0007. A position
// above 9999 just gets longer.
QString nodeOutboundTag(int position) {
    return QString::fromLatin1(kNodeOutboundTagPrefix) +
           QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0'));
}

// The position j counts from 0 and the fallback name from 1, so a blank or absent name at j = 2
// reads "Máy chủ 3". The list of names may be shorter than the list of links.
QString nodeDisplayName(const QStringList& names, int j) {
    if (j >= 0 && j < names.size()) {
        const QString name = names.at(j).trimmed();
        if (!name.isEmpty())
            return shortened(name, 60, 57);
    }
    return configmsg::unnamedServer(j + 1);
}

// Returns the first outbound in list order that is a proxy. The pointer refers into the document
// and goes stale when its outbounds array grows or is replaced.
Json* findProxyOutbound(Json& document) {
    if (!document.is_object())
        return nullptr;
    const auto it = document.find("outbounds");
    if (it == document.end() || !it->is_array())
        return nullptr;
    for (Json& outbound : *it) {
        const Json* protocol = member(outbound, "protocol");
        if (!protocol || !protocol->is_string())
            continue;
        const QString name = toQString(protocol->get_ref<const std::string&>()).trimmed().toLower();
        // Anything but these three names counts as a proxy, so an unfamiliar protocol is accepted
        // too. Trimming and lower case make "Freedom " match as well.
        if (name.isEmpty() || name == QLatin1String("freedom") || name == QLatin1String("blackhole") ||
            name == QLatin1String("dns"))
            continue;
        return &outbound;
    }
    return nullptr;
}

// Gathers addresses from each place an outbound may hold them: the vnext and servers lists,
// settings itself, and the endpoints of peers. Repeats are kept, as AddressSet removes them later.
// An empty list makes validateProxyOutbound reject the outbound.
QStringList collectServerAddresses(const Json& outbound) {
    QStringList addresses;
    const Json* settings = member(outbound, "settings");
    if (!settings || !settings->is_object())
        return addresses;
    auto addText = [&](const Json* value) {
        if (value && value->is_string()) {
            const QString text = toQString(value->get_ref<const std::string&>());
            if (!text.trimmed().isEmpty())
                addresses.append(text);
        }
    };
    for (const char* listName : {"vnext", "servers"}) {
        const Json* list = member(*settings, listName);
        if (list && list->is_array()) {
            for (const Json& item : *list)
                addText(member(item, "address"));
        }
    }
    addText(member(*settings, "address"));
    const Json* peers = member(*settings, "peers");
    if (peers && peers->is_array()) {
        for (const Json& peer : *peers) {
            const Json* endpoint = member(peer, "endpoint");
            if (!endpoint || !endpoint->is_string() || endpoint->get_ref<const std::string&>().empty())
                continue;
            const QUrl url(QStringLiteral("udp://") + toQString(endpoint->get_ref<const std::string&>()),
                           QUrl::StrictMode);
            if (url.isValid() && !url.host().trimmed().isEmpty())
                addresses.append(url.host());
        }
    }
    return addresses;
}

// Throws ConfigFormatError at the first fault found, so the order of the checks decides which
// message the user sees. A protocol without a branch below needs only a protocol name and an
// address.
void validateProxyOutbound(const Json& outbound) {
    const Json* protocolValue = member(outbound, "protocol");
    const QString protocol =
        (!protocolValue || protocolValue->is_null())
            ? QString()
            : (protocolValue->is_string() ? toQString(protocolValue->get_ref<const std::string&>())
                                          : toQString(protocolValue->dump()))
                  .toLower();
    if (protocol.isEmpty())
        throw ConfigFormatError(configmsg::outboundMissingProtocol());
    if (collectServerAddresses(outbound).isEmpty())
        throw ConfigFormatError(configmsg::outboundMissingAddress());
    const Json* settings = member(outbound, "settings");
    if (!settings || !settings->is_object())
        throw ConfigFormatError(configmsg::outboundMissingSettings());

    // Only the first user of the first vnext server is checked. An id that starts with "unknown-"
    // is treated like a missing one.
    if (protocol == QLatin1String("vmess") || protocol == QLatin1String("vless")) {
        const Json* server = firstEntry(member(*settings, "vnext"));
        const Json* user = server ? firstEntry(member(*server, "users")) : nullptr;
        const QString id = user ? fieldText(member(*user, "id")) : QString();
        if (id.isEmpty() || id.startsWith(QLatin1String("unknown-")))
            throw ConfigFormatError(configmsg::missingUserId(protocol));
    } else if (protocol == QLatin1String("trojan")) {
        // The password "unknown-password" counts as missing; the comparison is exact.
        const Json* server = firstEntry(member(*settings, "servers"));
        const QString password = server ? fieldText(member(*server, "password")) : QString();
        if (password.isEmpty() || password == QLatin1String("unknown-password"))
            throw ConfigFormatError(configmsg::trojanMissingPassword());
    } else if (protocol == QLatin1String("shadowsocks")) {
        const Json* server = firstEntry(member(*settings, "servers"));
        // The null test must stay first, since the later operands dereference server.
        if (!server || fieldText(member(*server, "method")).isEmpty() ||
            fieldText(member(*server, "password")).isEmpty())
            throw ConfigFormatError(configmsg::shadowsocksMissingMethodOrPassword());
    } else if (protocol == QLatin1String("wireguard")) {
        // The secret key is read from settings and the public key from the first peer. The test of
        // peer stands before its use for the same reason as with shadowsocks.
        const Json* peer = firstEntry(member(*settings, "peers"));
        if (fieldText(member(*settings, "secretKey")).isEmpty() || !peer ||
            fieldText(member(*peer, "publicKey")).isEmpty())
            throw ConfigFormatError(configmsg::wireguardMissingKeys());
    }
}

// Returns a copy, which the caller may change or move without touching the document, or a JSON
// null when nothing matches. The match is exact, without the trimming and lower case of
// findProxyOutbound.
Json findOutboundByProtocol(const Json& document, const QString& protocol) {
    const Json* outbounds = member(document, "outbounds");
    if (!outbounds || !outbounds->is_array())
        return nullptr;
    const std::string wanted = protocol.toStdString();
    for (const Json& outbound : *outbounds) {
        const Json* value = member(outbound, "protocol");
        if (value && value->is_string() && value->get_ref<const std::string&>() == wanted)
            return outbound;
    }
    return nullptr;
}

// Leaves the outbound with a non-empty string tag, which buildSingle relies on. A missing, null or
// blank tag becomes "proxy", " a " becomes "a", and the number 5 becomes "5".
void ensureProxyTag(Json& outbound) {
    const Json* tag = member(outbound, "tag");
    QString text;
    if (tag && !tag->is_null())
        text = (tag->is_string() ? toQString(tag->get_ref<const std::string&>()) : toQString(tag->dump()))
                   .trimmed();
    // The old tag was copied into text first, because adding a member can move the storage that
    // the tag pointer refers to.
    outbound["tag"] = text.isEmpty() ? std::string("proxy") : text.toStdString();
}

Json deepCopyJsonMap(const Json& map) {
    // nlohmann values own their children: a copy shares nothing with the original.
    return map;
}

// The known phrases are looked for first, anywhere in the text and with exact case. Other text
// loses its prefix and is shortened: "FormatException: bad port" becomes "bad port", and more than
// 140 characters become 137 plus dots.
QString describeConfigErrorText(const QString& text) {
    if (text.contains(QLatin1String("type 'Null' is not a subtype")) ||
        text.contains(QLatin1String("Null check operator used on a null value")) ||
        text.contains(QLatin1String("called on null")))
        return configmsg::missingRequiredField();
    if (text.contains(QLatin1String("url is invalid")) || text.contains(QLatin1String("Invalid argument")))
        return configmsg::invalidLink();
    // The anchor limits removal to one leading prefix: "Exception: FormatException: x" keeps
    // "FormatException: x".
    static const QRegularExpression kPrefix(
        QStringLiteral("^(Exception|ArgumentError|FormatException):\\s*"));
    QString rest = text;
    rest.remove(kPrefix);
    rest = rest.trimmed();
    if (rest.isEmpty())
        return configmsg::unreadableConfig();
    return shortened(rest, 140, 137);
}

// Turns a caught exception into text for the user. It accepts a null pointer and one holding
// something other than a std::exception; both give the general message.
QString describeConfigError(std::exception_ptr error) {
    if (!error)
        return configmsg::unreadableConfig();
    try {
        // Rethrowing lets the catch clauses choose by type. The specific types must stay above
        // std::exception, their common base, or their clauses would never be reached.
        std::rethrow_exception(error);
    } catch (const ConfigBuildError& e) {
        return e.message();
    } catch (const ConfigFormatError& e) {
        if (!e.message().isEmpty())
            return e.message();
        return describeConfigErrorText(QString());
    } catch (const nlohmann::json::type_error& e) {
        // A value of the wrong type, typically a member the text left out.
        const QString text = QString::fromUtf8(e.what());
        // The library names the actual type in its message, so "null" there points to a member
        // without a value.
        return text.contains(QLatin1String("null")) ? configmsg::missingRequiredField()
                                                    : describeConfigErrorText(text);
    } catch (const nlohmann::json::out_of_range& e) {
        // The library uses id 403 for a key that was not found.
        return e.id == 403 ? configmsg::missingRequiredField()
                           : describeConfigErrorText(QString::fromUtf8(e.what()));
    } catch (const std::invalid_argument& e) {
        // Share-link parsing and other argument checks.
        return describeConfigErrorText(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return describeConfigErrorText(QString::fromUtf8(e.what()));
    } catch (...) {
        return configmsg::unreadableConfig();
    }
}

// Shows at most two messages and counts the rest: five messages give the first two joined by "; "
// and then moreSkipped(3).
QString summarizeSkippedNodes(const QStringList& messages) {
    if (messages.isEmpty())
        return configmsg::emptySkippedSummary();
    QString summary = messages.mid(0, 2).join(QStringLiteral("; "));
    if (messages.size() > 2)
        summary += configmsg::moreSkipped(int(messages.size() - 2));
    return summary;
}

// The synchronous build, which takes the DNS section and probe URL from context. Its own failures
// are ConfigBuildError, with text ready to show; errors from the final group or single step pass
// through as they are.
ConfigBuildResult buildConnectionConfigNow(LoadBalancingStrategy strategy, bool loadBalanced, bool optimize,
                                           const RoutingRuleSet& ruleSet, const QStringList& names,
                                           const QStringList& links, const ConnectionConfigContext& context) {
    if (links.isEmpty())
        throw ConfigBuildError(configmsg::noServers());
    std::vector<Json> documents;
    documents.reserve(std::size_t(links.size()));
    QStringList skipped;
    for (int j = 0; j < links.size(); ++j) {
        try {
            documents.push_back(buildCheckedNodeDocument(links.at(j), context.dnsSection));
        } catch (...) {
            // Exceptions of every type are caught, so a fault while parsing one link cannot end a
            // load-balanced build. The server's name goes in front to show which one failed.
            const QString message = nodeDisplayName(names, j) + QStringLiteral(": ") +
                                    describeConfigError(std::current_exception());
            if (!loadBalanced)
                throw ConfigBuildError(message);
            skipped.append(message);
        }
    }
    // Reached with no documents only when load balancing, since otherwise the first fault has
    // already thrown.
    if (documents.empty())
        throw ConfigBuildError(configmsg::noValidServer(summarizeSkippedNodes(skipped)));
    if (loadBalanced)
        return buildGroup(strategy, optimize, ruleSet, documents, skipped, context.probeUrl);
    // Without load balancing every link given was checked, but only the first one is used.
    return buildSingle(optimize, ruleSet, documents.front());
}

// The parameters are taken by value because the coroutine can still be suspended after the
// caller's own objects are gone; they are then moved into the worker's lambda.
QCoro::Task<ConfigBuildResult> buildConnectionConfig(LoadBalancingStrategy strategy, bool loadBalanced,
                                                     bool optimize, RoutingRuleSet ruleSet, QStringList names,
                                                     QStringList links) {
    // Preferences and deployment settings are read here, on the calling thread;
    // the worker only transforms text.
    ConnectionConfigContext context = currentConnectionConfigContext();
    QFuture<BuildOutcome> future = QtConcurrent::run(
        [strategy, loadBalanced, optimize, ruleSet = std::move(ruleSet), names = std::move(names),
         links = std::move(links), context = std::move(context)]() {
            BuildOutcome outcome;
            try {
                outcome.result = buildConnectionConfigNow(strategy, loadBalanced, optimize, ruleSet, names,
                                                          links, context);
            } catch (...) {
                // Stored instead of thrown, so that the exception reaches the awaiting side with
                // its original type.
                outcome.error = std::current_exception();
            }
            return outcome;
        });
    BuildOutcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // Without an error the result is set, so the dereference holds; the move avoids copying the
    // configuration text.
    co_return std::move(*outcome.result);
}

} // namespace quolva
