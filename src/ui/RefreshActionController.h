#pragma once

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// The phases of the animated refresh button and their changes. The button's
// look follows `phase`; the controller owns the rules and the return-to-idle timer.
class RefreshActionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int phaseIndex READ phaseIndex NOTIFY phaseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
    Q_PROPERTY(bool success READ success NOTIFY phaseChanged)
    Q_PROPERTY(bool failure READ failure NOTIFY phaseChanged)
public:
    enum class Phase { idle, busy, success, failure };
    Q_ENUM(Phase)

    static constexpr int kReturnToIdleMs = 1600;

    explicit RefreshActionController(QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    int phaseIndex() const { return int(m_phase); }
    bool busy() const { return m_phase == Phase::busy; }
    bool success() const { return m_phase == Phase::success; }
    bool failure() const { return m_phase == Phase::failure; }

    // A press: ignored (false) while busy; otherwise cancels a pending return to
    // idle, switches to busy and returns true, and the caller runs the action.
    Q_INVOKABLE bool press();
    // The action's result: true, false, or nothing (undefined or null).
    Q_INVOKABLE void finish(const QVariant& result);
    // The action threw or its promise was rejected.
    Q_INVOKABLE void fail();

    bool returnTimerActive() const { return m_timer.isActive(); }

Q_SIGNALS:
    void phaseChanged();
    // Platform feedback points; desktops give none, the view may flash.
    void pressFeedback();
    void successFeedback();

private:
    void setPhase(Phase phase);
    Phase m_phase = Phase::idle;
    QTimer m_timer;
};

} // namespace quolva
