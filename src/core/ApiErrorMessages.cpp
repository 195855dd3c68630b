#include "ApiErrorMessages.h"

#include "MessageCatalog.h"

#include <QVariantList>

namespace quolva {

namespace {

// Every text goes through here, by its translation key and English text.
QString message(const QString& english, const char* key, const QVariantList& args = {}) {
    return localizedMessage(english, QString::fromLatin1(key), args);
}

QString withStatus(const char* key, const QString& before, int status, const QString& after) {
    return message(before + QString::number(status) + after, key, {status});
}

QString connectionTimeoutText() {
    return message(QStringLiteral("Connecting to the server timed out. Please try again."),
                   "errConnectionTimeout");
}

QString noConnectionText() {
    return message(QStringLiteral("No network connection. Please check Wi-Fi or mobile data."),
                   "errNoConnection");
}

QString certificateText() {
    return message(QStringLiteral("Invalid security certificate. Please check your device date and time."),
                   "errCertificate");
}

QString badDataText() {
    return message(QStringLiteral("The received data is invalid."), "errBadData");
}

QString unknownText() {
    return message(QStringLiteral("An unknown error occurred. Please try again."), "errUnknown");
}

// The message for what lies beneath a failure; a time-out counts only when bare.
QString causeMessage(ApiErrorCause cause, bool bareTimeoutCounts) {
    switch (cause) {
    case ApiErrorCause::socket:
    case ApiErrorCause::io:
        return noConnectionText();
    case ApiErrorCause::tls:
        return certificateText();
    case ApiErrorCause::format:
        return badDataText();
    case ApiErrorCause::timeout:
        return bareTimeoutCounts ? connectionTimeoutText() : unknownText();
    case ApiErrorCause::none:
    case ApiErrorCause::other:
        break;
    }
    return unknownText();
}

} // namespace

std::optional<QString> statusCodeMessage(std::optional<int> status) {
    if (!status || *status < 400)
        return std::nullopt;
    const int code = *status;
    switch (code) {
    case 400:
        return withStatus("errBadRequest", QStringLiteral("Invalid request (code "), code,
                          QStringLiteral(")."));
    case 401:
        return message(QStringLiteral("Your session has expired. Please sign in again."), "errUnauthorized");
    case 403:
        return withStatus("errForbidden",
                          QStringLiteral("You do not have permission to perform this action (code "), code,
                          QStringLiteral(")."));
    case 404:
    case 410:
        return withStatus("errNotFound", QStringLiteral("The requested data was not found (code "), code,
                          QStringLiteral(")."));
    case 408:
        return connectionTimeoutText();
    case 429:
        return message(QStringLiteral("Too many attempts. Please wait a moment and try again."),
                       "errTooManyRequests");
    case 502:
        return withStatus("errServerOverload", QStringLiteral("The server is overloaded (code "), code,
                          QStringLiteral("). Please try again later."));
    case 503:
        return withStatus("errServiceUnavailable",
                          QStringLiteral("The service is temporarily unavailable (code "), code,
                          QStringLiteral("). Please try again later."));
    case 504:
        return message(QStringLiteral("The server responded too slowly. Please try again."),
                       "errReceiveTimeout");
    default:
        break;
    }
    if (code >= 500)
        return withStatus("errServer", QStringLiteral("The server encountered an error (code "), code,
                          QStringLiteral("). Please try again later."));
    return withStatus("errUnexpectedStatus", QStringLiteral("The server returned an unexpected error code ("),
                      code, QStringLiteral(")."));
}

QString errorKindMessage(const ApiError& error) {
    if (error.origin != ApiError::Origin::httpClient)
        return causeMessage(error.cause, true);
    if (const std::optional<QString> text = statusCodeMessage(error.statusCode))
        return *text;
    switch (error.kind) {
    case ApiErrorKind::connectionTimeout:
        return connectionTimeoutText();
    case ApiErrorKind::sendTimeout:
        return message(QStringLiteral("Sending the request timed out. Please try again."), "errSendTimeout");
    case ApiErrorKind::receiveTimeout:
        return message(QStringLiteral("The server responded too slowly. Please try again."),
                       "errReceiveTimeout");
    case ApiErrorKind::badCertificate:
        return certificateText();
    case ApiErrorKind::cancel:
        return message(QStringLiteral("The request was cancelled."), "errCancelled");
    case ApiErrorKind::connectionError:
        if (error.osErrorCode == 61 || error.osErrorCode == 111)
            return message(QStringLiteral("The server refused the connection. Please try again later."),
                           "errConnectionRefused");
        return noConnectionText();
    case ApiErrorKind::badResponse:
    case ApiErrorKind::unknown:
        break;
    }
    return causeMessage(error.cause, false);
}

QString withServerDetail(const QString& text, const QString& detail) {
    return message(text + QStringLiteral(" \u2014 ") + detail, "errWithDetail", {text, detail});
}

QString unknownErrorWithDetail(const QString& detail) {
    return withServerDetail(unknownText(), detail);
}

QString apiErrorMessage(const ApiError& error) {
    const QString text = errorKindMessage(error);
    if (error.serverMessage && !error.serverMessage->isEmpty())
        return withServerDetail(text, *error.serverMessage);
    return text;
}

} // namespace quolva
