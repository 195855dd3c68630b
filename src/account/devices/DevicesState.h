#pragma once

#include "DeviceRecords.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quolva {

// The devices screen's state and its operations: the account's device list, the
// removal of a device and the sign-out when this machine is removed or the backend
// rejects the login token. The screen owns one; once it is gone a running step
// only finishes what it has to store (and a sign-out still navigates).
class DevicesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The rows, in list order: maps with id, name, platform (UserDevicePlatform
    // index), platformLabel, lastSeenText, lastIp, hwidHint, shortHwid (both "--"
    // when empty), hasHwid, isCurrent and isRemoving. Told only when they differ,
    // since the screen remakes the rows in view on every change.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool hasList READ hasList NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool canLeave READ canLeave NOTIFY changed)
    Q_PROPERTY(bool hwidResolved READ hwidResolved NOTIFY changed)
    // The slot card, from SUBSCRIBE_INFO as stored at the last change.
    Q_PROPERTY(bool hasLimit READ hasLimit NOTIFY changed)
    Q_PROPERTY(int limit READ limit NOTIFY changed)
    Q_PROPERTY(int used READ used NOTIFY changed)
    Q_PROPERTY(bool full READ full NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(double usedShare READ usedShare NOTIFY changed)
    Q_PROPERTY(int registered READ registered NOTIFY changed) // -1 before the first list

public:
    using HardwareIdResolver = std::function<QCoro::Task<std::optional<QString>>()>;
    using SecondsClock = std::function<qint64()>;

    explicit DevicesState(QObject* parent = nullptr);
    ~DevicesState() override;

    // How this machine's hardware id is found (the X-Hwid value unless set) and
    // what time it is; tests set their own, an empty function restores the default.
    static void setHardwareIdResolver(HardwareIdResolver resolver);
    static void setClock(SecondsClock clock);

    // On creation of the screen: the hardware id and the first fetch, together.
    Q_INVOKABLE void start();
    // "Refresh list" and "Retry".
    Q_INVOKABLE void refresh();
    // A row's "Remove device".
    Q_INVOKABLE void requestRemove(qint64 deviceId);
    // A row's copy button: the whole hint on the clipboard.
    Q_INVOKABLE void copyHardwareId(qint64 deviceId);

    QCoro::Task<> fetchDevices();
    QCoro::Task<> confirmRemoveDevice(UserDevice device);
    QCoro::Task<> removeDevice(UserDevice device, bool isCurrent);
    QCoro::Task<> handleSessionExpired(std::optional<QString> token);
    // handleSessionExpired while the screen stands, else the sign-out alone.
    static QCoro::Task<> handleRejectedToken(QPointer<DevicesState> self, std::optional<QString> token);
    QCoro::Task<bool> resolveCurrentHwid();
    QCoro::Task<bool> ensureCurrentHwid();

    const std::optional<QList<UserDevice>>& devices() const { return m_devices; }
    std::optional<QString> currentHwid() const { return m_currentHwid; }
    const QSet<qint64>& removingIds() const { return m_removingIds; }
    bool expiryHandling() const { return m_expiryHandling; }

    QVariantList rows() const { return m_rows; }
    bool hasList() const { return m_devices.has_value(); }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    bool loading() const { return m_loading; }
    bool canLeave() const { return m_removingIds.isEmpty(); }
    bool hwidResolved() const { return m_hwidResolved; }
    bool hasLimit() const { return m_limit.has_value(); }
    int limit() const { return int(m_limit.value_or(0)); }
    int used() const { return int(m_used); }
    bool full() const { return m_limit && m_used >= *m_limit; }
    QString countText() const;
    double usedShare() const;
    int registered() const { return m_devices ? int(m_devices->size()) : -1; }

Q_SIGNALS:
    void changed();
    void rowsChanged();

private:
    // Recomputes what the screen shows and tells it.
    void rebuild();
    QFuture<bool> startHwidRun();
    std::optional<UserDevice> shownDevice(qint64 deviceId) const;
    void removeFromRemoving(qint64 deviceId);

    std::optional<QList<UserDevice>> m_devices;
    std::optional<QString> m_errorText;
    bool m_loading = false;
    QSet<qint64> m_removingIds;
    QSet<qint64> m_removedIds;
    std::optional<QString> m_currentHwid;
    bool m_hwidResolved = false;
    QFuture<bool> m_hwidTask; // not valid until a resolution has started
    bool m_expiryHandling = false;

    std::optional<qint64> m_limit;
    qint64 m_used = 0;
    QVariantList m_rows;
};

} // namespace quolva
