#pragma once

#include "SwitchPlanRows.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// Opens the switch-subscription sheet as a bottom sheet and completes when it closes:
// true after a switch (the opener redraws then), false when it was dismissed.
QCoro::Task<bool> openSwitchPlanSheet();

// The state of the switch-subscription sheet: the account's subscriptions as rows,
// loading and busy. The sheet owns one and sets `sheet` to itself, which the model
// closes after a switch; `switchedCallback` is the opener's redraw after a switch.
class SwitchPlanModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each row as {id, name, dataText, devicesText, expiryText, active, switchable}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QObject* sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(QJSValue switchedCallback READ switchedCallback WRITE setSwitchedCallback NOTIFY
                   switchedCallbackChanged)

public:
    explicit SwitchPlanModel(QObject* parent = nullptr);
    ~SwitchPlanModel() override;

    QVariantList rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    QObject* sheet() const { return m_sheet; }
    void setSheet(QObject* sheet);
    QJSValue switchedCallback() const { return m_switchedCallback; }
    void setSwitchedCallback(const QJSValue& callback);

    // The first showing: reads the active subscription and loads the list.
    Q_INVOKABLE void start();
    // A row's "Switch to this plan": nothing while a switch runs.
    Q_INVOKABLE void switchTo(int row);
    // Rows from a list without a request, the given subscription id active (the
    // screenshots).
    Q_INVOKABLE void showSubscriptions(const QVariantList& subscriptions, int activeSubscriptionId);

    QCoro::Task<bool> switchToSubscription(qint64 subscriptionId);

    // Called by the list and switch operations.
    void setLoading(bool loading);
    void setBusy(bool busy);
    void setSubscriptions(const nlohmann::ordered_json& subscriptions);
    void notifySwitched();
    void closeSheet(bool result);

Q_SIGNALS:
    void rowsChanged();
    void loadingChanged();
    void busyChanged();
    void sheetChanged();
    void switchedCallbackChanged();
    // After a successful switch, before the sheet closes.
    void switched();

private:
    class Sheet;
    void rebuildRows();

    nlohmann::ordered_json m_subscriptions = nlohmann::ordered_json::array();
    QVariantList m_rows;
    bool m_loading = true;
    bool m_busy = false;
    bool m_started = false;
    QPointer<QObject> m_sheet;
    QJSValue m_switchedCallback;
    std::shared_ptr<Sheet> m_operations;
    std::optional<ActiveSubscription> m_shownActive;
};

} // namespace quolva
