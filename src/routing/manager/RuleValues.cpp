/*
 * Cleans and checks the text typed as a routing rule's value, and supplies the hint and chip label
 * for each matcher type. validateRuleValue tests the text as normalizeRuleValue leaves it but
 * returns only a message or nothing, so the cleaned form has to be taken from normalizeRuleValue
 * itself. Messages and hints come from AppStrings, while the chip labels are fixed text. The two
 * patterns are built at their first use and then kept.
 */
#include "RuleValues.h"

#include "AppStrings.h"

#include <QRegularExpression>

namespace quolva {

namespace {

constexpr qsizetype kMaxValueLength = 253;

const QRegularExpression& domainPattern() {
    static const QRegularExpression pattern(QStringLiteral("^([a-z0-9]([a-z0-9-]*[a-z0-9])?\\.)+[a-z]{2,}$"));
    return pattern;
}

const QRegularExpression& listNamePattern() {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9:_-]*$"));
    return pattern;
}

// hasMatch alone is content with a match inside the value; the whole value is covered because both
// patterns carry their own ^ and $.
bool matchesWhole(const QRegularExpression& pattern, const QString& value) {
    return pattern.match(value).hasMatch();
}

} // namespace

QString normalizeRuleValue(RoutingMatcherType type, const QString& text) {
    QString v = text.trimmed().toLower();
    static const char* const prefixes[] = {
        "domain:", "full:", "keyword:", "geosite:", "geoip:", "regexp:", "ext:"};
    for (const char* prefix : prefixes) {
        const QLatin1String p(prefix);
        if (v.startsWith(p)) {
            v.remove(0, p.size());
            break;
        }
    }
    const bool namesHost = type == RoutingMatcherType::domain || type == RoutingMatcherType::full;
    if (namesHost && v.startsWith(QLatin1String("www.")))
        v.remove(0, 4);
    return v;
}

std::optional<QString> validateRuleValue(RoutingMatcherType type, const QString& text) {
    const AppStrings texts;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return texts.routingValidationEmpty();
    if (trimmed.size() > kMaxValueLength)
        return texts.routingValidationTooLong();
    const QString v = normalizeRuleValue(type, trimmed);
    switch (type) {
    case RoutingMatcherType::domain:
        if (!matchesWhole(domainPattern(), v))
            return texts.routingValidationDomain();
        break;
    case RoutingMatcherType::full:
        if (!matchesWhole(domainPattern(), v))
            return texts.routingValidationFullDomain();
        break;
    case RoutingMatcherType::keyword:
        // Counts what is left without the prefix: "keyword:a" is cut to "a" and refused,
        // "keyword:ab" passes.
        if (v.size() < 2)
            return texts.routingValidationKeyword();
        break;
    case RoutingMatcherType::geoSite:
        if (!matchesWhole(listNamePattern(), v))
            return texts.routingValidationGeoSite();
        break;
    case RoutingMatcherType::geoIp:
        if (!matchesWhole(listNamePattern(), v))
            return texts.routingValidationGeoIp();
        break;
    }
    return std::nullopt;
}

QString ruleValueHint(RoutingMatcherType type) {
    const AppStrings texts;
    switch (type) {
    case RoutingMatcherType::domain:
        return texts.routingHintDomain();
    case RoutingMatcherType::full:
        return texts.routingHintFull();
    case RoutingMatcherType::keyword:
        return texts.routingHintKeyword();
    case RoutingMatcherType::geoSite:
        return texts.routingHintGeoSite();
    case RoutingMatcherType::geoIp:
        return texts.routingHintGeoIp();
    }
    return QString();
}

QString matcherChipLabel(RoutingMatcherType type) {
    switch (type) {
    case RoutingMatcherType::domain:
        return QStringLiteral("Domain");
    case RoutingMatcherType::full:
        return QStringLiteral("Full");
    case RoutingMatcherType::keyword:
        return QStringLiteral("Keyword");
    case RoutingMatcherType::geoSite:
        return QStringLiteral("GeoSite");
    case RoutingMatcherType::geoIp:
        return QStringLiteral("GeoIP");
    }
    return QString();
}

} // namespace quolva
