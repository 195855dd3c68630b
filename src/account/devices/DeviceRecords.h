#pragma once

// The account's devices as the backend lists them, and the lenient readers that
// turn the backend's loosely typed members into values.

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// One installation logged in to the account.
struct UserDevice {
    qint64 id = 0;
    qint64 subscriptionId = 0; // the subscription in which the device holds a slot
    QString hwidHint;          // the hardware id, whole or shortened; may be empty
    QString deviceName;        // the label the device sent (X-Device); may be empty
    QString lastIp;            // may be empty
    qint64 lastSeenAt = 0;     // Unix seconds; 0 when unknown

    bool operator==(const UserDevice&) const = default;
};

// An integer as is; another number truncated toward zero; anything else read as
// the decimal integer of its text form. Absent, null or unreadable: none.
std::optional<qint64> toIntOrNull(const nlohmann::ordered_json& value);
// toIntOrNull, with 0 for none.
qint64 toIntOrZero(const nlohmann::ordered_json& value);
// The text form without surrounding white space; empty for absent or null.
QString trimmedTextOrEmpty(const nlohmann::ordered_json& value);

// The devices of a fetch answer ({"data": [...]}), newest activity first; entries
// that are not objects, or whose id or subscription id is below 1, are left out.
// None when the answer is not an object holding a "data" list.
std::optional<QList<UserDevice>> parseDeviceList(const nlohmann::ordered_json& answer);

// A removal answer confirms only with "data" being the boolean true.
bool isRemovalConfirmed(const nlohmann::ordered_json& answer);

} // namespace quolva
