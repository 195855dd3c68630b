/*
 * Keeps the plan sheet's state and reacts to the store's purchases. start() subscribes to the
 * store and queues loadPlans, whose answer goes through fetchPlans to applyPlanList, where the
 * rows and the selection are set. Purchase updates take a second path: handlePurchaseUpdates
 * starts a receipt check for each bought plan, and onPurchaseVerified reports how it ended. The
 * coroutines hold a QPointer to the model and test it after each wait, since the sheet may be gone
 * by then.
 */
#include "PlanPurchaseModel.h"

#include "AccountServices.h"
#include "ApiClient.h"
#include "ApiErrorMessages.h"
#include "AppStrings.h"
#include "ContactSupport.h"
#include "OutsideJson.h"
#include "PlanCatalog.h"
#include "PlanPurchases.h"
#include "SingleModalPage.h"
#include "ToastService.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

QVariantMap planRow(const Json& plan) {
    return {
        {QStringLiteral("id"), planId(plan)},
        {QStringLiteral("name"), planDisplayName(plan)},
        {QStringLiteral("priceText"), planPriceText(plan)},
    };
}

} // namespace

QCoro::Task<> openPlanPurchaseSheet(std::function<void()> onClosed) {
    const QUrl sheet(QStringLiteral("qrc:/Quolva/Account/PlanPurchaseSheet.qml"));
    const QVariantMap noProperties;
    co_await showSingleModalPage(sheet, noProperties, std::move(onClosed));
}

PlanPurchaseModel::PlanPurchaseModel(QObject* parent) : QObject(parent), m_endpoints(defaultEndpoints()) {}

PlanPurchaseModel::~PlanPurchaseModel() {
    cancelPurchaseSubscription();
}

void PlanPurchaseModel::start() {
    if (m_started)
        return;
    // Set before anything else, so a second start() neither connects the handler twice nor loads
    // again.
    m_started = true;
    PurchaseStore* store = purchaseStore();
    m_purchaseSubscription =
        connect(store, &PurchaseStore::purchaseUpdates, this, &PlanPurchaseModel::handlePurchaseUpdates);
    m_streamDone =
        connect(store, &PurchaseStore::streamDone, this, &PlanPurchaseModel::cancelPurchaseSubscription);
    // With the model as context, the queued call is dropped if the model is destroyed before the
    // event loop gets to it.
    QTimer::singleShot(0, this, [this] { loadPlans(); });
}

// Runs when the stream ends and again from the destructor. Clearing the handles makes listening()
// false and leaves the second run nothing to disconnect.
void PlanPurchaseModel::cancelPurchaseSubscription() {
    disconnect(m_purchaseSubscription);
    disconnect(m_streamDone);
    m_purchaseSubscription = {};
    m_streamDone = {};
}

void PlanPurchaseModel::selectPlan(int id) {
    setSelectedPlanId(id);
}

void PlanPurchaseModel::setSelectedPlanId(int id) {
    if (id == m_selectedPlanId)
        return;
    m_selectedPlanId = id;
    Q_EMIT selectedPlanIdChanged();
}

void PlanPurchaseModel::contactAdmin(QObject* sheet) {
    // -1 means no plan is selected, as before the list has arrived or when it held no offered
    // plan.
    if (m_selectedPlanId == -1)
        return;
    openContactSheet(sheet);
}

QCoro::Task<> PlanPurchaseModel::loadPlans() {
    const QPointer<PlanPurchaseModel> self(this);
    const std::optional<Json> result = co_await fetchPlans();
    if (self)
        self->applyPlanList(result);
}

