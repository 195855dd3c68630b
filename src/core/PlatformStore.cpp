#include "PlatformStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

namespace quolva {

namespace {
using Json = nlohmann::ordered_json;

std::optional<Json> readDocument(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return Json::object();
    Json doc = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    return doc;
}

QVariant toVariant(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return QVariant::fromValue<qint64>(value.get<qint64>());
    return {};
}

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
} // namespace

PlatformStore::PlatformStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString PlatformStore::defaultFilePath() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("quolva/preferences.json"));
}

std::optional<PlatformStore::Map> PlatformStore::readAll() const {
    const auto doc = readDocument(m_filePath);
    if (!doc)
        return std::nullopt;
    Map map;
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        QVariant value = toVariant(it.value());
        if (value.isValid())
            map.emplace(QString::fromStdString(it.key()), std::move(value));
    }
    return map;
}

bool PlatformStore::write(const QString& key, const QVariant& value) {
    auto doc = readDocument(m_filePath);
    if (!doc) {
        // A damaged file would block every write; keep a copy of it and start afresh.
        const QString copy = m_filePath + QStringLiteral(".damaged");
        QFile::remove(copy);
        QFile::copy(m_filePath, copy);
        doc = Json::object();
    }
    const std::string name = key.toStdString();
    if (value.isValid())
        (*doc)[name] = toJson(value);
    else
        doc->erase(name);

    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("cannot create %1").arg(info.absolutePath());
        return false;
    }
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = doc->dump(1);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        m_lastError = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace quolva
