#include "AccountSettingsState.h"

#include "AccountServices.h"
#include "AppSettingsModel.h"
#include "AppStrings.h"
#include "BackendEndpoints.h"
#include "ContactSupport.h"
#include "CoreLibrary.h"
#include "DeviceIdentity.h"
#include "DeviceSession.h"
#include "DevicesScreenEntry.h"
#include "Navigator.h"
#include "PlanPurchaseModel.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "RoutingRulesState.h"
#include "SettingsProvider.h"
#include "SettingsRows.h"
#include "SubscriptionInfo.h"
#include "SubscriptionInfoService.h"
#include "SubscriptionSwitchNotice.h"
#include "SwitchPlanModel.h"
#include "ToastService.h"
#include "TunnelSudoState.h"

#include <QDateTime>
#include <exception>

namespace quolva {

namespace {

AccountSettingsState::Clock g_clock;

qint64 now() {
    return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch();
}

const QUrl kDnsDialog(QStringLiteral("qrc:/Quolva/Account/DnsPresetDialog.qml"));
const QUrl kLogoutDialog(QStringLiteral("qrc:/Quolva/Account/LogoutDialog.qml"));

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

AccountSettingsState::AccountSettingsState(QObject* parent) : QObject(parent) {
    connect(settings(), &ViewModelBase::changed, this, &AccountSettingsState::rebuild);
    // Also a switch that ends after its sheet was closed.
    connect(SubscriptionSwitchNotice::instance(), &SubscriptionSwitchNotice::switched, this,
            &AccountSettingsState::rebuild);
    rebuild();
}

AccountSettingsState::~AccountSettingsState() = default;

void AccountSettingsState::setClock(Clock clock) {
    g_clock = std::move(clock);
}

AppSettingsModel* AccountSettingsState::settings() const {
    return readSettingsModel();
}

QString AccountSettingsState::updatedText() const {
    if (!m_lastReloadedAt)
        return QString();
    return AppStrings().settingsUpdated() + u' ' + twoDigits(m_lastReloadedAt->hour()) + u':' +
           twoDigits(m_lastReloadedAt->minute());
}

int AccountSettingsState::themeIndex() const {
    switch (settings()->themeMode()) {
    case ThemeMode::light:
        return 0;
    case ThemeMode::dark:
        return 1;
    case ThemeMode::system:
        break;
    }
    return 2;
}

int AccountSettingsState::languageIndex() const {
    const QString code = settings()->localeCode();
    if (code == QLatin1String("en"))
        return 1;
    if (code == QLatin1String("zh"))
        return 2;
    return 0;
}

bool AccountSettingsState::optimizeRouting() const {
    return settings()->optimizeRouting();
}

QString AccountSettingsState::routingSummary() const {
    return routingRuleSummary(settings()->routingRules());
}

bool AccountSettingsState::loadBalanced() const {
    return settings()->loadBalanced();
}

QString AccountSettingsState::dnsSubtitle() const {
    return dnsPresetSubtitle(m_dnsPreset);
}

QVariantList AccountSettingsState::dnsPresets() const {
    return dnsPresetRows();
}

void AccountSettingsState::start() {
    m_autoConnect = settings()->autoConnect();
    m_autoUpdateServers = settings()->autoUpdateServer();
    m_cycleMinutes = settings()->autoUpdateMinutes();
    m_cycleText = QString::number(m_cycleMinutes);
    m_appVersion = readAppVersion();
    rebuild();
    loadVersions();
}

void AccountSettingsState::loadVersions() {
    try {
        m_deviceLabelText = composeDeviceLabel();
    } catch (const std::exception&) {
        m_deviceLabelText = QStringLiteral("unknown");
    }
    try {
        m_coreVersionText = readCoreVersion();
    } catch (const std::exception&) {
        // Not loaded in this run (no connection has bound it yet).
        m_coreVersionText = QStringLiteral("unknown");
    }
    Q_EMIT changed();
}

void AccountSettingsState::rebuild() {
    const QString email = readEncryptedString(QString::fromLatin1(prefs::kEmail)).value_or(QString());
    m_card = accountCard(readSubscribeInfo(), email, now());
    m_initials = initialsOf(email);
    const bool vpn = settings()->connectionType() == ConnectionType::vpn;
    m_connectionIndex = vpn ? 1 : 0;
    const TunnelSudoState& sudo = tunnelSudoState();
    m_sudoRowShown = vpn && sudo.switchedToSudo();
    m_sudoPasswordHeld = sudo.holdsPassword();
    m_dnsPreset = settings()->dnsPreset();
    Q_EMIT changed();
}

void AccountSettingsState::chooseTheme(int index) {
    static const char* const names[] = {"light", "dark", "system"};
    settings()->setThemeModeByName(QLatin1String(names[index == 0 || index == 1 ? index : 2]));
}

void AccountSettingsState::chooseLanguage(int index) {
    settings()->setAppLocale(index == 1   ? QStringLiteral("en")
                             : index == 2 ? QStringLiteral("zh")
                                          : QStringLiteral("vi"));
}

void AccountSettingsState::setAutoConnect(bool on) {
    storeAutoConnect(on);
}

QCoro::Task<> AccountSettingsState::storeAutoConnect(bool on) {
    QPointer<AccountSettingsState> self(this);
    m_autoConnect = on;
    Q_EMIT changed();
    QCoro::Task<bool> storing = settings()->setAutoConnect(on);
    const bool stored = co_await storing;
    // A switch that did not reach the disk shows the value that holds.
    if (stored || !self)
        co_return;
    m_autoConnect = settings()->autoConnect();
    Q_EMIT changed();
}

void AccountSettingsState::setOptimizeRouting(bool on) {
    settings()->requestOptimizeRouting(on);
}

void AccountSettingsState::setLoadBalanced(bool on) {
    settings()->requestLoadBalanced(on);
}

void AccountSettingsState::setAutoUpdateServers(bool on) {
    setAutoUpdate(on);
}

QCoro::Task<> AccountSettingsState::setAutoUpdate(bool on) {
    QPointer<AccountSettingsState> self(this);
    m_autoUpdateServers = on;
    Q_EMIT changed();
    QCoro::Task<bool> storing = settings()->setAutoUpdateServer(on);
    const bool stored = co_await storing;
    if (!self)
        co_return;
    if (!stored) {
        m_autoUpdateServers = settings()->autoUpdateServer();
        Q_EMIT changed();
        co_return;
    }
    if (!on || !m_cycleText.trimmed().isEmpty())
        co_return;
    m_cycleMinutes = cycleMinutesFromDigits(QString());
    m_cycleText = QString::number(m_cycleMinutes);
    Q_EMIT changed();
    co_await storeCycle(m_cycleMinutes);
}

QString AccountSettingsState::cycleEdited(const QString& text) {
    const QString digits = cycleDigits(text);
    // The field keeps what the user typed (digits only), not the kept value.
    m_cycleText = digits;
    m_cycleMinutes = cycleMinutesFromDigits(digits);
    Q_EMIT changed();
    storeCycle(m_cycleMinutes);
    return digits;
}

QCoro::Task<> AccountSettingsState::storeCycle(qint64 minutes) {
    QCoro::Task<bool> storing = settings()->setAutoUpdateMinutes(std::clamp<qint64>(minutes, 1, 99999));
    const bool stored = co_await storing;
    Q_UNUSED(stored);
}

void AccountSettingsState::chooseConnection(int index) {
    settings()->requestConnectionType(index == 1 ? QStringLiteral("vpn") : QStringLiteral("systemProxy"));
    rebuild();
}

void AccountSettingsState::forgetSudoPassword() {
    tunnelSudoState().forgetPassword();
    rebuild();
    Q_EMIT snackRequested(AppStrings().settingsSudoSnack());
}

void AccountSettingsState::reload() {
    reloadAccountInfo();
}

QCoro::Task<> AccountSettingsState::reloadAccountInfo() {
    if (m_reloading)
        co_return;
    QPointer<AccountSettingsState> self(this);
    m_reloading = true;
    Q_EMIT changed();
    const ScreenContextPtr screen = screenContextOf(this);
    SubscriptionInfoCallbacks callbacks;
    callbacks.onSessionExpired = [self] {
        if (!self)
            return;
        ToastService::instance()->showToast(ToastType::err, AppStrings().settingsReloadExpired());
        saveIsLoginWeb(false);
        Navigator::instance()->goToLogin();
    };
    const AppStrings texts;
    QCoro::Task<bool> fetching = fetchUserSubscription(defaultEndpoints(), screen, std::move(callbacks));
    const bool updated = co_await fetching;
    if (!self)
        co_return;
    if (updated) {
        m_lastReloadedAt = QDateTime::fromMSecsSinceEpoch(now()).toLocalTime().time();
        rebuild();
        ToastService::instance()->showToast(ToastType::success, texts.settingsReloadSuccess());
    } else {
        ToastService::instance()->showToast(ToastType::err, texts.settingsReloadFailed());
    }
    m_reloading = false;
    rebuild();
}

void AccountSettingsState::openDnsDialog() {
    showDnsDialog();
}

QCoro::Task<> AccountSettingsState::showDnsDialog() {
    QPointer<AccountSettingsState> self(this);
    const QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue<QObject*>(this)}};
    QCoro::Task<QVariant> closed = Navigator::instance()->showModalPage(kDnsDialog, properties);
    co_await closed;
    if (self)
        rebuild();
}

