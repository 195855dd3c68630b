/*
 * Takes a package file from creation to removal: a fresh folder, a file opened in it for writing,
 * a SHA-256 check of what was written, and clean-up. The functions keep no state between calls;
 * the path carries everything. What ties the first step to the last is the folder prefix, by which
 * removal recognises a folder made here.
 */
#include "PackageFile.h"

#include "UpdateTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quolva {

namespace {

constexpr char kFolderPrefix[] = "quolva-update-";

} // namespace

QString temporaryFolder() {
    const QString fromEnvironment = qEnvironmentVariable("TMPDIR");
    return fromEnvironment.isEmpty() ? QStringLiteral("/tmp") : fromEnvironment;
}

std::optional<QString> makePrivateFolder(const QString& parent) {
    // mkdtemp writes the chosen letters over the six X's in place, so the pattern has to be a
    // writable byte array, and afterwards it holds the real folder name.
    QByteArray pattern =
        QFile::encodeName(parent + u'/' + QLatin1String(kFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return QFile::decodeName(pattern);
}

std::unique_ptr<QFile> createExclusiveFile(const QString& path, ApiError& failure) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure = updateFailure(
            QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: each chunk meets the disk at once, and a failed write keeps its reason.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failure = updateFailure(QStringLiteral("Cannot write %1: %2").arg(path, file->errorString()));
        return nullptr;
    }
    return file;
}

void removeDownloadedFile(const QString& path) {
    if (path.isEmpty())
        return;
    QFile::remove(path);
    const QFileInfo info(path);
    // Without the prefix test, a package lying elsewhere could cost its own parent folder. rmdir
    // takes only an empty folder, so one that still holds a file stays.
    if (info.dir().dirName().startsWith(QLatin1String(kFolderPrefix)))
        QDir().rmdir(info.absolutePath());
}

bool verifyUpdateChecksum(const QString& path, const QString& expected) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    // toHex gives lower-case digits, hence the lowering of the expected text; an empty one never
    // matches the 64 digits.
    return QString::fromLatin1(hash.result().toHex()) == expected.trimmed().toLower();
}

} // namespace quolva
