#pragma once

// How a device of the account's list is named and recognised: the shown name and
// platform from the stored device label, and whether it is this machine.

#include "DeviceRecords.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// GNU dialects predefine `linux` as 1, which would rename the enumerator.
#ifdef linux
#undef linux
#endif

namespace quolva {

namespace UserDevicePlatforms {
Q_NAMESPACE
QML_NAMED_ELEMENT(UserDevicePlatform)
// Declaration order matters: QML picks the icon by index.
enum class UserDevicePlatform { android, ios, macos, windows, linux, unknown };
Q_ENUM_NS(UserDevicePlatform)
} // namespace UserDevicePlatforms
using UserDevicePlatform = UserDevicePlatforms::UserDevicePlatform;

// Whether the device is this machine: its hint equals the hardware id, or the
// id's first 12, last 12, or first 6 and last 6 characters (any letter case).
// An empty hint or id never matches.
bool isCurrentDevice(const UserDevice& device, const QString& currentHwid);

// The device name with bullets turned into blanks and white space collapsed.
QString cleanDeviceName(const UserDevice& device);
// The name to show: the part before the platform word, with the app version in
// brackets when the name ends with one; "Unknown device" for an empty name.
QString deviceDisplayName(const UserDevice& device);
UserDevicePlatform devicePlatformOf(const UserDevice& device);
// "Windows", "Linux", "macOS 14.2", "Android 14", "iPadOS 17.1"...; "Unknown
// platform" when the name names none.
QString devicePlatformLabel(const UserDevice& device);

} // namespace quolva
