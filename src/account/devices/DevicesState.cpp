/*
 * Holds the fetched device list and turns it into the rows and slot counts of the view. start()
 * sets off the hardware-id run and the fetch together, and both end in rebuild(), which recomputes
 * the derived values from the members and the stored subscription info. A removal passes from
 * requestRemove through confirmRemoveDevice, which needs the hardware id and the user's consent,
 * to removeDevice. The object may be destroyed while a coroutine waits, so they hold a QPointer to
 * it and test that before using members again.
 */
#include "DevicesState.h"

#include "AppStrings.h"
#include "DeviceIdentity.h"
#include "DeviceNames.h"
#include "DeviceRequests.h"
#include "DeviceSession.h"
#include "DeviceSlots.h"
#include "DeviceTexts.h"
#include "Navigator.h"
#include "SubscriptionInfo.h"
#include "ToastService.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <memory>

namespace quolva {

namespace {

const QUrl kRemoveDialog(QStringLiteral("qrc:/Quolva/Account/DeviceRemoveDialog.qml"));

// One override shared by all instances; while it is empty, resolveHardwareId uses the real lookup.
// clockRef works the same way.
DevicesState::HardwareIdResolver& resolverRef() {
    static DevicesState::HardwareIdResolver resolver;
    return resolver;
}

DevicesState::SecondsClock& clockRef() {
    static DevicesState::SecondsClock clock;
    return clock;
}

QCoro::Task<std::optional<QString>> resolveHardwareId() {
    if (resolverRef()) {
        std::optional<QString> id = co_await resolverRef()();
        co_return id;
    }
    std::optional<QString> id = co_await hardwareIdHeader();
    co_return id;
}

qint64 nowSeconds() {
    return clockRef() ? clockRef()() : QDateTime::currentSecsSinceEpoch();
}

// Settles the promise that every caller of the hardware id waits on.
QCoro::Task<> settle(QCoro::Task<bool> run, std::shared_ptr<QPromise<bool>> promise) {
    // Both parameters live in the coroutine frame, which keeps the promise alive until finish()
    // after startHwidRun has returned.
    const bool resolved = co_await run;
    promise->addResult(resolved);
    promise->finish();
}

bool answeredTrue(const QVariant& answer) {
    // Anything but a real boolean counts as no, including an invalid answer and values such as 1
    // that toBool() would accept.
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

// Signs out when the rejected token is still the stored one; true when it has. Needs
// no screen: the answer may come after the screen has gone.
QCoro::Task<bool> signOutRejectedSession(std::optional<QString> token) {
    const bool cleared = co_await clearSessionIfTokenUnchanged(token);
    // A token stored by another sign-in, or a missing router, ends this without a toast or a
    // change of screen.
    if (!cleared || hasLoginToken() || !Navigator::instance()->hasRouter())
        co_return false;
    // Also when the screen has gone meanwhile: the sign-out must not leave the app on
    // a signed-in screen.
    showToast(ToastType::err, AppStrings().deviceSessionExpired());
    Navigator::instance()->goToLogin(true);
    co_return true;
}

} // namespace

DevicesState::DevicesState(QObject* parent) : QObject(parent) {
    // Gives the view its limit and used count from the stored info before anything has been
    // fetched.
    rebuild();
}

DevicesState::~DevicesState() = default;

void DevicesState::setHardwareIdResolver(HardwareIdResolver resolver) {
    resolverRef() = std::move(resolver);
}

void DevicesState::setClock(SecondsClock clock) {
    clockRef() = std::move(clock);
}

void DevicesState::start() {
    // Kept so that ensureCurrentHwid can join this run instead of starting a second one.
    m_hwidTask = startHwidRun();
    fetchDevices();
}

void DevicesState::refresh() {
    fetchDevices();
}

void DevicesState::requestRemove(qint64 deviceId) {
    if (const auto device = shownDevice(deviceId))
        confirmRemoveDevice(*device);
}

void DevicesState::copyHardwareId(qint64 deviceId) {
    const auto device = shownDevice(deviceId);
    if (!device || device->hwidHint.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(device->hwidHint);
    showToast(ToastType::success, AppStrings().deviceHardwareIdCopied());
}

std::optional<UserDevice> DevicesState::shownDevice(qint64 deviceId) const {
    if (!m_devices)
        return std::nullopt;
    const auto it = std::find_if(m_devices->cbegin(), m_devices->cend(),
                                 [deviceId](const UserDevice& device) { return device.id == deviceId; });
    if (it == m_devices->cend())
        return std::nullopt;
    return *it;
}

QString DevicesState::countText() const {
    if (!m_limit)
        return deviceCountText(m_used);
    return QString::number(m_used) + QStringLiteral(" / ") + QString::number(*m_limit);
}

double DevicesState::usedShare() const {
    if (!m_limit)
        return 0.0;
    // planDeviceLimit yields only limits above 0, so the division is defined; 6 devices of 5 give
    // 1.2, held to 1.0.
    return std::clamp(double(m_used) / double(*m_limit), 0.0, 1.0);
}

void DevicesState::rebuild() {
    const std::optional<nlohmann::ordered_json> info = readSubscribeInfo();
    m_limit = planDeviceLimit(info);
    if (m_devices) {
        const std::optional<qint64> active = activeSubscriptionId(info);
        // With a list, only devices of the active subscription count: 4 devices with 3 in it give
        // 3. Without an active id all of them count.
        m_used =
            active ? std::count_if(m_devices->cbegin(), m_devices->cend(),
                                   [&](const UserDevice& device) { return device.subscriptionId == *active; })
                   : m_devices->size();
    } else {
        // Until a list has arrived, the count comes from the stored info, or is 0.
        m_used = info ? toIntOrNull(info->value("alive_ip", nlohmann::ordered_json())).value_or(0) : 0;
    }

    QVariantList rows;
    if (m_devices) {
        const qint64 now = nowSeconds();
        // An id not yet known becomes empty, which isCurrentDevice never matches, so no row is
        // marked as this machine.
        const QString current = m_currentHwid.value_or(QString());
        for (const UserDevice& device : *m_devices) {
            rows.append(QVariantMap{
                {QStringLiteral("id"), device.id},
                {QStringLiteral("name"), deviceDisplayName(device)},
                {QStringLiteral("platform"), int(devicePlatformOf(device))},
                {QStringLiteral("platformLabel"), devicePlatformLabel(device)},
                {QStringLiteral("lastSeenText"), formatLastSeen(device.lastSeenAt, now)},
                {QStringLiteral("lastIp"), orPlaceholder(device.lastIp)},
                {QStringLiteral("hwidHint"), device.hwidHint},
                {QStringLiteral("shortHwid"), orPlaceholder(shortHardwareId(device.hwidHint))},
                {QStringLiteral("hasHwid"), !device.hwidHint.isEmpty()},
                {QStringLiteral("isCurrent"), isCurrentDevice(device, current)},
                {QStringLiteral("isRemoving"), m_removingIds.contains(device.id)},
            });
        }
    }
    // The row signal is held back when nothing in the rows differs, while changed() below is sent
    // every time because other values may have moved.
    if (rows != m_rows) {
        m_rows = std::move(rows);
        Q_EMIT rowsChanged();
    }
    Q_EMIT changed();
}

QFuture<bool> DevicesState::startHwidRun() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // The returned task is not awaited; the outcome reaches callers through the future.
    settle(resolveCurrentHwid(), promise);
    return future;
}

QCoro::Task<bool> DevicesState::resolveCurrentHwid() {
    const QPointer<DevicesState> self(this);
    const std::optional<QString> id = co_await resolveHardwareId();
    // The result is still returned when the object has gone, so the promise gets settled and no
    // waiter hangs.
    if (!self)
        co_return id.has_value();
    if (id)
        m_currentHwid = *id;
    // Means that the attempt has ended, not that it succeeded: with no id stored,
    // ensureCurrentHwid reads it as a failure and tries again.
    m_hwidResolved = true;
    rebuild();
    co_return id.has_value();
}

QCoro::Task<bool> DevicesState::ensureCurrentHwid() {
    if (m_currentHwid)
        co_return true;
    if (!m_hwidResolved) {
        // No run exists yet when start() has not been called.
        if (!m_hwidTask.isValid())
            m_hwidTask = startHwidRun();
    } else {
        // The last attempt failed: try again, once for every caller.
        m_hwidResolved = false;
        // The flag is cleared before this call because the run sets it on ending, possibly before
        // startHwidRun returns. Callers arriving during the retry find it false and join this run.
        m_hwidTask = startHwidRun();
    }
    // A local copy, because the member may be replaced or destroyed with the object during the
    // wait.
    QFuture<bool> running = m_hwidTask;
    const bool resolved = co_await running;
    co_return resolved;
}

QCoro::Task<> DevicesState::fetchDevices() {
    // A fetch asked for while one is running is dropped, not queued.
    if (m_loading)
        co_return;
    const QPointer<DevicesState> self(this);
    const bool hadList = m_devices.has_value();
    // Read once, so that a rejection is later judged against the very token that was sent.
    const std::optional<QString> token = readLoginToken();
    m_loading = true;
    // With a list on screen a failure is only toasted and the list stays; the error text is for a
    // screen with nothing to show.
    if (!hadList)
        m_errorText.reset();
    rebuild();

    const DeviceAnswer<QList<UserDevice>> answer = co_await fetchDevicesRequest(token);
    if (answer.ok()) {
        if (!self)
            co_return;
        QSet<qint64> listed;
        for (const UserDevice& device : *answer.value)
            listed.insert(device.id);
        // A fetch begun before a removal may still list the removed device. With 7 removed and an
        // answer of 5, 7 and 9, the set keeps 7 and the rows show 5 and 9; once an answer lacks 7,
        // the set forgets it.
        m_removedIds.intersect(listed);
        QList<UserDevice> shown;
        for (const UserDevice& device : *answer.value) {
            if (!m_removedIds.contains(device.id))
                shown.append(device);
        }
        m_devices = std::move(shown);
        m_errorText.reset();
    } else if (isRejectedToken(answer.error)) {
        // Called without testing self first, since a rejected token must be dealt with even when
        // the screen has gone.
        co_await handleRejectedToken(self, token);
    } else {
        if (!self)
            co_return;
        const QString message = AppStrings().deviceCannotLoadList();
        if (hadList)
            showToast(ToastType::err, message);
        else
            m_errorText = message;
    }
    if (!self)
        co_return;
    m_loading = false;
    rebuild();
}

// Takes the device by value because the coroutine outlives the caller's copy and the list may
// change meanwhile.
QCoro::Task<> DevicesState::confirmRemoveDevice(UserDevice device) {
    if (m_removingIds.contains(device.id))
        co_return;
    const QPointer<DevicesState> self(this);
    // The id is needed before asking: it decides what the dialog says and whether the removal also
    // signs this machine out.
    const bool known = co_await ensureCurrentHwid();
    if (!self)
        co_return;
    if (!known) {
        showToast(ToastType::err, AppStrings().deviceCannotIdentify());
        co_return;
    }
    const bool isCurrent = isCurrentDevice(device, m_currentHwid.value_or(QString()));
    const QVariantMap dialog{{QStringLiteral("deviceName"), deviceDisplayName(device)},
                             {QStringLiteral("isCurrent"), isCurrent}};
    const QVariant answer = co_await Navigator::instance()->showModalPage(kRemoveDialog, dialog);
    // A press on another row's button, or this one's, may have started meanwhile.
    if (!self || !answeredTrue(answer) || m_removingIds.contains(device.id))
        co_return;
    co_await removeDevice(device, isCurrent);
}

QCoro::Task<> DevicesState::removeDevice(UserDevice device, bool isCurrent) {
    const QPointer<DevicesState> self(this);
    // Marked before the request, so the row shows the removal and another press stops at the
    // checks in confirmRemoveDevice.
    m_removingIds.insert(device.id);
    rebuild();
    const std::optional<QString> token = readLoginToken();

    const DeviceAnswer<bool> answer = co_await forgetDeviceRequest(token, device.id, device.subscriptionId);
    if (!answer.ok()) {
        if (isRejectedToken(answer.error))
            co_await handleRejectedToken(self, token);
        else if (self)
            showToast(ToastType::err, AppStrings().deviceCannotRemove());
    } else if (!*answer.value) {
        if (!self)
            co_return;
        showToast(ToastType::err, AppStrings().deviceServerNotRemoved());
    } else {
        bool cleared = true;
        // Done before self is tested, so removing this machine signs it out even when the screen
        // has closed in the meantime.
        if (isCurrent)
            cleared = co_await clearSessionIfTokenUnchanged(token);
        if (!self)
            co_return;
        // Remembered so that a fetch already under way cannot bring the row back.
        m_removedIds.insert(device.id);
        if (m_devices)
            m_devices->removeIf([&](const UserDevice& shown) { return shown.id == device.id; });
        showToast(ToastType::success, AppStrings().deviceRemoved() + deviceDisplayName(device) + u'.');
        // When another sign-in has stored a new token, the user stays on this screen.
        if (isCurrent && cleared && !hasLoginToken())
            Navigator::instance()->goToLogin(true);
    }
    // The outcomes above meet here, so a failed removal also frees the row for another try.
    if (self)
        removeFromRemoving(device.id);
}

void DevicesState::removeFromRemoving(qint64 deviceId) {
    m_removingIds.remove(deviceId);
    rebuild();
}

QCoro::Task<> DevicesState::handleSessionExpired(std::optional<QString> token) {
    // A fetch and a removal can be rejected together; the flag lets only the first handle it, so
    // the user sees one toast.
    if (m_expiryHandling)
        co_return;
    const QPointer<DevicesState> self(this);
    m_expiryHandling = true;
    const bool signedOut = co_await signOutRejectedSession(token);
    // After a sign-out the flag stays set; otherwise it is released so that a later rejection is
    // handled again.
    if (!signedOut && self)
        m_expiryHandling = false;
}

QCoro::Task<> DevicesState::handleRejectedToken(QPointer<DevicesState> self, std::optional<QString> token) {
    // Once the screen has gone there is no flag to share; a second rejection then finds
    // the token already removed and changes nothing.
    if (self) {
        co_await self->handleSessionExpired(std::move(token));
        co_return;
    }
    co_await signOutRejectedSession(std::move(token));
}

} // namespace quolva
