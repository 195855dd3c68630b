#include "ViewModelBase.h"

#include <QLoggingCategory>

// Off unless asked for (QT_LOGGING_RULES="quolva.viewmodel.debug=true"): models notify
// every second while connected.
Q_LOGGING_CATEGORY(lcViewModel, "quolva.viewmodel", QtInfoMsg)

namespace quolva {

void ViewModelBase::notifyViewModel() {
    qCDebug(lcViewModel, "view model notifyListeners");
    if (!m_disposed)
        Q_EMIT changed();
}

void ViewModelBase::disposeViewModel() {
    m_disposed = true;
    qCDebug(lcViewModel, "view model dispose");
    disconnect(this, &ViewModelBase::changed, nullptr, nullptr);
}

} // namespace quolva
