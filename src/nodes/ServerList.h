#pragma once

// The stored server list (DATA_LIST), its in-memory cache, the selection
// entries and the load-balancing profiles.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// Declaration order is binding: profile indexes map onto it.
enum class LoadBalancingStrategy { leastPing, leastLoad, roundRobin };

QString loadBalancingStrategyName(LoadBalancingStrategy strategy);
// The strategy whose value name equals the text exactly; none otherwise.
std::optional<LoadBalancingStrategy> loadBalancingStrategyByName(const QString& name);

// One entry of the server list.
struct ServerEntry {
    std::optional<QString> flag; // two-letter code, "AUTO", "NO_SERVER" or none
    std::optional<QString> name;
    std::optional<QString> data; // share link, or "lb://" + strategy name
    std::optional<QString> info;
    std::optional<int> ping;

    bool operator==(const ServerEntry& other) const = default;
};

inline constexpr char kAutoFlag[] = "AUTO";
inline constexpr char kNoServerFlag[] = "NO_SERVER";
inline constexpr char kLoadBalanceDataPrefix[] = "lb://";

// {name, info, data, flag, ping}, missing values as null.
nlohmann::ordered_json serverEntryToJson(const ServerEntry& entry);
QString serverEntryToJsonText(const ServerEntry& entry);
// Members that are missing or of the wrong type read as none.
ServerEntry serverEntryFromJson(const nlohmann::ordered_json& object);

// The stored list, cached for the life of the process. A stored list that is not
// an array of entry texts loads as empty.
QList<ServerEntry> loadServerList();
// Empties the cache, then replaces DATA_LIST; the store's result.
QCoro::Task<bool> saveServerList(const QList<ServerEntry>& entries);
// Forgets the cached list (tests, and callers that changed DATA_LIST directly).
void clearServerListCache();

// The entry the dashboard shows for a stored index: negative gives the automatic
// entry, past the end gives the first, an empty list the NO_SERVER entry.
ServerEntry currentServerEntry(std::optional<int> selectedIndex,
                               const std::optional<QList<ServerEntry>>& list);
ServerEntry autoServerEntry();
ServerEntry noServerEntry();

struct LoadBalancingProfile {
    int index = 0;
    QString title;
    QString description;
    LoadBalancingStrategy strategy = LoadBalancingStrategy::leastPing;
};

// The three profiles, in index order.
QList<LoadBalancingProfile> loadBalancingProfiles();
// The profile with that index, else the first.
LoadBalancingProfile loadBalancingProfileAt(int index);
// One AUTO entry per profile, positions equal to the profile indexes.
QList<ServerEntry> balanceProfileEntries();

} // namespace quolva
