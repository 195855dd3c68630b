/*
 * Holds the state of a single toast and a one-shot timer that hides it. Every way to show a toast
 * ends in show(), which clears the old one, fills in the new state and only then signals.
 */
#include "ToastService.h"

#include <QQmlEngine>

namespace quolva {

ToastService::ToastService() {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ToastService::dismissAll);
}

ToastService* ToastService::instance() {
    static ToastService* service = new ToastService;
    return service;
}

ToastService* ToastService::create(QQmlEngine*, QJSEngine*) {
    ToastService* service = instance();
    QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
    return service;
}

int ToastService::lineLimit(int typeIndex, int maxLines) {
    if (maxLines > 0)
        return maxLines;
    return typeIndex == int(ToastType::err) ? 3 : 1;
}

void ToastService::showToast(ToastType type, const QString& text, int durationMs, int maxLines) {
    show(int(type), text, durationMs, maxLines);
}

// Replacing a visible toast emits toastChanged twice, first hidden and then shown.
void ToastService::show(int type, const QString& text, int durationMs, int maxLines) {
    // The earlier toast goes first, so two are never on screen together.
    dismissAll();
    m_type = (type >= int(ToastType::err) && type <= int(ToastType::success)) ? type : int(ToastType::info);
    m_text = text;
    // Uses the corrected type: an index of 7 has become info and gets 1 line.
    m_maxLines = lineLimit(m_type, maxLines);
    m_visible = true;
    // Goes up even for an identical text, so a repeat can be told apart.
    ++m_serial;
    ++m_shownCount;
    m_timer.start(durationMs > 0 ? durationMs : kDefaultDurationMs);
    Q_EMIT toastChanged();
}

void ToastService::dismissAll() {
    m_timer.stop();
    if (!m_visible)
        return;
    m_visible = false;
    Q_EMIT toastChanged();
}

void showToast(ToastType type, const QString& text, int durationMs, int maxLines) {
    ToastService::instance()->showToast(type, text, durationMs, maxLines);
}

} // namespace quolva
