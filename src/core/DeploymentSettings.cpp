/*
 * Reads the deployment JSON file into DeploymentSettings and checks the result. Loading is
 * lenient: a missing field just stays empty, and only an unreadable file or a document that is not
 * an object leaves loaded false. The check functions then judge the values, lengths first and
 * deciphering second. deployment() holds the one shared, changeable copy, while the loader and the
 * checks work on what they are passed.
 */
#include "DeploymentSettings.h"

#include "CryptoLibrary.h"
#include "OutsideJson.h"
#include "PrefsCipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

namespace quolva {

namespace {
// A missing member and one of another type both give an empty text: the number 5 reads as empty,
// not as "5".
QString field(const nlohmann::ordered_json& doc, const char* name) {
    auto it = doc.find(name);
    if (it == doc.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}
// The "hotlines" list; entries without a dial form are left out.
QList<HotlineNumber> hotlineNumbers(const nlohmann::ordered_json& doc) {
    QList<HotlineNumber> numbers;
    const auto list = doc.find("hotlines");
    if (list == doc.end() || !list->is_array())
        return numbers;
    for (const auto& entry : *list) {
        if (!entry.is_object())
            continue;
        HotlineNumber number{field(entry, "display"), field(entry, "dial"), field(entry, "flag")};
        if (number.dial.isEmpty())
            continue;
        // An entry with only "dial": "+123" is shown as "+123"; a missing flag simply stays empty.
        if (number.display.isEmpty())
            number.display = number.dial;
        numbers.append(number);
    }
    return numbers;
}
} // namespace

QString defaultDeploymentPath() {
    const QByteArray env = qgetenv("QUOLVA_DEPLOYMENT_FILE");
    // A variable that is set but empty counts as unset. A relative path in it is taken from the
    // working directory, not from the executable's folder.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("share/deployment.json"));
}

DeploymentSettings loadDeploymentSettings(const QString& path, QString* errorText) {
    DeploymentSettings s;
    s.sourcePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return s;
    }
    const auto doc = parseOutsideJson(file.readAll());
    // A discarded parse result is not an object either, so malformed text ends here too.
    if (!doc.is_object()) {
        if (errorText)
            *errorText = QStringLiteral("%1 is not a JSON object").arg(path);
        return s;
    }
    s.apiBaseUrl = field(doc, "apiBaseUrl");
    s.siteUrl = field(doc, "siteUrl");
    s.storeKey = field(doc, "storeKey");
    s.storeAssociatedData = field(doc, "storeAssociatedData");
    s.secondaryKey = field(doc, "secondaryKey");
    s.secondaryAssociatedData = field(doc, "secondaryAssociatedData");
    s.builtInCipherText = field(doc, "builtInCipherText");
    s.builtInPlainValue = field(doc, "builtInPlainValue");
    s.invisibleAlphabet = field(doc, "invisibleAlphabet");
    s.probeUrl = field(doc, "probeUrl");
    s.ipInfoUrl = field(doc, "ipInfoUrl");
    s.caCertificateFile = field(doc, "caCertificateFile");
    s.contactZaloUrl = field(doc, "contactZaloUrl");
    s.contactTelegramUrl = field(doc, "contactTelegramUrl");
    s.contactWhatsAppUrl = field(doc, "contactWhatsAppUrl");
    s.contactTelegramHandle = field(doc, "contactTelegramHandle");
    s.hotlines = hotlineNumbers(doc);
    s.purchaseVerificationUrl = field(doc, "purchaseVerificationUrl");
    // A relative certificate path is meant from the settings file's folder: "ca.pem" named in
    // /opt/app/share/deployment.json becomes /opt/app/share/ca.pem.
    if (!s.caCertificateFile.isEmpty() && QDir::isRelativePath(s.caCertificateFile))
        s.caCertificateFile = QFileInfo(path).dir().filePath(s.caCertificateFile);
    // Set last, so that both early returns leave it false.
    s.loaded = true;
    return s;
}

DeploymentSettings& deployment() {
    // Runs once, at the first call, and a failed load is kept with its empty fields. The
    // QCoreApplication object must exist by then unless QUOLVA_DEPLOYMENT_FILE is set, since the
    // default path starts from applicationDirPath.
    static DeploymentSettings settings = [] {
        QString error;
        DeploymentSettings s = loadDeploymentSettings(defaultDeploymentPath(), &error);
        if (!s.loaded)
            qWarning("deployment settings: %s", qPrintable(error));
        return s;
    }();
    return settings;
}

QString checkDeploymentSettings(const DeploymentSettings& s) {
    const QString problem = checkDeploymentShape(s);
    // The first problem wins, so deciphering is tried only with a secondaryKey already known to be
    // 32 bytes.
    return problem.isEmpty() ? checkBuiltInCipherText(s) : problem;
}

QString checkDeploymentShape(const DeploymentSettings& s) {
    if (!s.loaded)
        return QStringLiteral("the deployment settings could not be read from %1").arg(s.sourcePath);
    // Counts UTF-8 bytes, not characters: 31 ASCII letters and one "é" make 33 bytes and are
    // refused.
    if (s.storeKey.toUtf8().size() != 32)
        return QStringLiteral("storeKey must be 32 bytes");
    if (s.secondaryKey.toUtf8().size() != 32)
        return QStringLiteral("secondaryKey must be 32 bytes");
    if (s.builtInCipherText.size() != 36)
        return QStringLiteral("builtInCipherText must be 36 base64 characters");
    return {};
}

QString checkBuiltInCipherText(const DeploymentSettings& s) {
    // Asked first, so that a missing library is reported as such and not as a constant that fails
    // to decipher.
    if (!cryptoLibrary())
        return QStringLiteral("the cipher library %1 could not be loaded")
            .arg(QLatin1String(cryptoLibraryFileName()));
    const AesGcmCipher secondary(s.secondaryKey, s.secondaryAssociatedData);
    if (secondary.decrypt(s.builtInCipherText) != s.builtInPlainValue)
        return QStringLiteral("builtInCipherText does not decipher to builtInPlainValue");
    return {};
}

} // namespace quolva
