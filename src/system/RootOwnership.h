#pragma once

#include <QString>
#include <optional>

namespace quolva {

// None when the file and every folder above it are owned by root and writable by no one else
// (or, for a folder, sticky like /tmp), so that only root can change what runs as root; otherwise what is
// wrong and how to mend it, calling the file `name` ("RoruZed helper").
std::optional<QString> checkRootOwnership(const QString& path, const QString& name);

} // namespace quolva
