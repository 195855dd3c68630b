#pragma once

// What the subscription tests start from: the fake backend as the deployment, and
// for every case a fresh preference store of its own that holds the account's token.

#include "FakeBackend.h"

#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <QCoroTask>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva::test {

inline const QString kSubscribePath = QStringLiteral("api/v1/client/subscribe");

// The account's subscription URL on the fake backend.
inline QString subscribeUrl(const FakeBackend& backend) {
    return backend.url(kSubscribePath) + QStringLiteral("?token=") + backend.account().subscriptionToken;
}

// Starts the backend and makes it the deployment's.
inline bool startBackendAsDeployment(const QTemporaryDir& dir, FakeBackend& backend) {
    if (!dir.isValid() || !backend.start())
        return false;
    backend.useAsDeployment();
    return true;
}

// Opens store file number ++count in dir afresh and stores the account's token in it.
// Returns the file's path, or an empty string when the store could not be opened or written.
inline QString openStoreWithToken(const QTemporaryDir& dir, int& count, const FakeBackend& backend) {
    resetPreferenceStoreForTesting();
    const QString path = dir.filePath(QStringLiteral("prefs-%1.json").arg(++count));
    if (!QCoro::waitFor(openPreferenceStore(path)) ||
        !QCoro::waitFor(setEncryptedString(prefs::kAuthData, backend.account().authData)))
        return {};
    return path;
}

// SUBSCRIBE_INFO as stored now, parsed (a discarded value when it is no JSON).
inline std::optional<nlohmann::ordered_json> storedSubscribeInfo() {
    const auto text = readEncryptedString(prefs::kSubscribeInfo);
    if (!text)
        return std::nullopt;
    return nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
}

} // namespace quolva::test
