#pragma once

#include "AccountCard.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTime>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quolva {

class AppSettingsModel;

// The account and settings screen's state. It shows the stored account (re-read
// at every rebuild, as are the e-mail, the connection type and the DNS preset) and
// the settings model's values, and changes settings only through the model or the
// preference store; what it keeps itself is the Auto Connect and Auto Update
// switches, the cycle minutes, the versions and the reload's progress.
class AccountSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The account card and the figures.
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString emailText READ emailText NOTIFY changed)
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed)
    Q_PROPERTY(QString planLine READ planLine NOTIFY changed)
    Q_PROPERTY(double barValue READ barValue NOTIFY changed) // -1: a moving bar
    Q_PROPERTY(QString daysText READ daysText NOTIFY changed)
    Q_PROPERTY(QString untilText READ untilText NOTIFY changed)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY changed) // empty before a reload
    Q_PROPERTY(QString capacityText READ capacityText NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString expiryDaysText READ expiryDaysText NOTIFY changed)
    Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
    // The rows.
    Q_PROPERTY(int themeIndex READ themeIndex NOTIFY changed)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY changed)
    Q_PROPERTY(bool optimizeRouting READ optimizeRouting NOTIFY changed)
    Q_PROPERTY(QString routingSummary READ routingSummary NOTIFY changed)
    Q_PROPERTY(bool loadBalanced READ loadBalanced NOTIFY changed)
    Q_PROPERTY(bool autoUpdateServers READ autoUpdateServers NOTIFY changed)
    Q_PROPERTY(QString cycleText READ cycleText NOTIFY changed) // the field's text at start-up
    Q_PROPERTY(int connectionIndex READ connectionIndex NOTIFY changed)
    Q_PROPERTY(bool sudoRowShown READ sudoRowShown NOTIFY changed)
    Q_PROPERTY(bool sudoPasswordHeld READ sudoPasswordHeld NOTIFY changed)
    Q_PROPERTY(int dnsPreset READ dnsPreset NOTIFY changed)
    Q_PROPERTY(QString dnsSubtitle READ dnsSubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList dnsPresets READ dnsPresets CONSTANT)
    // The footer; "" for the app version while it is not known.
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)
    Q_PROPERTY(QString deviceLabelText READ deviceLabelText NOTIFY changed)
    Q_PROPERTY(QString coreVersionText READ coreVersionText NOTIFY changed)

public:
    using Clock = std::function<qint64()>; // ms since the epoch

    explicit AccountSettingsState(QObject* parent = nullptr);
    ~AccountSettingsState() override;

    static void setClock(Clock clock); // tests; an empty function restores the real one

    QString initials() const { return m_initials; }
    QString emailText() const { return m_card.emailText; }
    bool hasPlan() const { return m_card.hasPlan; }
    QString planLine() const { return m_card.planLine; }
    double barValue() const { return m_card.barValue; }
    QString daysText() const { return m_card.daysText; }
    QString untilText() const { return m_card.untilText; }
    QString updatedText() const;
    QString capacityText() const { return m_card.capacityText; }
    QString usedText() const { return m_card.usedText; }
    QString expiryDaysText() const { return m_card.expiryDaysText; }
    bool reloading() const { return m_reloading; }

    int themeIndex() const;
    int languageIndex() const;
    bool autoConnect() const { return m_autoConnect; }
    bool optimizeRouting() const;
    QString routingSummary() const;
    bool loadBalanced() const;
    bool autoUpdateServers() const { return m_autoUpdateServers; }
    QString cycleText() const { return m_cycleText; }
    qint64 cycleMinutes() const { return m_cycleMinutes; }
    int connectionIndex() const { return m_connectionIndex; }
    bool sudoRowShown() const { return m_sudoRowShown; }
    bool sudoPasswordHeld() const { return m_sudoPasswordHeld; }
    int dnsPreset() const { return m_dnsPreset; }
    QString dnsSubtitle() const;
    QVariantList dnsPresets() const;
    QString appVersion() const { return m_appVersion; }
    QString deviceLabelText() const { return m_deviceLabelText; }
    QString coreVersionText() const { return m_coreVersionText; }

    // Once, when the screen is first shown: the switches, the cycle and the versions.
    Q_INVOKABLE void start();
    Q_INVOKABLE void rebuild();

    Q_INVOKABLE void chooseTheme(int index);
    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void setAutoConnect(bool on);
    Q_INVOKABLE void setOptimizeRouting(bool on);
    Q_INVOKABLE void setLoadBalanced(bool on);
    Q_INVOKABLE void setAutoUpdateServers(bool on);
    // Every change of the cycle field's text; answers the text the field must show
    // (its digits), which differs from the text when something was removed.
    Q_INVOKABLE QString cycleEdited(const QString& text);
    Q_INVOKABLE void chooseConnection(int index);
    Q_INVOKABLE void forgetSudoPassword();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openDnsDialog();
    // A preset of the DNS dialog `dialog`: stored, then the dialog closes.
    Q_INVOKABLE void chooseDnsPreset(int value, QObject* dialog);
    Q_INVOKABLE void openLogoutDialog();
    Q_INVOKABLE void openDevices();
    Q_INVOKABLE void openPlanSheet();
    Q_INVOKABLE void openSwitchPlanSheet();
    Q_INVOKABLE void openRoutingManager();
    Q_INVOKABLE void openPrivacyPage();
    Q_INVOKABLE void openAbout();
    Q_INVOKABLE void restoreDefaults();

    QCoro::Task<> reloadAccountInfo();
    QCoro::Task<> showDnsDialog();
    QCoro::Task<> selectDnsPreset(int value, QPointer<QObject> dialog);
    QCoro::Task<> confirmLogout();
    QCoro::Task<> storeAutoConnect(bool on);
    QCoro::Task<> setAutoUpdate(bool on);
    QCoro::Task<> storeCycle(qint64 minutes);

Q_SIGNALS:
    void changed();
    // The snack bar's text, for its 4 s.
    void snackRequested(const QString& text);

private:
    AppSettingsModel* settings() const;
    void loadVersions();

    AccountCard m_card;
    QString m_initials;
    bool m_reloading = false;
    std::optional<QTime> m_lastReloadedAt;
    bool m_autoConnect = false;
    bool m_autoUpdateServers = false;
    qint64 m_cycleMinutes = 660;
    QString m_cycleText = QStringLiteral("660");
    int m_connectionIndex = 0;
    bool m_sudoRowShown = false;
    bool m_sudoPasswordHeld = false;
    int m_dnsPreset = 0;
    QString m_appVersion;
    QString m_deviceLabelText = QStringLiteral("loading...");
    QString m_coreVersionText = QStringLiteral("loading...");
};

} // namespace quolva
