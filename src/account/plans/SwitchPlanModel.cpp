/*
 * Backs the sheet that lists the account's subscriptions and switches between them. The model
 * holds what the sheet shows, while the list and switch operations reach it through a shared Sheet
 * object with a weak pointer back. start() hands that object to the list fetch and
 * switchToSubscription to the switch; their results come back as setter calls, which update the
 * model and emit its signals. rebuildRows turns the stored JSON into rows.
 */
#include "SwitchPlanModel.h"

#include "AccountSubscriptions.h"
#include "Navigator.h"
#include "OutsideJson.h"

#include <QJsonDocument>

namespace quolva {

namespace {
using Json = nlohmann::ordered_json;
const QUrl kSwitchPlanSheet(QStringLiteral("qrc:/Quolva/Account/SwitchPlanSheet.qml"));
} // namespace

QCoro::Task<bool> openSwitchPlanSheet() {
    const QVariantMap noProperties;
    const QVariant closedWith = co_await Navigator::instance()->showModalPage(kSwitchPlanSheet, noProperties,
                                                                              Navigator::ModalKind::sheet);
    // The type is tested first because toBool would also convert other values, such as the string
    // "true". A sheet closed without a value counts as not switched.
    co_return closedWith.typeId() == QMetaType::Bool&& closedWith.toBool();
}

// The model as the list and switch operations see it; harmless once the model is gone.
class SwitchPlanModel::Sheet : public SubscriptionSheet {
public:
    explicit Sheet(SwitchPlanModel* model) : m_model(model) {}
    bool mounted() const override { return !m_model.isNull(); }
    void setLoading(bool loading) override {
        if (m_model)
            m_model->setLoading(loading);
    }
    // Reports not busy once the model is gone; callers that need to tell the two apart have
    // mounted().
    bool busy() const override { return m_model && m_model->busy(); }
    void setBusy(bool busy) override {
        if (m_model)
            m_model->setBusy(busy);
    }
    void setSubscriptions(const Json& subscriptions) override {
        if (m_model)
            m_model->setSubscriptions(subscriptions);
    }
    void onSwitched() override {
        if (m_model)
            m_model->notifySwitched();
    }
    void close(bool result) override {
        if (m_model)
            m_model->closeSheet(result);
    }

private:
    // Weak, because a running operation shares ownership of this object and can keep it alive
    // after the model is destroyed.
    QPointer<SwitchPlanModel> m_model;
};

SwitchPlanModel::SwitchPlanModel(QObject* parent)
    : QObject(parent), m_operations(std::make_shared<Sheet>(this)) {}

SwitchPlanModel::~SwitchPlanModel() = default;

void SwitchPlanModel::setSheet(QObject* sheet) {
    if (sheet == m_sheet)
        return;
    m_sheet = sheet;
    Q_EMIT sheetChanged();
}

void SwitchPlanModel::setSwitchedCallback(const QJSValue& callback) {
    m_switchedCallback = callback;
    Q_EMIT switchedCallbackChanged();
}

void SwitchPlanModel::start() {
    if (m_started)
        return;
    // The list is requested once per model; later calls return above.
    m_started = true;
    fetchSubscriptionList(m_operations);
}

void SwitchPlanModel::switchTo(int row) {
    // The row index comes from outside and may no longer match the list, so it is checked against
    // the current rows.
    if (row < 0 || row >= m_rows.size())
        return;
    const QVariant id = m_rows.at(row).toMap().value(QStringLiteral("id"));
    // A subscription without an id has an invalid QVariant here, which toLongLong would turn into
    // 0.
    if (!id.isValid() || id.isNull())
        return;
    switchToSubscription(id.toLongLong());
}

QCoro::Task<bool> SwitchPlanModel::switchToSubscription(qint64 subscriptionId) {
    // The local copy keeps the operations object alive across the wait, even if the model and its
    // own reference go meanwhile.
    const std::shared_ptr<Sheet> operations = m_operations;
    const bool switched = co_await switchSubscription(operations, subscriptionId);
    co_return switched;
}

void SwitchPlanModel::showSubscriptions(const QVariantList& subscriptions, int activeSubscriptionId) {
    // Set before setSubscriptions, whose rebuild reads it. From then on each rebuild uses this id
    // in place of the stored active subscription.
    m_shownActive = ActiveSubscription{activeSubscriptionId, std::nullopt};
    const QByteArray text = QJsonDocument::fromVariant(subscriptions).toJson(QJsonDocument::Compact);
    setSubscriptions(parseOutsideJson(text));
    setLoading(false);
}

void SwitchPlanModel::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void SwitchPlanModel::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SwitchPlanModel::setSubscriptions(const Json& subscriptions) {
    // Anything but an array becomes an empty list, since looping over a JSON object would take its
    // values for subscriptions.
    m_subscriptions = subscriptions.is_array() ? subscriptions : Json::array();
    rebuildRows();
}

void SwitchPlanModel::rebuildRows() {
    // Read at each rebuild: the sheet reads the active subscription when it is drawn.
    const ActiveSubscription active = m_shownActive ? *m_shownActive : readActiveSubscription();
    m_rows.clear();
    for (const Json& subscription : m_subscriptions) {
        const SwitchPlanRow row = switchPlanRow(subscription, active);
        m_rows.append(QVariantMap{
            {QStringLiteral("id"), row.id ? QVariant(*row.id) : QVariant()},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("dataText"), row.dataText},
            {QStringLiteral("devicesText"), row.devicesText},
            {QStringLiteral("expiryText"), row.expiryText},
            {QStringLiteral("active"), row.active},
            {QStringLiteral("switchable"), row.id.has_value()},
        });
    }
    Q_EMIT rowsChanged();
}

void SwitchPlanModel::notifySwitched() {
    Q_EMIT switched();
    // The callback may be unset or not a function; the signal goes out first either way.
    if (m_switchedCallback.isCallable())
        m_switchedCallback.call();
}

void SwitchPlanModel::closeSheet(bool result) {
    Navigator* nav = Navigator::instance();
    // Pops only while the navigator still has a route for the sheet, so a late close does nothing.
    // The result is wrapped as a bool, the one type that openSwitchPlanSheet accepts.
    if (m_sheet && nav->routeTokenOf(m_sheet) >= 0)
        nav->pop(QVariant(result));
}

} // namespace quolva
