/*
 * Maps a store product to its plan id and has a purchase's receipt checked by the verification
 * endpoint. Both give a plain negative answer, nullopt or false, for input they can't use, so
 * callers need no error handling of their own.
 */
#include "PlanPurchases.h"

#include "ApiClient.h"
#include "DeploymentSettings.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QRegularExpression>
#include <QUrl>
#include <exception>

namespace quolva {

namespace {
using Json = nlohmann::ordered_json;
} // namespace

std::optional<int> planIdFromProduct(const QString& productId) {
    static const QString prefix = QStringLiteral("quolva_");
    if (!productId.contains(prefix))
        return std::nullopt;
    QString rest = productId;
    rest.remove(prefix);
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    // Checked before toInt, which would also accept spaces around the number.
    if (!wholeNumber.match(rest).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int id = rest.toInt(&ok);
    // Digits alone are not enough: "quolva_99999999999" passes the pattern but does not fit an
    // int, so it names no plan.
    return ok ? std::optional<int>(id) : std::nullopt;
}

QCoro::Task<bool> verifyPurchaseReceipt(int planId, QString receipt) {
    // Covers the wait as well, so an exception from the request or from building the body also
    // ends as false.
    try {
        const QString address = deployment().purchaseVerificationUrl;
        // The receipt and the session token go nowhere but to the service over TLS.
        const QUrl url(address);
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
            co_return false;
        const QString email = readEncryptedString(QString::fromLatin1(prefs::kEmail)).value_or(QString());
        Json body = Json::object();
        body["receipt_data"] = receipt.toStdString();
        body["platform"] = "android";
        body["email"] = email.toStdString();
        body["planID"] = planId;
        const ApiResult result = co_await apiPost(address, std::move(body));
        if (!result.ok() || !result.body().is_object())
            co_return false;
        const auto status = result.body().find("status");
        // Compared as a double, so 200 and 200.0 both pass; the string "200" does not.
        co_return status != result.body().end() && status->is_number() && status->get<double>() == 200.0;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace quolva
