#pragma once

// Strict base64 decoding with the result of QByteArray::fromBase64Encoding and
// AbortOnBase64DecodingErrors, at table speed for the common well-formed input
// (subscriptions and the stored list are megabytes of it).

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace quolva {

// None where Qt's strict decoding reports an error.
std::optional<QByteArray> decodeStrictBase64(QByteArrayView input, bool urlSafe = false);

} // namespace quolva
