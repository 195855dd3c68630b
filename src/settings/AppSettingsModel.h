#pragma once

#include "ConnectionType.h"
#include "RoutingRules.h"
#include "ViewModelBase.h"

#include <QColor>
#include <QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace quolva {

enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);

// The one owner of the user's settings: every screen reads them here and every
// change goes through a setter, which applies the value at once and notifies.
// Theme, language, the routing flags and the rule set are held in the model;
// the other settings are read from the preference store at each call, so a value
// is the same for every reader at every moment. The awaitable setters write back
// optimistically and restore the old value (with a second notification) when the
// write fails. Every failed write is told to the user in an error toast.
//
// QML: the singleton `AppSettings` of `import Quolva.Settings`, the app's one
// instance (readSettingsModel, SettingsProvider.h).
class AppSettingsModel : public ViewModelBase {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppSettings)
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QColor seedColour READ seedColour CONSTANT)
    // "en", "vi", "zh", or empty when no language was chosen (the root shows Vietnamese).
    Q_PROPERTY(QString localeCode READ localeCode NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeModeText NOTIFY changed)
    Q_PROPERTY(bool optimizeRouting READ optimizeRouting NOTIFY changed)
    Q_PROPERTY(bool loadBalanced READ loadBalanced NOTIFY changed)
    // The rule set in its stored form (compact JSON).
    Q_PROPERTY(QString routingRulesJson READ routingRulesJson NOTIFY changed)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
    Q_PROPERTY(int loadBalanceProfile READ loadBalanceProfile NOTIFY changed)
    // The value name: "proxy", "systemProxy" or "vpn".
    Q_PROPERTY(QString connectionType READ connectionTypeText NOTIFY changed)
    Q_PROPERTY(int dnsPreset READ dnsPreset NOTIFY changed)
    // The latency method: 0 TCP connect, 1 the core's delay test.
    Q_PROPERTY(int pingMode READ pingMode NOTIFY changed)
    Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY changed)
    Q_PROPERTY(bool autoUpdateServer READ autoUpdateServer NOTIFY changed)
    Q_PROPERTY(int autoUpdateMinutes READ autoUpdateMinutesValue NOTIFY changed)
public:
    // No default: QML takes the app's one model from create().
    explicit AppSettingsModel(QObject* parent);

    // A new model with the initial values, then the stored ones.
    static AppSettingsModel* createSettingsModel(QObject* parent = nullptr);
    void loadStoredSettings();
    // For QML: the app's one model.
    static AppSettingsModel* create(QQmlEngine*, QJSEngine*);

    QString title() const { return QStringLiteral("Quolva"); }
    QColor seedColour() const { return QColor(212, 24, 53); }
    QString localeCode() const { return m_localeCode; }
    ThemeMode themeMode() const { return m_themeMode; }
    QString themeModeText() const { return themeModeName(m_themeMode); }
    bool optimizeRouting() const { return m_optimizeRouting; }
    bool loadBalanced() const { return m_loadBalanced; }
    const RoutingRuleSet& routingRules() const { return m_routingRules; }
    QString routingRulesJson() const { return routingRulesToJsonText(m_routingRules); }
    // Language codes with their regions, in the order the app offers them.
    QStringList supportedLocales() const;

    int loadBalanceProfile() const;
    ConnectionType connectionType() const;
    QString connectionTypeText() const { return connectionTypeName(connectionType()); }
    int dnsPreset() const;
    int pingMode() const;
    bool autoConnect() const;
    bool autoUpdateServer() const;
    qint64 autoUpdateMinutes() const;
    int autoUpdateMinutesValue() const { return int(autoUpdateMinutes()); }
    // The server list was fetched less than autoUpdateMinutes ago.
    Q_INVOKABLE bool isServerListFresh() const;

    // True when the mode is dark, or system and the platform is dark.
    bool isDarkMode(bool platformIsDark) const;

    // Theme and language apply at once; their write is not waited for, and a
    // failed one only brings the error toast (the next start shows the stored value).
    void setThemeMode(ThemeMode mode);
    Q_INVOKABLE void setThemeModeByName(const QString& name);
    Q_INVOKABLE void setAppLocale(const QString& languageCode);

    QCoro::Task<bool> setRoutingRules(RoutingRuleSet set);
    QCoro::Task<bool> setLoadBalanced(bool flag);
    QCoro::Task<bool> setOptimizeRouting(bool flag);
    QCoro::Task<bool> setLoadBalanceProfile(int index);
    QCoro::Task<bool> setConnectionType(ConnectionType type);
    QCoro::Task<bool> setDnsPreset(int preset);
    QCoro::Task<bool> setPingMode(int mode);
    QCoro::Task<bool> setAutoConnect(bool flag);
    QCoro::Task<bool> setAutoUpdateServer(bool flag);
    QCoro::Task<bool> setAutoUpdateMinutes(qint64 minutes);

    // For views: start the write without waiting for it.
    Q_INVOKABLE void requestRoutingRulesJson(const QString& json);
    Q_INVOKABLE void requestLoadBalanced(bool flag);
    Q_INVOKABLE void requestOptimizeRouting(bool flag);
    Q_INVOKABLE void requestLoadBalanceProfile(int index);
    // A value name of ConnectionType; any other text stores systemProxy.
    Q_INVOKABLE void requestConnectionType(const QString& name);
    Q_INVOKABLE void requestDnsPreset(int preset);
    Q_INVOKABLE void requestPingMode(int mode);
    Q_INVOKABLE void requestAutoConnect(bool flag);
    Q_INVOKABLE void requestAutoUpdateServer(bool flag);
    Q_INVOKABLE void requestAutoUpdateMinutes(int minutes);

private:
    template <typename T> using Writer = std::function<QCoro::Task<bool>(T)>;

    template <typename T> QCoro::Task<bool> applyOptimistically(T& field, T value, Writer<T> write);
    template <typename T> QCoro::Task<bool> writeThroughStore(T previous, T value, Writer<T> write);

    QString m_localeCode;
    ThemeMode m_themeMode = ThemeMode::system;
    bool m_optimizeRouting = true;
    bool m_loadBalanced = false;
    RoutingRuleSet m_routingRules;
};

} // namespace quolva
