/*
 * Converts connection types to and from the names they are stored under, using one table kept in
 * the order of the ConnectionType enumerators.
 */
#include "ConnectionType.h"

#include "ValueNames.h"

namespace quolva {

namespace {
constexpr std::array<const char*, 3> kConnectionTypeNames = {"proxy", "systemProxy", "vpn"};
} // namespace

QString connectionTypeName(ConnectionType type) {
    return valueName(kConnectionTypeNames, type);
}

ConnectionType parseConnectionType(const QString& text) {
    return valueByName<ConnectionType>(kConnectionTypeNames, text).value_or(ConnectionType::systemProxy);
}

} // namespace quolva
