#pragma once

#include <QList>
#include <QString>

namespace quolva {

// A support telephone number: as shown (digit groups with dots), as dialled (digits,
// a leading "+" kept) and the two-letter country code of its flag.
struct HotlineNumber {
    QString display;
    QString dial;
    QString flag;
};

// Values supplied with the build or the installation, read once from
// <exe dir>/share/deployment.json (QUOLVA_DEPLOYMENT_FILE names another file).
// Nothing here is typed by the user; keys never live in the source.
struct DeploymentSettings {
    QString apiBaseUrl;
    QString siteUrl;
    QString storeKey; // 32 characters: the AES-256 key of the preference store
    QString storeAssociatedData;
    QString secondaryKey; // 32 characters: the key of the built-in constant
    QString secondaryAssociatedData;
    QString builtInCipherText; // 36 base64 characters
    QString builtInPlainValue; // what builtInCipherText must decipher to
    QString invisibleAlphabet; // base64 of the 16-character alphabet of subscription layer 1
    QString probeUrl;          // latency probe (".../generate_204")
    QString ipInfoUrl;         // public IP information service
    QString caCertificateFile; // extra CA to trust (the demo's local service); empty for none
    // The support channels of the contact sheet: the https links of the Zalo channel,
    // the Telegram channel and the WhatsApp group, the Telegram channel's handle and
    // the hotline numbers, in the order shown.
    QString contactZaloUrl;
    QString contactTelegramUrl;
    QString contactWhatsAppUrl;
    QString contactTelegramHandle;
    QList<HotlineNumber> hotlines;
    QString purchaseVerificationUrl; // https: where store receipts are checked

    QString sourcePath; // the file these came from, for messages
    bool loaded = false;
};

// The process-wide settings. Loaded on first use; tests may change fields.
DeploymentSettings& deployment();

// Reads a settings file; on failure returns settings with loaded == false and
// errorText set to the reason.
DeploymentSettings loadDeploymentSettings(const QString& path, QString* errorText = nullptr);

// The default location beside the running executable.
QString defaultDeploymentPath();

// Start-up check: the store keys have the right length and the built-in constant
// deciphers to its plain value. Returns an empty text when all is well, else the problem.
QString checkDeploymentSettings(const DeploymentSettings& settings);
// The same in two parts, for the app's start: the file and the lengths before anything
// is shown, the deciphering (the first use of the cipher library) once the first frame
// is out.
QString checkDeploymentShape(const DeploymentSettings& settings);
QString checkBuiltInCipherText(const DeploymentSettings& settings);

} // namespace quolva
