/*
 * Keeps the chosen matcher as an index into one table, which also orders the chip labels, picks
 * the hint and decides how submitted text is checked and normalised.
 */
#include "AddRuleForm.h"

#include "RuleValues.h"

namespace quolva {

namespace {

// A chip's index is its position here, so reordering the entries changes which type is selected at
// the start, index 0.
constexpr RoutingMatcherType kMatchers[] = {RoutingMatcherType::domain, RoutingMatcherType::full,
                                            RoutingMatcherType::keyword, RoutingMatcherType::geoSite,
                                            RoutingMatcherType::geoIp};

} // namespace

QStringList AddRuleForm::matcherLabels() const {
    QStringList labels;
    for (RoutingMatcherType type : kMatchers)
        labels.append(matcherChipLabel(type));
    return labels;
}

QString AddRuleForm::hint() const {
    return ruleValueHint(kMatchers[m_matcher]);
}

void AddRuleForm::selectMatcher(int index) {
    if (index < 0 || index >= int(std::size(kMatchers)))
        return;
    m_matcher = index;
    m_errorText.clear();
    Q_EMIT changed();
}

// The error is set and announced before the result is known to the caller, so accepted text also
// clears an earlier error.
QVariant AddRuleForm::submit(const QString& text) {
    const RoutingMatcherType type = kMatchers[m_matcher];
    const std::optional<QString> error = validateRuleValue(type, text);
    m_errorText = error.value_or(QString());
    Q_EMIT changed();
    if (error)
        return QVariant();
    return QVariantMap{{QStringLiteral("matcher"), matcherTypeName(type)},
                       {QStringLiteral("value"), normalizeRuleValue(type, text)}};
}

} // namespace quolva
