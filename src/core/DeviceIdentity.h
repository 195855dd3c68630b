#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace quolva {

// Where the device identity is read from. Tests point these at their own files.
struct DeviceIdentitySources {
    QStringList osReleasePaths{QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")};
    QString machineIdPath = QStringLiteral("/etc/machine-id");
};

// The fields of the operating system's release file that the identity uses; none
// where the file does not give the field.
struct OsRelease {
    std::optional<QString> name;       // NAME
    std::optional<QString> id;         // ID
    std::optional<QString> prettyName; // PRETTY_NAME
};

// Parses os-release text: KEY=VALUE lines, values bare or in single or double quotes
// with shell-style backslash escapes; comments and malformed lines are skipped.
OsRelease parseOsRelease(const QString& text);
// The first readable release file of the sources.
OsRelease readOsRelease(const DeviceIdentitySources& sources);

// "NAME:ID:machine-id" with the text "null" for a value the platform does not give.
QString readDeviceIdentity(const DeviceIdentitySources& sources);
QString readDeviceIdentity();

// 32 lower-case hexadecimal digits of the MD5 digest of the UTF-8 bytes of text.
QString md5Hex(const QString& text);

// The installed app's version text: the build's project version unless the application object names one.
QString readAppVersion();

// PRETTY_NAME (or "Linux" when the release file has none), " • Linux (", the app's
// version, ")". This is the form the settings screen shows.
QString composeDeviceLabel(const DeviceIdentitySources& sources);
QString composeDeviceLabel();

// Keeps only the printable ASCII characters 0x20 to 0x7E.
QString printableAsciiOnly(const QString& text);

// The two device headers, each computed once in the background and then shared by
// every request; overlapping callers wait for the same computation. A computation
// that fails is forgotten, so the next call tries again. None on failure.
QCoro::Task<std::optional<QString>> hardwareIdHeader();  // md5Hex(readDeviceIdentity())
QCoro::Task<std::optional<QString>> deviceLabelHeader(); // printableAsciiOnly(composeDeviceLabel())

// The sources the headers use; setting them drops the cached headers.
const DeviceIdentitySources& deviceIdentitySources();
void setDeviceIdentitySources(const DeviceIdentitySources& sources);
// How many times the hardware id has been computed in this process (tests).
int hardwareIdComputationCount();

} // namespace quolva
