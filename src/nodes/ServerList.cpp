#include "ServerList.h"

#include "NodeTexts.h"
#include "OutsideJson.h"

#include <Preferences.h>
#include <limits>
#include <string>
#include <vector>

namespace quolva {

using Json = nlohmann::ordered_json;

namespace {

std::optional<QList<ServerEntry>>& cache() {
    static std::optional<QList<ServerEntry>> list;
    return list;
}

Json optionalText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json();
}

std::optional<QString> textMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string&>());
}

std::optional<int> intMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<quint64>();
        if (value > quint64(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(value);
    }
    if (it->is_number_integer()) {
        const auto value = it->get<qint64>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(value);
    }
    return std::nullopt;
}

std::optional<QList<ServerEntry>> decodeStoredList(const Json& array) {
    QList<ServerEntry> entries;
    entries.reserve(qsizetype(array.size()));
    for (const Json& item : array) {
        if (!item.is_string())
            return std::nullopt;
        const std::string& text = item.get_ref<const std::string&>();
        const Json object = parseOutsideJson(std::string_view(text));
        if (!object.is_object())
            return std::nullopt;
        entries.append(serverEntryFromJson(object));
    }
    return entries;
}

} // namespace

QString loadBalancingStrategyName(LoadBalancingStrategy strategy) {
    switch (strategy) {
    case LoadBalancingStrategy::leastPing:
        return QStringLiteral("leastPing");
    case LoadBalancingStrategy::leastLoad:
        return QStringLiteral("leastLoad");
    case LoadBalancingStrategy::roundRobin:
        return QStringLiteral("roundRobin");
    }
    return {};
}

std::optional<LoadBalancingStrategy> loadBalancingStrategyByName(const QString& name) {
    for (auto strategy : {LoadBalancingStrategy::leastPing, LoadBalancingStrategy::leastLoad,
                          LoadBalancingStrategy::roundRobin}) {
        if (loadBalancingStrategyName(strategy) == name)
            return strategy;
    }
    return std::nullopt;
}

Json serverEntryToJson(const ServerEntry& entry) {
    return Json{{"name", optionalText(entry.name)},
                {"info", optionalText(entry.info)},
                {"data", optionalText(entry.data)},
                {"flag", optionalText(entry.flag)},
                {"ping", entry.ping ? Json(*entry.ping) : Json()}};
}

QString serverEntryToJsonText(const ServerEntry& entry) {
    return QString::fromStdString(serverEntryToJson(entry).dump());
}

ServerEntry serverEntryFromJson(const Json& object) {
    ServerEntry entry;
    if (!object.is_object())
        return entry;
    entry.info = textMember(object, "info");
    entry.name = textMember(object, "name");
    entry.data = textMember(object, "data");
    entry.flag = textMember(object, "flag");
    entry.ping = intMember(object, "ping");
    return entry;
}

QList<ServerEntry> loadServerList() {
    auto& cached = cache();
    if (!cached)
        cached = decodeStoredList(readServerList()).value_or(QList<ServerEntry>());
    return *cached;
}

QCoro::Task<bool> saveServerList(const QList<ServerEntry>& entries) {
    clearServerListCache();
    std::vector<std::string> texts;
    texts.reserve(std::size_t(entries.size()));
    for (const ServerEntry& entry : entries)
        texts.push_back(serverEntryToJson(entry).dump());
    const bool saved = co_await saveServerList(texts);
    co_return saved;
}

void clearServerListCache() {
    cache().reset();
}

ServerEntry autoServerEntry() {
    ServerEntry entry;
    entry.flag = QString::fromLatin1(kAutoFlag);
    entry.name = QStringLiteral("Auto Server");
    entry.info = nodeTexts::autoServerInfo();
    return entry;
}

ServerEntry noServerEntry() {
    ServerEntry entry;
    entry.flag = QString::fromLatin1(kNoServerFlag);
    entry.name = nodeTexts::noServer();
    return entry;
}

ServerEntry currentServerEntry(std::optional<int> selectedIndex,
                               const std::optional<QList<ServerEntry>>& list) {
    const int index = selectedIndex.value_or(0);
    if (!list || list->isEmpty())
        return noServerEntry();
    if (index < 0)
        return autoServerEntry();
    if (index < list->size())
        return list->at(index);
    return list->first();
}

QList<LoadBalancingProfile> loadBalancingProfiles() {
    return {
        {0, nodeTexts::loadBalancingPing(), nodeTexts::loadBalancingPingDesc(),
         LoadBalancingStrategy::leastPing},
        {1, nodeTexts::loadBalancingStable(), nodeTexts::loadBalancingStableDesc(),
         LoadBalancingStrategy::leastLoad},
        {2, nodeTexts::loadBalancingRoundRobin(), nodeTexts::loadBalancingRoundRobinDesc(),
         LoadBalancingStrategy::roundRobin},
    };
}

LoadBalancingProfile loadBalancingProfileAt(int index) {
    const auto profiles = loadBalancingProfiles();
    for (const auto& profile : profiles) {
        if (profile.index == index)
            return profile;
    }
    return profiles.first();
}

QList<ServerEntry> balanceProfileEntries() {
    QList<ServerEntry> entries;
    for (const auto& profile : loadBalancingProfiles()) {
        ServerEntry entry;
        entry.flag = QString::fromLatin1(kAutoFlag);
        entry.name = profile.title;
        entry.info = profile.description;
        entry.data =
            QString::fromLatin1(kLoadBalanceDataPrefix) + loadBalancingStrategyName(profile.strategy);
        entries.append(entry);
    }
    return entries;
}

} // namespace quolva