QCoro::Task<std::optional<Json>> PlanPurchaseModel::fetchPlans() {
    const QPointer<PlanPurchaseModel> self(this);
    // The endpoint is read before the wait; afterwards the model is used only if `self` still
    // stands.
    const ApiResult result = co_await apiGet(m_endpoints.apiUrl(QString::fromLatin1(api::kPlanFetch)));
    if (!result.ok()) {
        if (self)
            showToast(ToastType::err, apiErrorMessage(result.error()));
        co_return std::nullopt;
    }
    const Json& body = result.body();
    if (!body.is_object())
        co_return std::nullopt;
    const auto data = body.find("data");
    // A `data` that is not a list is as good as none.
    if (data == body.end() || !data->is_array())
        co_return std::nullopt;
    co_return *data;
}

// Loading starts out true and is only ever turned off here. Without a list, the plans and
// selection already shown stay as they are. After a failed request this toast follows the one from
// fetchPlans.
void PlanPurchaseModel::applyPlanList(const std::optional<Json>& result) {
    if (m_loading) {
        m_loading = false;
        Q_EMIT loadingChanged();
    }
    if (!result || !result->is_array()) {
        showToast(ToastType::err, AppStrings().payErrorLoadingPlans());
        return;
    }
    Json kept = Json::array();
    for (const Json& plan : *result) {
        if (isOfferedPlan(plan))
            kept.push_back(plan);
    }
    m_plans = std::move(kept);
    m_planRows.clear();
    for (const Json& plan : m_plans)
        m_planRows.append(planRow(plan));
    // The rows are announced before the selection, so a listener to the new selection finds its
    // row in place. Plans with the ids 3, 15 and 20 leave one row and select 15; an empty list
    // selects -1.
    Q_EMIT plansChanged();
    setSelectedPlanId(m_plans.empty() ? -1 : planId(m_plans.front()));
}

void PlanPurchaseModel::showPlanList(const QVariantList& plans) {
    // Goes through JSON text so that the given plans take the same path, filter included, as a
    // backend answer.
    const QByteArray text = QJsonDocument::fromVariant(plans).toJson(QJsonDocument::Compact);
    applyPlanList(parseOutsideJson(text));
}

void PlanPurchaseModel::handlePurchaseUpdates(const QList<PurchaseUpdate>& purchases) {
    const AppStrings strings;
    for (const PurchaseUpdate& purchase : purchases) {
        // Inside this switch, `continue` moves on to the next purchase, while `break` only leaves
        // the switch and goes on to the receipt check.
        switch (purchase.status) {
        case PurchaseStatus::error:
            showToast(ToastType::err, purchase.errorMessage.value_or(QStringLiteral("None")));
            continue;
        case PurchaseStatus::purchased:
        case PurchaseStatus::restored:
            break;
        default:
            continue;
        }
        if (const std::optional<int> plan = planIdFromProduct(purchase.productId))
            verifyAndReport(*plan, purchase.verificationData);
        else
            showToast(ToastType::err, strings.payInvalidPlan());
        if (!purchase.pendingCompletePurchase)
            continue;
        PurchaseStore* store = purchaseStore();
        if (store->finishesByTransactionId()) {
            bool numeric = false;
            const qint64 transactionId = purchase.purchaseId.toLongLong(&numeric);
            // A transaction the store cannot name is left to it; the other updates go on.
            if (numeric)
                store->finishTransaction(transactionId);
        } else {
            store->completePurchase(purchase);
        }
    }
}

// The receipt is taken by value because the coroutine outlives the batch that the caller holds by
// reference.
QCoro::Task<> PlanPurchaseModel::verifyAndReport(int planId, QString receipt) {
    const QPointer<PlanPurchaseModel> self(this);
    const bool verified = co_await verifyPurchaseReceipt(planId, std::move(receipt));
    if (self)
        self->onPurchaseVerified(verified);
}

void PlanPurchaseModel::onPurchaseVerified(bool result) {
    const AppStrings strings;
    if (!result) {
        showToast(ToastType::err, strings.payFailed());
        return;
    }
    showToast(ToastType::success, strings.paySuccess());
    // Reloads the subscription info and the server list; its status lines stay unseen.
    fetchSubscriptionForSignIn(m_endpoints, QPointer<QObject>(this), SubscriptionCallbacks{});
}

} // namespace quolva
