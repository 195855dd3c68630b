#pragma once

// The downloaded package on disk. Each download gets a private folder of its own under the
// temporary folder (made with mkdtemp, mode 0700) and its file is created there exclusively,
// so no other local user can put a file of theirs in its place between the checksum check
// and the root install, which read that same file.

#include "ApiClient.h"

#include <QFile>
#include <QString>
#include <memory>
#include <optional>

namespace quolva {

// TMPDIR when set and not empty, else "/tmp".
QString temporaryFolder();

// A new private folder "quolva-update-XXXXXX" under `parent`; none when it cannot be made.
std::optional<QString> makePrivateFolder(const QString& parent);

// Creates `path` for writing, failing when anything exists there already (a link included);
// mode 0600. Sets `failure` when it fails.
std::unique_ptr<QFile> createExclusiveFile(const QString& path, ApiError& failure);

// Deletes the file and, when it lay in a private folder of a download, that folder (once it
// is empty). Errors are ignored.
void removeDownloadedFile(const QString& path);

// The SHA-256 of the file's whole content, read as a stream, in lower-case hexadecimal,
// compared with `expected` trimmed and in lower case. False when the file cannot be read.
bool verifyUpdateChecksum(const QString& path, const QString& expected);

} // namespace quolva
