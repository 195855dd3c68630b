/*
 * However a wait ends, by timer, signal, destroyed sender or waker, it goes through fire, which
 * keeps the first outcome and ignores the rest. Whichever comes second, fire or suspend, queues
 * the resumption.
 */
#include "SignalWait.h"

#include <QCoreApplication>
#include <QPointer>

namespace quolva {

SignalWait::SignalWait(std::chrono::milliseconds limit) {
    // A negative limit leaves the timer unstarted; zero still ends the wait, but from the event
    // loop.
    if (limit.count() < 0)
        return;
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_guard, [this] { fire(false); });
    m_timer.start(limit);
}

std::function<void()> SignalWait::waker() {
    // The guard is tested before `this` is used, because both die together.
    return [guard = QPointer<QObject>(&m_guard), this] {
        if (guard)
            fire(true);
    };
}

bool SignalWait::watchSender(QObject* sender) {
    if (!sender) {
        fire(false);
        return false;
    }
    QObject::connect(sender, &QObject::destroyed, &m_guard, [this] { fire(false); });
    return !m_done;
}

void SignalWait::fire(bool signalled) {
    if (m_done)
        return;
    m_done = true;
    m_signalled = signalled;
    m_timer.stop();
    if (m_handle)
        resumeLater();
}

void SignalWait::suspend(std::coroutine_handle<> handle) {
    m_handle = handle;
    if (m_done)
        resumeLater();
}

void SignalWait::resumeLater() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle = m_handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace quolva
