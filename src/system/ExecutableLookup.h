#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace quolva {

// The first existing file `name` in the PATH directories and then /usr/local/bin,
// /usr/bin, /bin, /usr/sbin and /sbin (each directory once, empty entries
// skipped); none when there is no such file.
std::optional<QString> findExecutable(const QString& name);

// The first existing file `name` in /usr/bin, /bin, /usr/sbin and /sbin only. For the programs
// that get the user's password or run a command as root (pkexec, sudo): a folder on the user's
// PATH could hold a planted program of the same name.
std::optional<QString> findSystemExecutable(const QString& name);

// One of the two above, or what a test puts in their place.
using ToolLookup = std::function<std::optional<QString>(const QString& name)>;

} // namespace quolva
