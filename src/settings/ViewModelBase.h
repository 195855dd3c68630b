#pragma once

#include <QObject>

namespace quolva {

// Base of the app's models: a change notifier that stops notifying once disposed.
class ViewModelBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool disposed READ disposed NOTIFY changed)
public:
    explicit ViewModelBase(QObject* parent = nullptr) : QObject(parent) {}

    bool disposed() const { return m_disposed; }

    void notifyViewModel();
    void disposeViewModel();

Q_SIGNALS:
    void changed();

private:
    bool m_disposed = false;
};

} // namespace quolva
