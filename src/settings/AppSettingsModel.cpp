/*
 * Holds the user's settings for the screens and writes changes to the preference store. A setting
 * takes one of two paths: those kept in a field go through applyOptimistically, which changes the
 * field, and those read from the store at each call go through writeThroughStore, which changes
 * the store's copy. Theme and language are simpler: the field is set, the write is started, and a
 * failure is reported without undoing the change. The request methods start a setter and drop its
 * task, so their callers learn of a failed write only through the toast and the second
 * notification.
 */
#include "AppSettingsModel.h"

#include "AppStrings.h"
#include "SettingsProvider.h"
#include "StoredSettings.h"
#include "ToastService.h"
#include "ValueNames.h"

#include <QPointer>
#include <QQmlEngine>
#include <array>

namespace quolva {

namespace {
// Only the part before the underscore is compared with the stored language; supportedLocales hands
// out the full codes.
constexpr std::array kSupportedLocales = {"en_US", "vi_VN", "zh_CN"};
constexpr std::array<const char*, 3> kThemeModeNames = {"system", "light", "dark"};

// A setting that did not reach the disk is gone at the next start (or the next reload
// of the store), whatever the screens show now: the user hears of it.
void reportUnsavedSetting() {
    ToastService::instance()->showToast(ToastType::err, AppStrings().settingsNotSaved());
}

// Awaits a write that is already under way, since a QCoro task starts running when it is called.
// The theme and language setters can therefore drop the returned task. It holds no pointer to the
// model, which may be gone before the write ends.
QCoro::Task<> reportIfUnsaved(QCoro::Task<bool> writing) {
    const bool written = co_await writing;
    if (!written)
        reportUnsavedSetting();
}
} // namespace

QString themeModeName(ThemeMode mode) {
    return valueName(kThemeModeNames, mode);
}

AppSettingsModel::AppSettingsModel(QObject* parent) : ViewModelBase(parent) {}

AppSettingsModel* AppSettingsModel::createSettingsModel(QObject* parent) {
    auto* model = new AppSettingsModel(parent);
    model->loadStoredSettings();
    return model;
}

AppSettingsModel* AppSettingsModel::create(QQmlEngine*, QJSEngine*) {
    AppSettingsModel* model = readSettingsModel();
    // readSettingsModel keeps this pointer for its later callers, so the QML engine must not own
    // the model and delete it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

QStringList AppSettingsModel::supportedLocales() const {
    QStringList list;
    for (const char* locale : kSupportedLocales)
        list << QString::fromLatin1(locale);
    return list;
}

void AppSettingsModel::loadStoredSettings() {
    // A stored name outside the table gives system; a missing entry leaves the mode as it was.
    if (const auto theme = readThemeName())
        m_themeMode = valueByName<ThemeMode>(kThemeModeNames, *theme).value_or(ThemeMode::system);
    if (const auto locale = readLocaleCode()) {
        for (const char* supported : kSupportedLocales) {
            // "zh_CN" is cut to "zh" here. A stored text other than "en", "vi" or "zh" leaves the
            // language as it was.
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

bool AppSettingsModel::isDarkMode(bool platformIsDark) const {
    return m_themeMode == ThemeMode::dark || (m_themeMode == ThemeMode::system && platformIsDark);
}

void AppSettingsModel::setThemeMode(ThemeMode mode) {
    m_themeMode = mode;
    reportIfUnsaved(saveThemeName(themeModeName(mode)));
    notifyViewModel();
}

void AppSettingsModel::setThemeModeByName(const QString& name) {
    // A name outside the table is ignored: nothing changes and nothing is written.
    if (const auto mode = valueByName<ThemeMode>(kThemeModeNames, name))
        setThemeMode(*mode);
}

void AppSettingsModel::setAppLocale(const QString& languageCode) {
    m_localeCode = languageCode;
    reportIfUnsaved(saveLocaleCode(languageCode));
    notifyViewModel();
}

template <typename T>
QCoro::Task<bool> AppSettingsModel::applyOptimistically(T& field, T value, Writer<T> write) {
    // The model can be destroyed while the write is awaited. field refers to a member of it, so
    // after the await it is touched only if this guard still holds.
    QPointer<AppSettingsModel> self(this);
    T previous = field;
    field = value;
    // Views see the new value before the write starts. With the flag false and true requested,
    // they read true from here on; if the write fails, the flag returns to false and a second
    // notification follows.
    notifyViewModel();
    QCoro::Task<bool> writing = write(std::move(value));
    const bool written = co_await writing;
    if (written)
        co_return true;
    reportUnsavedSetting();
    if (self) {
        field = std::move(previous);
        notifyViewModel();
    }
    co_return false;
}

QCoro::Task<bool> AppSettingsModel::setRoutingRules(RoutingRuleSet set) {
    // The type argument is spelled out because T cannot be deduced from a plain function passed as
    // the std::function parameter.
    return applyOptimistically<RoutingRuleSet>(m_routingRules, std::move(set), persistRoutingRules);
}

QCoro::Task<bool> AppSettingsModel::setLoadBalanced(bool flag) {
    return applyOptimistically<bool>(m_loadBalanced, flag, saveLoadBalanced);
}

QCoro::Task<bool> AppSettingsModel::setOptimizeRouting(bool flag) {
    return applyOptimistically<bool>(m_optimizeRouting, flag, saveOptimizeRouting);
}

// The settings read from the store at each call.

int AppSettingsModel::loadBalanceProfile() const {
    return readLoadBalanceProfile();
}
ConnectionType AppSettingsModel::connectionType() const {
    return readConnectionType();
}
int AppSettingsModel::dnsPreset() const {
    return readDnsPreset();
}
int AppSettingsModel::pingMode() const {
    return readPingMode();
}
bool AppSettingsModel::autoConnect() const {
    return readAutoConnect();
}
bool AppSettingsModel::autoUpdateServer() const {
    return readAutoUpdateServer();
}
qint64 AppSettingsModel::autoUpdateMinutes() const {
    return readAutoUpdateMinutes();
}
bool AppSettingsModel::isServerListFresh() const {
    // The qualifier picks the free function; without it this member would call itself endlessly.
    return quolva::isServerListFresh();
}

// The store's copy changes at once, so readers see the new value while it is
// written; a failed write puts the previous value back into the store's copy (the
// file still holds it) before the second notification.
template <typename T>
QCoro::Task<bool> AppSettingsModel::writeThroughStore(T previous, T value, Writer<T> write) {
    QPointer<AppSettingsModel> self(this);
    QCoro::Task<bool> writing = write(std::move(value));
    // Comes after the write has been started, the reverse of applyOptimistically: the getters read
    // the store, so an earlier notification would make views read the old value again. Going from
    // 0 to 2 with a failing write runs write(2), notify, write(0), toast, notify.
    notifyViewModel();
    const bool written = co_await writing;
    if (written)
        co_return true;
    QCoro::Task<bool> restoring = write(std::move(previous));
    co_await restoring;
    reportUnsavedSetting();
    if (self)
        notifyViewModel();
    co_return false;
}

QCoro::Task<bool> AppSettingsModel::setLoadBalanceProfile(int index) {
    // The getter runs while the arguments are built, before the new value is written. It reports
    // the default for a missing entry, so a failed change writes that default back instead of
    // removing the entry.
    return writeThroughStore<int>(loadBalanceProfile(), index, saveLoadBalanceProfile);
}

QCoro::Task<bool> AppSettingsModel::setConnectionType(ConnectionType type) {
    return writeThroughStore<ConnectionType>(connectionType(), type, saveConnectionType);
}

QCoro::Task<bool> AppSettingsModel::setDnsPreset(int preset) {
    return writeThroughStore<int>(dnsPreset(), preset, saveDnsPreset);
}

QCoro::Task<bool> AppSettingsModel::setPingMode(int mode) {
    return writeThroughStore<int>(pingMode(), mode, savePingMode);
}

QCoro::Task<bool> AppSettingsModel::setAutoConnect(bool flag) {
    return writeThroughStore<bool>(autoConnect(), flag, saveAutoConnect);
}

QCoro::Task<bool> AppSettingsModel::setAutoUpdateServer(bool flag) {
    return writeThroughStore<bool>(autoUpdateServer(), flag, saveAutoUpdateServer);
}

QCoro::Task<bool> AppSettingsModel::setAutoUpdateMinutes(qint64 minutes) {
    return writeThroughStore<qint64>(autoUpdateMinutes(), minutes, saveAutoUpdateMinutes);
}

void AppSettingsModel::requestRoutingRulesJson(const QString& json) {
    // Text that does not hold a JSON object parses to the default set, so passing it replaces the
    // current rules with empty lists.
    setRoutingRules(parseRoutingRuleSet(json));
}

void AppSettingsModel::requestLoadBalanced(bool flag) {
    setLoadBalanced(flag);
}

void AppSettingsModel::requestOptimizeRouting(bool flag) {
    setOptimizeRouting(flag);
}

void AppSettingsModel::requestLoadBalanceProfile(int index) {
    setLoadBalanceProfile(index);
}

void AppSettingsModel::requestConnectionType(const QString& name) {
    setConnectionType(parseConnectionType(name));
}

void AppSettingsModel::requestDnsPreset(int preset) {
    setDnsPreset(preset);
}

void AppSettingsModel::requestPingMode(int mode) {
    setPingMode(mode);
}

void AppSettingsModel::requestAutoConnect(bool flag) {
    setAutoConnect(flag);
}

void AppSettingsModel::requestAutoUpdateServer(bool flag) {
    setAutoUpdateServer(flag);
}

void AppSettingsModel::requestAutoUpdateMinutes(int minutes) {
    setAutoUpdateMinutes(minutes);
}

} // namespace quolva
