/*
 * Emits the change signal only until disposal, which sets a flag first and then drops all its
 * receivers.
 */
#include "ViewModelBase.h"

#include <QDebug>

namespace quolva {

void ViewModelBase::notifyViewModel()
{
    qDebug("view model notifyListeners");
    if (!m_disposed)
        Q_EMIT changed();
}

void ViewModelBase::disposeViewModel()
{
    m_disposed = true;
    qDebug("view model dispose");
    disconnect(this, &ViewModelBase::changed, nullptr, nullptr);
}

} // namespace quolva
