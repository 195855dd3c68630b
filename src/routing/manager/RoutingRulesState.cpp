/*
 * Keeps the screen's own copy of the rule set and passes each edit through saveRoutingRules. An
 * edit copies the shown set, changes the copy, and hands it over to be shown at once and then
 * stored by the settings model. Adding a rule first waits for a dialog, so the coroutines guard
 * against the screen being destroyed while they are suspended.
 */
#include "RoutingRulesState.h"

#include "AppSettingsModel.h"
#include "AppStrings.h"
#include "Navigator.h"
#include "RuleValues.h"
#include "SettingsProvider.h"

#include <QPointer>

namespace quolva {

namespace {

// One function for the whole process, not one per screen; while it is set, askForRule never opens
// the QML dialog.
RoutingRulesState::RuleDialog g_ruleDialog;

QCoro::Task<std::optional<RoutingRule>> askForRule() {
    if (g_ruleDialog) {
        const std::optional<RoutingRule> answered = co_await g_ruleDialog();
        co_return answered;
    }
    const QUrl dialog = addRuleDialogUrl();
    const QVariant answer = co_await Navigator::instance()->showModalPage(dialog);
    const QVariantMap rule = answer.toMap();
    const QString value = rule.value(QStringLiteral("value")).toString();
    // A dismissed dialog answers null, which converts to an empty map and so to an empty value;
    // that is how a cancel becomes "no rule".
    if (value.isEmpty())
        co_return std::nullopt;
    co_return RoutingRule{matcherTypeByName(rule.value(QStringLiteral("matcher")).toString()), value};
}

// The reference points into the set passed in, so it is valid only as long as that set lives.
RoutingRuleList& listOf(RoutingRuleSet& set, RoutingRulesState::RuleList list) {
    switch (list) {
    case RoutingRulesState::Proxy:
        return set.proxy;
    case RoutingRulesState::Block:
        return set.block;
    case RoutingRulesState::Direct:
        break;
    }
    return set.direct;
}

// QML passes a plain int; a number that is neither Proxy nor Block, such as 7, is treated as
// Direct.
RoutingRulesState::RuleList ruleListFrom(int list) {
    return list == RoutingRulesState::Proxy || list == RoutingRulesState::Block
               ? RoutingRulesState::RuleList(list)
               : RoutingRulesState::Direct;
}

QVariantMap cardOf(RoutingRulesState::RuleList list, const RoutingRuleList& rules) {
    QVariantList rows;
    for (const RoutingRule& rule : rules)
        rows.append(QVariantMap{{QStringLiteral("matcher"), matcherTypeName(rule.matcher)},
                                {QStringLiteral("value"), rule.value}});
    return {{QStringLiteral("list"), int(list)},
            {QStringLiteral("rules"), rows},
            {QStringLiteral("countText"), AppStrings().routingRuleCount(int(rules.size()))}};
}

} // namespace

QUrl routingRulesScreenUrl() {
    return QUrl(QStringLiteral("qrc:/Quolva/Routing/RoutingRulesScreen.qml"));
}

QUrl addRuleDialogUrl() {
    return QUrl(QStringLiteral("qrc:/Quolva/Routing/AddRuleDialog.qml"));
}

RoutingRulesState::RoutingRulesState(QObject* parent) : QObject(parent) {
    // initRoutingRulesScreen: one look at the model, no subscription to its changes.
    m_shown = readSettingsModel()->routingRules();
}

void RoutingRulesState::setRuleDialog(RuleDialog dialog) {
    g_ruleDialog = std::move(dialog);
}

QString RoutingRulesState::strategyDescription() const {
    const AppStrings texts;
    if (m_shown.domainStrategy == QLatin1String("AsIs"))
        return texts.routingDomainAsIs();
    if (m_shown.domainStrategy == QLatin1String("IPIfNonMatch"))
        return texts.routingDomainIPIfNonMatch();
    if (m_shown.domainStrategy == QLatin1String("IPOnDemand"))
        return texts.routingDomainIPOnDemand();
    return QString();
}

QStringList RoutingRulesState::strategyChoices() const {
    return {QStringLiteral("AsIs"), QStringLiteral("IPIfNonMatch"), QStringLiteral("IPOnDemand")};
}

QVariantList RoutingRulesState::cards() const {
    return {cardOf(Direct, m_shown.direct), cardOf(Proxy, m_shown.proxy), cardOf(Block, m_shown.block)};
}

// The returned task is dropped here, as in addRule and removeRule: a QCoro task starts at once and
// runs to its end without being held.
void RoutingRulesState::chooseStrategy(const QString& strategy) {
    saveRoutingRules(m_shown.copyWith({}, {}, {}, strategy));
}

void RoutingRulesState::addRule(int list) {
    addRoutingRule(ruleListFrom(list));
}

// The index comes from the view, so it is checked against the current list. removeRoutingRule
// takes the rule by value, which keeps it valid after the local copy is gone.
void RoutingRulesState::removeRule(int list, int index) {
    RoutingRuleSet shown = m_shown;
    const RoutingRuleList& rules = listOf(shown, ruleListFrom(list));
    if (index < 0 || index >= rules.size())
        return;
    removeRoutingRule(rules.at(index));
}

QCoro::Task<> RoutingRulesState::addRoutingRule(RuleList list) {
    QPointer<RoutingRulesState> self(this);
    const std::optional<RoutingRule> rule = co_await askForRule();
    // The screen may be closed while the dialog is open, so self is tested before any member is
    // touched.
    if (!self || !rule)
        co_return;
    // Copied after the wait, not before, so that edits made in the meantime are not lost. A
    // duplicate is looked for in the target list alone; the same rule may stand in another list.
    RoutingRuleSet next = m_shown;
    RoutingRuleList& target = listOf(next, list);
    if (target.contains(*rule))
        co_return;
    target.append(*rule);
    co_await saveRoutingRules(std::move(next));
}

// The rule is taken out of all three lists, not just the one whose card was used, along with any
// repeats.
QCoro::Task<> RoutingRulesState::removeRoutingRule(RoutingRule rule) {
    RoutingRuleSet next = m_shown;
    for (RoutingRuleList* rules : {&next.direct, &next.proxy, &next.block})
        rules->removeAll(rule);
    co_await saveRoutingRules(std::move(next));
}

QCoro::Task<> RoutingRulesState::saveRoutingRules(RoutingRuleSet set) {
    QPointer<RoutingRulesState> self(this);
    // Shown before it is stored, so the screen reacts without waiting for the write. This has to
    // be a copy, because the set is moved into the model below.
    m_shown = set;
    Q_EMIT changed();
    QCoro::Task<bool> saving = readSettingsModel()->setRoutingRules(std::move(set));
    const bool saved = co_await saving;
    // A failed write is undone by the model; the screen shows what holds again, so no
    // rule seems to be in force that the next connection would not use.
    if (saved || !self)
        co_return;
    m_shown = readSettingsModel()->routingRules();
    Q_EMIT changed();
}

} // namespace quolva
