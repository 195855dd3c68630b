/*
 * Reads the JSON file into a classified StoreFile, converts between JSON values and QVariant, and
 * replaces the file through QSaveFile. load() and write() both start with readStoreFile() and move
 * a damaged file away through setAside(), while readAll() only looks. No content is cached between
 * calls: each write starts from what the file holds now, so entries that toMap() leaves out still
 * survive it.
 */
#include "PlatformStore.h"

#include "FlatJsonObject.h"
#include "OutsideJson.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace quolva {

namespace {
using Json = nlohmann::ordered_json;

// A temporary copy younger than this may belong to a writer that is still at work.
constexpr qint64 kStaleCopyAgeSeconds = 60;

struct StoreFile {
    enum class State { ok, damaged, folder, unreadable };
    State state = State::ok;
    Json document = Json::object();
};

// A missing or blank file returns the default, ok with an empty object, so a first start is no
// error. Damaged means that the bytes were read but do not form a JSON object.
StoreFile readStoreFile(const QString& path) {
    const QFileInfo info(path);
    // Tested before opening: a folder cannot be read as a file and would pass for unreadable,
    // which load() does not move aside.
    if (info.isDir())
        return {StoreFile::State::folder, {}};
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {StoreFile::State::unreadable, {}};
    const QByteArray bytes = file.readAll();
    // readAll() returns what it has even when reading broke off. Without this check half a file
    // would count as damaged and be moved away.
    if (file.error() != QFileDevice::NoError)
        return {StoreFile::State::unreadable, {}};
    if (bytes.trimmed().isEmpty())
        return {};
    // The store's own files take the fast road; anything else, the parsing seam.
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    auto flat = parseFlatJsonObject(text);
    // When the flat parser gives no value, the depth-limited parser decides.
    Json doc = flat ? std::move(*flat) : parseOutsideJson(text);
    if (!doc.is_object())
        return {StoreFile::State::damaged, {}};
    return {StoreFile::State::ok, std::move(doc)};
}

// Real numbers, null, arrays and nested objects give an invalid QVariant, which toMap() skips.
QVariant toVariant(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return QVariant::fromValue<qint64>(value.get<qint64>());
    return {};
}

// The four integer types share one signed 64-bit form, which toVariant() reads back as qint64. A
// type not named here is stored as its text.
Json toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return value.toString().toStdString();
    }
}

PlatformStore::Map toMap(const Json& doc) {
    PlatformStore::Map map;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        QVariant value = toVariant(it.value());
        if (value.isValid())
            map.emplace(QString::fromStdString(it.key()), std::move(value));
    }
    return map;
}

// QSaveFile names its temporary copy "<file>.XXXXXX" with six letters or digits.
// Checked by hand: the start needs no regular-expression library.
bool isTemporaryCopyName(QStringView name, QStringView fileName) {
    constexpr qsizetype kSuffixLength = 6;
    // For preferences.json (16 characters) a copy has 16 + 1 + 6 = 23. "preferences.json.damaged"
    // has 24, so a file set aside is not taken for a temporary copy. The length test also keeps
    // the index of the dot in range.
    if (name.size() != fileName.size() + 1 + kSuffixLength || !name.startsWith(fileName) ||
        name[fileName.size()] != QLatin1Char('.'))
        return false;
    const auto isAsciiLetterOrDigit = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    };
    const QStringView suffix = name.last(kSuffixLength);
    return std::all_of(suffix.begin(), suffix.end(), isAsciiLetterOrDigit);
}

// At 12:05:00 a copy last changed at 12:03:30 is deleted and one from 12:04:30 stays. Hidden files
// are listed too, because the copies of a store whose name starts with a dot are hidden as well.
void removeStaleTemporaryCopies(const QString& path) {
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const QDateTime staleBefore = QDateTime::currentDateTime().addSecs(-kStaleCopyAgeSeconds);
    const QFileInfoList entries = info.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (isTemporaryCopyName(entry.fileName(), fileName) && entry.lastModified() < staleBefore)
            QFile::remove(entry.absoluteFilePath());
    }
}
} // namespace

