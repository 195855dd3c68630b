#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <utility>

namespace quolva {

// The backend client writes no log of requests or responses. Whoever adds a diagnostic
// dump of one goes through these helpers, so that credentials never reach the output:
// the values of `authorization`, `auth_data` and `token`, and of every key whose
// lower-case form contains "password", are shown as "[REDACTED]".

inline constexpr char kRedacted[] = "[REDACTED]";

bool isSensitiveKey(QStringView key);

// value, or "[REDACTED]" when key is sensitive.
QString redactedValue(QStringView key, const QString& value);

// The URL with the values of sensitive query parameters replaced.
QString redactedUrl(const QUrl& url);

// "Name: value" lines, one per header, sensitive values replaced.
QString redactedHeaders(const QList<std::pair<QByteArray, QByteArray>>& headers);

// A copy of a JSON document with the values of sensitive members replaced, at any depth.
nlohmann::ordered_json redactedJson(const nlohmann::ordered_json& document);

// One diagnostic line for a request: method, redacted URL, headers, and the body when
// it is JSON (redacted) or form-encoded (redacted); other bodies are shown by size only.
QString describeRequestForLog(const QByteArray& method, const QUrl& url,
                              const QList<std::pair<QByteArray, QByteArray>>& headers,
                              const QByteArray& body = {});

} // namespace quolva
