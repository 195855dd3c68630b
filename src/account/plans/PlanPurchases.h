#pragma once

// Store purchases of a plan: the plan a product stands for and the check of its
// receipt with the service's purchase verification endpoint.

#include <QCoroTask>
#include <QString>
#include <optional>

namespace quolva {

// The plan id of a store product: the identifier must hold "quolva_"; with every
// "quolva_" removed the rest must be a whole number ("quolva_15" -> 15).
std::optional<int> planIdFromProduct(const QString& productId);

// POSTs {"receipt_data", "platform": "android", "email" (the stored e-mail, "" when
// none), "planID"} through the main backend client to the deployment's purchase
// verification URL. True only when the answer is an object whose `status` is 200;
// false for any other answer, a failed request, or a URL that is not https (no
// request is made then). Never throws.
QCoro::Task<bool> verifyPurchaseReceipt(int planId, QString receipt);

} // namespace quolva
