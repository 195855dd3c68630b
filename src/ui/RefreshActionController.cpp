/*
 * Moves a refresh button from idle to busy on a press, then to success or failure, from which a
 * one-shot timer leads back to idle.
 */
#include "RefreshActionController.h"

namespace quolva {

RefreshActionController::RefreshActionController(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kReturnToIdleMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { setPhase(Phase::idle); });
}

bool RefreshActionController::press() {
    if (m_phase == Phase::busy)
        return false;
    m_timer.stop();
    Q_EMIT pressFeedback();
    setPhase(Phase::busy);
    return true;
}

void RefreshActionController::finish(const QVariant& result) {
    if (m_phase != Phase::busy)
        return;
    // No result skips the outcome phases and the timer.
    if (!result.isValid() || result.isNull()) {
        setPhase(Phase::idle);
        return;
    }
    // Just a real bool true succeeds; a number 1 or a string "true" ends in failure.
    if (result.typeId() == QMetaType::Bool && result.toBool()) {
        Q_EMIT successFeedback();
        setPhase(Phase::success);
    } else {
        setPhase(Phase::failure);
    }
    m_timer.start();
}

void RefreshActionController::fail() {
    finish(QVariant(false));
}

void RefreshActionController::setPhase(Phase phase) {
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

} // namespace quolva
