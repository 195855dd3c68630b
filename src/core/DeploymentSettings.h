#pragma once

#include <QString>

namespace quolva {

// Values supplied with the build or the installation, read once from
// <exe dir>/share/deployment.json (QUOLVA_DEPLOYMENT_FILE names another file).
// Nothing here is typed by the user; keys never live in the source.
struct DeploymentSettings {
    QString apiBaseUrl;
    QString siteUrl;
    QString storeKey;                 // 32 characters: the AES-256 key of the preference store
    QString storeAssociatedData;
    QString secondaryKey;             // 32 characters: the key of the built-in constant
    QString secondaryAssociatedData;
    QString builtInCipherText;        // 36 base64 characters
    QString builtInPlainValue;        // what builtInCipherText must decipher to
    QString invisibleAlphabet;        // base64 of the 16-character alphabet of subscription layer 1
    QString probeUrl;                 // latency probe (".../generate_204")
    QString ipInfoUrl;                // public IP information service
    QString caCertificateFile;        // extra CA to trust (the demo's local service); empty for none
    QString supportTelegram;
    QString supportFacebook;
    QString supportZalo;
    QString supportWebsite;
    QString hotlines;                 // comma-separated
    QString purchaseVerificationUrl;

    QString sourcePath;               // the file these came from, for messages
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

} // namespace quolva
