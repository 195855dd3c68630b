#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quolva {

// The state of the dashboard's device line: the hardware id (the same value as
// the X-Hwid header), read once when the card is created.
class DeviceIdCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString hardwareId READ hardwareIdValue NOTIFY changed)
    // "..." while unknown, else the id shortened to its two ends.
    Q_PROPERTY(QString shownText READ shownText NOTIFY changed)
public:
    explicit DeviceIdCardState(QObject* parent = nullptr);

    bool known() const { return m_hardwareId.has_value(); }
    QString hardwareIdValue() const { return m_hardwareId.value_or(QString()); }
    QString shownText() const;
    void setHardwareId(std::optional<QString> id);

    // Puts the whole id on the clipboard and says so; nothing while unknown.
    Q_INVOKABLE void copyHardwareId();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_hardwareId;
};

} // namespace quolva