PlatformStore::PlatformStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString PlatformStore::defaultFilePath() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative path is ignored, as the XDG specification asks. With /srv/conf the result is
    // /srv/conf/quolva/preferences.json; with "conf" or nothing set it lies under ~/.config.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("quolva/preferences.json"));
}

std::optional<PlatformStore::Map> PlatformStore::readAll() const {
    const StoreFile file = readStoreFile(m_filePath);
    if (file.state != StoreFile::State::ok)
        return std::nullopt;
    return toMap(file.document);
}

std::optional<PlatformStore::Map> PlatformStore::load() {
    removeStaleTemporaryCopies(m_filePath);
    const StoreFile file = readStoreFile(m_filePath);
    switch (file.state) {
    case StoreFile::State::ok:
        return toMap(file.document);
    case StoreFile::State::damaged:
    case StoreFile::State::folder:
        // The rename works for a folder as well as for a file. If it fails, the caller gets none
        // rather than an empty map, since the old content still occupies the path.
        if (setAside().isEmpty())
            return std::nullopt;
        return Map{};
    // The file may hold good entries that merely cannot be read now, so it stays where it is.
    case StoreFile::State::unreadable:
        break;
    }
    return std::nullopt;
}

// Moves the damaged file to the first free "<file>.damaged", "<file>.damaged.1", ...
// so that no earlier damaged copy is ever overwritten. The path, or empty on failure.
QString PlatformStore::setAside() {
    const QString base = m_filePath + QStringLiteral(".damaged");
    // exists() follows links and is false for a dangling one, hence the separate link test. With
    // ".damaged" and ".damaged.1" taken, the loop ends at ".damaged.2".
    QString target = base;
    for (int number = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++number)
        target = base + u'.' + QString::number(number);
    if (!QDir().rename(m_filePath, target)) {
        m_lastError = QStringLiteral("cannot move the damaged store aside");
        return {};
    }
    m_damagedCopy = target;
    return target;
}

bool PlatformStore::write(const QString& key, const QVariant& value) {
    return write(Map{{key, value}});
}

bool PlatformStore::write(const Map& changes) {
    StoreFile file = readStoreFile(m_filePath);
    // A folder that appears in the file's place while the app runs is someone's
    // doing: leave it, and fail.
    if (file.state == StoreFile::State::unreadable || file.state == StoreFile::State::folder) {
        m_lastError = QStringLiteral("cannot read %1").arg(m_filePath);
        return false;
    }
    // A damaged file would block every write: keep it aside and start afresh.
    if (file.state == StoreFile::State::damaged && setAside().isEmpty())
        return false;
    Json& doc = file.document;
    for (const auto& [key, value] : changes) {
        const std::string name = key.toStdString();
        // An invalid QVariant is the mark for removal. A key that is already there keeps its place
        // in the ordered document; a new one goes to the end.
        if (value.isValid())
            doc[name] = toJson(value);
        else
            doc.erase(name);
    }

    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("cannot create %1").arg(info.absolutePath());
        return false;
    }
    // Done on each write, so a folder that already existed with wider rights is narrowed to its
    // owner too.
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile saveFile(m_filePath);
    if (!saveFile.open(QIODevice::WriteOnly)) {
        m_lastError = saveFile.errorString();
        return false;
    }
    // Set while the temporary copy is still empty, so the entries are not written under wider
    // rights; the copy keeps this mode when it takes the file's place.
    saveFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = doc.dump(1);
    // commit() replaces the old file even when its own final flush fails (a full
    // disk), so every byte must be out before it runs.
    if (saveFile.write(text.data(), qint64(text.size())) != qint64(text.size()) || !saveFile.flush() ||
        saveFile.error() != QFileDevice::NoError) {
        m_lastError = saveFile.errorString();
        saveFile.cancelWriting();
        return false;
    }
    if (!saveFile.commit()) {
        m_lastError = saveFile.errorString();
        return false;
    }
    return true;
}

} // namespace quolva
