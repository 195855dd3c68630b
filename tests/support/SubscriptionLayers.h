#pragma once

// The protective layers of subscription content, put on the way the service does,
// for the fake backend and the tests that check the client peels them off.

#include <QString>

namespace quolva::test {

// Which layers wrap the list, outer first: invisible characters, then AES-256-CBC,
// then base64. The client only looks for the cipher inside the invisible layer.
struct SubscriptionLayers {
    bool invisible = false;
    bool cipher = false;
    bool base64 = true;
    bool urlSafe = false; // the URL-safe base64 alphabet, without padding
};

// Each byte of the text's UTF-8 as two characters of the deployment's invisible
// alphabet (or of the given base64 of one), high half first.
QString invisibleText(const QString& text);
QString invisibleText(const QString& text, const QString& alphabetBase64);
// Base64 of a random 16-byte IV and the AES-256-CBC ciphertext of the text, keyed by
// the SHA-256 of the deployment's built-in passphrase.
QString encipheredText(const QString& text);
QString base64Text(const QString& text, bool urlSafe = false);

// The list wrapped in the chosen layers.
QString layeredSubscription(const QString& list, const SubscriptionLayers& layers);

} // namespace quolva::test
