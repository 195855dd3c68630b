#pragma once

// The text forms of the update screen: sizes, speeds, remaining time, the package's file
// ending and the user text of a failure.

#include "ApiClient.h"

#include <QString>

namespace quolva {

// "0 B" for 0 or less; else B, KB, MB, GB or TB by powers of 1024, with no decimals in
// bytes and two otherwise ("1023 B", "1.50 KB"); 1024 TB or more stays in TB.
QString formatByteSize(qint64 bytes);

// formatByteSize of the whole bytes and "/s" when above 0; else the empty text.
QString formatSpeed(double bytesPerSecond);

// "--" unless a finite number above 0; else rounded to seconds: "45s", "3m 7s", "1h 5m".
QString formatEta(double seconds);

// The first of ".apk", ".dmg", ".exe", ".deb" that the link's path ends with (in lower
// case), ".deb" when none does or the link does not parse.
QString installerExtension(const QString& link);

// A failure of the update, for the user: the backend client's words for a failed
// transfer (network, certificate, time-out), else "An unknown error occurred. Please try
// again." with the failure's own text after " — ".
QString updateErrorMessage(const ApiError& failure);

// A failure of the update's own (not of a transfer) with its text.
ApiError updateFailure(const QString& text);

} // namespace quolva
