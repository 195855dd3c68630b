/*
 * Holds the app-wide settings in memory, fills them from the preference store and writes changes
 * back. Loading ends with a single notification for the whole set. Theme and language writes are
 * started without a look at their result, while the routing rules and both connection flags share
 * one coroutine that undoes the change when the write fails.
 */
#include "AppSettingsModel.h"

#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"

#include <QPointer>
#include <array>

namespace quolva {

namespace {
constexpr std::array kSupportedLocales = {"en_US", "vi_VN", "zh_CN"};
} // namespace

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

AppSettingsModel::AppSettingsModel(QObject* parent) : ViewModelBase(parent) {}

AppSettingsModel* AppSettingsModel::createSettingsModel(QObject* parent)
{
    auto* model = new AppSettingsModel(parent);
    model->loadStoredSettings();
    return model;
}

QStringList AppSettingsModel::supportedLocales() const
{
    QStringList list;
    for (const char* locale : kSupportedLocales)
        list << QString::fromLatin1(locale);
    return list;
}

void AppSettingsModel::loadStoredSettings()
{
    // An unknown stored name matches no mode and leaves the current one in place.
    if (const auto theme = readEncryptedString(prefs::kTheme)) {
        for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
            if (*theme == themeModeName(mode))
                m_themeMode = mode;
        }
    }
    if (const auto locale = readEncryptedString(prefs::kLocale)) {
        for (const char* supported : kSupportedLocales) {
            // The store holds the bare language: "zh_CN" is cut to "zh" before the comparison, and
            // a stored language that is not in the list is ignored.
            const QString language = QString::fromLatin1(supported).section(QLatin1Char('_'), 0, 0);
            if (*locale == language) {
                m_localeCode = language;
                break;
            }
        }
    }
    m_optimizeRouting = readOptimizeRouting();
    m_loadBalanced = readLoadBalanced();
    m_routingRules = loadRoutingRules();
    notifyViewModel();
}

bool AppSettingsModel::isDarkMode(bool platformIsDark) const
{
    return m_themeMode == ThemeMode::dark || (m_themeMode == ThemeMode::system && platformIsDark);
}

void AppSettingsModel::setThemeMode(ThemeMode mode)
{
    m_themeMode = mode;
    // The task is not awaited: the new mode holds in memory whatever the write returns.
    setEncryptedString(prefs::kTheme, themeModeName(mode));
    notifyViewModel();
}

void AppSettingsModel::setThemeModeByName(const QString& name)
{
    // A name that fits no mode changes nothing and writes nothing.
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (name == themeModeName(mode))
            setThemeMode(mode);
    }
}

void AppSettingsModel::setAppLocale(const QString& languageCode)
{
    m_localeCode = languageCode;
    setEncryptedString(prefs::kLocale, languageCode);
    notifyViewModel();
}

// Shows the new value first, writes it second and returns whether the write succeeded. `field`
// must be a member of this model, since the guard on the model is what tells whether the reference
// is still valid after the wait.
template <typename T>
QCoro::Task<bool> AppSettingsModel::applyOptimistically(T& field, T value, std::function<QCoro::Task<bool>(T)> write)
{
    QPointer<AppSettingsModel> self(this);
    T previous = field;
    field = value;
    notifyViewModel();
    const bool written = co_await write(std::move(value));
    if (written)
        co_return true;
    if (self) {
        field = std::move(previous);
        notifyViewModel();
    }
    co_return false;
}

QCoro::Task<bool> AppSettingsModel::setRoutingRules(RoutingRuleSet set)
{
    co_return co_await applyOptimistically<RoutingRuleSet>(m_routingRules, std::move(set), persistRoutingRules);
}

QCoro::Task<bool> AppSettingsModel::setLoadBalanced(bool flag)
{
    co_return co_await applyOptimistically<bool>(m_loadBalanced, flag, [](bool value) {
        return setBoolPref(prefs::kIsLoadBalanced, value);
    });
}

QCoro::Task<bool> AppSettingsModel::setOptimizeRouting(bool flag)
{
    co_return co_await applyOptimistically<bool>(m_optimizeRouting, flag, [](bool value) {
        return setBoolPref(prefs::kIsOptimizeRouting, value);
    });
}

// A QCoro task starts at once and goes on when its Task object is dropped, so a failed write still
// restores the old value.
void AppSettingsModel::requestLoadBalanced(bool flag)
{
    setLoadBalanced(flag);
}

void AppSettingsModel::requestOptimizeRouting(bool flag)
{
    setOptimizeRouting(flag);
}

} // namespace quolva
