#include "RootOwnership.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quolva {

std::optional<QString> checkRootOwnership(const QString& path, const QString& name) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return name + QStringLiteral(" not found: ") + path;
    QString current = resolved;
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(current).constData(), &st) != 0)
            return QStringLiteral("Cannot check the %1's folder: ").arg(name) + current;
        if (st.st_uid != 0)
            return QStringLiteral("%1 is not safe to run as root: %2 is not owned by root "
                                  "(make it owned by root: chown root %2)")
                .arg(name, current);
        // A root-owned sticky folder such as /tmp is safe above the file: no one but root can
        // rename or remove the root-owned entries in it.
        const bool stickyFolder = current != resolved && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !stickyFolder)
            return QStringLiteral("%1 is not safe to run as root: %2 is writable by group or "
                                  "others (remove that permission: chmod go-w %2)")
                .arg(name, current);
        if (current == QLatin1String("/"))
            return std::nullopt;
        current = QFileInfo(current).absolutePath();
    }
}

} // namespace quolva
