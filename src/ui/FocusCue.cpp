/*
 * Watches input events through a filter on the application object and turns the shared flag on for
 * keys and off for mouse or touch presses.
 */
#include "FocusCue.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>

namespace quolva {

FocusCue* FocusCue::instance() {
    static FocusCue* cue = new FocusCue;
    return cue;
}

FocusCue* FocusCue::create(QQmlEngine*, QJSEngine*) {
    FocusCue* cue = instance();
    QQmlEngine::setObjectOwnership(cue, QQmlEngine::CppOwnership);
    return cue;
}

FocusCue::FocusCue(QObject* parent) : QObject(parent) {
    // The filter is installed only here, so the application object must exist before the first
    // instance() call.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void FocusCue::setShown(bool shown) {
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

bool FocusCue::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        setShown(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setShown(false);
        break;
    default:
        break;
    }
    // The base returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

} // namespace quolva
