#pragma once

#include "ApiClient.h"

#include <QString>
#include <optional>

namespace quolva {

// The one mapping from a failed call to the sentence the user sees, in the current
// language of the message lookup. Each function always gives a text.

// The message for an HTTP status; none without a status or below 400.
std::optional<QString> statusCodeMessage(std::optional<int> status);

// The message for the failure: its status when that has one, else its kind and cause.
QString errorKindMessage(const ApiError& error);

// message, " — ", detail.
QString withServerDetail(const QString& message, const QString& detail);

// A failure of the app's own with its text: "An unknown error occurred. Please try
// again.", " — ", detail.
QString unknownErrorWithDetail(const QString& detail);

// errorKindMessage, followed by the server's own text when the answer carried one.
QString apiErrorMessage(const ApiError& error);

} // namespace quolva
