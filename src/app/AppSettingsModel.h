#pragma once

#include "RoutingRules.h"
#include "ViewModelBase.h"

#include <QColor>
#include <QCoroTask>
#include <QStringList>

namespace quolva {

enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);

// The app-wide settings that change how every screen looks or how a connection is
// built. Setters apply at once and notify; the routing and connection flags are
// written back optimistically and restored (with a second notification) when the
// write fails.
class AppSettingsModel : public ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QColor seedColour READ seedColour CONSTANT)
    // "en", "vi", "zh", or empty when no language was chosen (the root shows Vietnamese).
    Q_PROPERTY(QString localeCode READ localeCode NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeModeText NOTIFY changed)
    Q_PROPERTY(bool optimizeRouting READ optimizeRouting NOTIFY changed)
    Q_PROPERTY(bool loadBalanced READ loadBalanced NOTIFY changed)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
public:
    explicit AppSettingsModel(QObject* parent = nullptr);

    // A new model with the initial values, then the stored ones.
    static AppSettingsModel* createSettingsModel(QObject* parent = nullptr);
    void loadStoredSettings();

    QString title() const { return QStringLiteral("Quolva"); }
    QColor seedColour() const { return QColor(212, 24, 53); }
    QString localeCode() const { return m_localeCode; }
    ThemeMode themeMode() const { return m_themeMode; }
    QString themeModeText() const { return themeModeName(m_themeMode); }
    bool optimizeRouting() const { return m_optimizeRouting; }
    bool loadBalanced() const { return m_loadBalanced; }
    const RoutingRuleSet& routingRules() const { return m_routingRules; }
    // Language codes with their regions, in the order the app offers them.
    QStringList supportedLocales() const;

    // True when the mode is dark, or system and the platform is dark.
    bool isDarkMode(bool platformIsDark) const;

    void setThemeMode(ThemeMode mode);
    Q_INVOKABLE void setThemeModeByName(const QString& name);
    Q_INVOKABLE void setAppLocale(const QString& languageCode);

    QCoro::Task<bool> setRoutingRules(RoutingRuleSet set);
    QCoro::Task<bool> setLoadBalanced(bool flag);
    QCoro::Task<bool> setOptimizeRouting(bool flag);
    // For views: start the write without waiting for it.
    Q_INVOKABLE void requestLoadBalanced(bool flag);
    Q_INVOKABLE void requestOptimizeRouting(bool flag);

private:
    template <typename T>
    QCoro::Task<bool> applyOptimistically(T& field, T value, std::function<QCoro::Task<bool>(T)> write);

    QString m_localeCode;
    ThemeMode m_themeMode = ThemeMode::system;
    bool m_optimizeRouting = true;
    bool m_loadBalanced = false;
    RoutingRuleSet m_routingRules;
};

} // namespace quolva
