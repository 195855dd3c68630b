#pragma once

// Subscription content into server-list entries. The content comes in up to
// three layers, outer first, each skipped when it does not apply: invisible
// characters, AES-256-CBC ciphertext in base64, base64 of the list. Inside is one
// share link per line.

#include "ServerList.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quolva {

class SubscriptionFormatError : public std::runtime_error {
public:
    explicit SubscriptionFormatError(const QString& message);
};

// Layer 1 with the deployment's alphabet, or with the given base64 of the
// 16-character alphabet. Throws SubscriptionFormatError.
QString decodeInvisibleText(const QString& text);
QString decodeInvisibleText(const QString& text, const QString& alphabetBase64);

// Layer 2: base64 of a 16-byte IV and the ciphertext; the key is the SHA-256 of
// the passphrase. Malformed UTF-8 in the plain text becomes the replacement
// character. Throws SubscriptionFormatError.
QString decryptWithPassphrase(const QString& text, const QString& passphrase);

// The three layers peeled off; each layer that fails passes its input on.
QString peelSubscriptionLayers(const QString& content);

// The lines of the list: split at "\n", one trailing "\r" removed from each.
QStringList subscriptionLines(const QString& text);

// Every line that parses as a share link, as an entry {flag, name, data: the line}.
QList<ServerEntry> decodeSubscriptionEntries(const QString& content);

// Decodes and, when at least one entry came out, stores the list (saveServerList)
// and then calls onStored (the caller's "still shown" check belongs in it).
// True when a list was stored.
QCoro::Task<bool> decodeSubscriptionNodes(const QString& content, std::function<void()> onStored = {});

// The code of the first regional-indicator pair in the text.
std::optional<QString> countryCodeFromFlag(const QString& text);
// The flag's code, else a code by well-known place names, else none.
std::optional<QString> countryCodeFromName(const QString& name);

} // namespace quolva
