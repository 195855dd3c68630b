#include "ExecutableLookup.h"

#include <QFileInfo>
#include <QStringList>

namespace quolva {

std::optional<QString> findExecutable(const QString& name) {
    QStringList directories;
    if (qEnvironmentVariableIsSet("PATH"))
        directories = qEnvironmentVariable("PATH").split(QLatin1Char(':'));
    directories << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin") << QStringLiteral("/bin")
                << QStringLiteral("/usr/sbin") << QStringLiteral("/sbin");
    QStringList seen;
    for (const QString& directory : directories) {
        if (directory.isEmpty() || seen.contains(directory))
            continue;
        seen << directory;
        const QString candidate = directory + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> findSystemExecutable(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const char* directory : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const QString candidate = QLatin1String(directory) + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

} // namespace quolva
