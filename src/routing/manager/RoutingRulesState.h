#pragma once

#include "RoutingRules.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace quolva {

// The Routing Manager screen's page (it has no route name: pushed as a page, closed
// with its back button) and the add-rule dialog.
QUrl routingRulesScreenUrl();
QUrl addRuleDialogUrl();

// The Routing Manager's state: its own copy of the settings model's rule set, taken
// once when the screen opens. Every change replaces the copy, redraws, and then
// hands the new set to the settings model, which stores it (and, when that fails,
// puts its own old set back; this copy stays until the screen is opened again).
class RoutingRulesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString domainStrategy READ domainStrategy NOTIFY changed)
    Q_PROPERTY(QString strategyDescription READ strategyDescription NOTIFY changed)
    Q_PROPERTY(QStringList strategyChoices READ strategyChoices CONSTANT)
    // The three cards in their shown order (direct, proxy, block), each as {list
    // (RuleList index), rules: [{matcher (value name), value}], countText}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    // The lists in the order of RoutingRuleSet's fields.
    enum RuleList { Direct, Proxy, Block };
    Q_ENUM(RuleList)

    // Opens the add-rule dialog and answers its rule; none when it was dismissed.
    using RuleDialog = std::function<QCoro::Task<std::optional<RoutingRule>>()>;

    explicit RoutingRulesState(QObject* parent = nullptr);

    // Tests answer the dialog themselves; an empty function restores the real one.
    static void setRuleDialog(RuleDialog dialog);

    const RoutingRuleSet& shownSet() const { return m_shown; }
    QString domainStrategy() const { return m_shown.domainStrategy; }
    QString strategyDescription() const;
    QStringList strategyChoices() const;
    QVariantList cards() const;

    Q_INVOKABLE void chooseStrategy(const QString& strategy);
    Q_INVOKABLE void addRule(int list);
    Q_INVOKABLE void removeRule(int list, int index);

    QCoro::Task<> addRoutingRule(RuleList list);
    QCoro::Task<> removeRoutingRule(RoutingRule rule);
    QCoro::Task<> saveRoutingRules(RoutingRuleSet set);

Q_SIGNALS:
    void changed();

private:
    RoutingRuleSet m_shown;
};

} // namespace quolva
