#pragma once

#include "BackendEndpoints.h"
#include "PurchaseStore.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// Opens the plan sheet as a dialog, unless a plan dialog (the dashboard's too) is open
// already, waits until it closes and then runs onClosed (the opener redraws).
QCoro::Task<> openPlanPurchaseSheet(std::function<void()> onClosed = {});

// The state of the plan sheet, living as long as the sheet: the offered plans, the
// selection and, while the sheet is shown, the listener on the store's purchase
// updates. The sheet owns one; a request still running when it goes only finishes
// quietly.
class PlanPurchaseModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each plan as {id, name, priceText}, in the backend's order.
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    Q_PROPERTY(int selectedPlanId READ selectedPlanId NOTIFY selectedPlanIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit PlanPurchaseModel(QObject* parent = nullptr);
    ~PlanPurchaseModel() override;

    QVariantList plans() const { return m_planRows; }
    int selectedPlanId() const { return m_selectedPlanId; }
    bool loading() const { return m_loading; }
    bool listening() const { return bool(m_purchaseSubscription); }

    // The sheet's first build: subscribes to the store's purchase updates and, once
    // the event loop runs again (after the first frame), loads the plans.
    Q_INVOKABLE void start();
    // A tap on a plan card.
    Q_INVOKABLE void selectPlan(int id);
    // "Contact Admin": the contact sheet over the plan sheet, which stays open.
    Q_INVOKABLE void contactAdmin(QObject* sheet);

    // GET api/v3/user/plan/fetch: the answer's `data` list, or none when the answer has
    // none or the request failed (toasting the request's message while shown).
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchPlans();
    // Puts a fetch result into the state: loading off; none toasts "Error loading
    // plans. Please check your login."; a list keeps the offered plan and selects it.
    void applyPlanList(const std::optional<nlohmann::ordered_json>& result);
    // The store listener's handler.
    void handlePurchaseUpdates(const QList<PurchaseUpdate>& purchases);
    // The end of a receipt check, while the sheet is shown: a success toast and the
    // subscription reload, or the failure toast.
    void onPurchaseVerified(bool result);

    void setEndpoints(const BackendEndpoints& endpoints) { m_endpoints = endpoints; }

    // Shown plans and selection without a request (the screenshots).
    Q_INVOKABLE void showPlanList(const QVariantList& plans);

Q_SIGNALS:
    void plansChanged();
    void selectedPlanIdChanged();
    void loadingChanged();

private:
    QCoro::Task<> loadPlans();
    QCoro::Task<> verifyAndReport(int planId, QString receipt);
    void cancelPurchaseSubscription();
    void setSelectedPlanId(int id);

    nlohmann::ordered_json m_plans = nlohmann::ordered_json::array();
    QVariantList m_planRows;
    int m_selectedPlanId = -1;
    bool m_loading = true;
    bool m_started = false;
    BackendEndpoints m_endpoints;
    QMetaObject::Connection m_purchaseSubscription;
    QMetaObject::Connection m_streamDone;
};

} // namespace quolva