void AccountSettingsState::chooseDnsPreset(int value, QObject* dialog) {
    selectDnsPreset(value, dialog);
}

QCoro::Task<> AccountSettingsState::selectDnsPreset(int value, QPointer<QObject> dialog) {
    const int preset = value >= 0 && value < int(dnsPresets().size()) ? value : 0;
    QCoro::Task<bool> storing = settings()->setDnsPreset(preset);
    const bool stored = co_await storing;
    if (!dialog || Navigator::instance()->routeTokenOf(dialog) < 0)
        co_return;
    Navigator::instance()->popSafely(dialog);
    // The model has told why nothing was selected.
    if (!stored)
        co_return;
    ToastService::instance()->showToast(
        ToastType::info, AppStrings().dnsSelected() +
                             dnsPresetRows().at(preset).toMap().value(QStringLiteral("label")).toString());
}

void AccountSettingsState::openLogoutDialog() {
    confirmLogout();
}

QCoro::Task<> AccountSettingsState::confirmLogout() {
    QCoro::Task<QVariant> asking = Navigator::instance()->showModalPage(kLogoutDialog);
    const QVariant answer = co_await asking;
    if (!answer.toBool())
        co_return;
    // The sign-in form keeps the e-mail and password; the login token goes.
    const std::optional<QString> token = readLoginToken();
    QCoro::Task<bool> signingOut = clearSessionIfTokenUnchanged(token);
    const bool signedOut = co_await signingOut;
    // The token still on disk would sign the user in again at the next start.
    if (!signedOut && token && readLoginToken() == token) {
        ToastService::instance()->showToast(ToastType::err, AppStrings().logoutNotSaved());
        co_return;
    }
    ToastService::instance()->showToast(ToastType::success, AppStrings().logoutSuccess());
    Navigator::instance()->goToLogin(true);
}

void AccountSettingsState::openDevices() {
    DevicesScreenEntry().open();
}

void AccountSettingsState::openPlanSheet() {
    QPointer<AccountSettingsState> self(this);
    openPlanPurchaseSheet([self] {
        if (self)
            self->rebuild();
    });
}

void AccountSettingsState::openSwitchPlanSheet() {
    // The card redraws on the switch's notice, not on the sheet's close.
    quolva::openSwitchPlanSheet();
}

void AccountSettingsState::openRoutingManager() {
    Navigator::instance()->pushPage(routingRulesScreenUrl());
}

void AccountSettingsState::openPrivacyPage() {
    openExternalUrl(QUrl(defaultEndpoints().siteUrl + QStringLiteral("/privacy.html")));
}

void AccountSettingsState::openAbout() {
    Navigator::instance()->openAbout();
}

void AccountSettingsState::restoreDefaults() {
    ToastService::instance()->showToast(ToastType::info, AppStrings().settingsRestoredUI());
}

} // namespace quolva
