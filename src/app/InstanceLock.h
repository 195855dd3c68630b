#pragma once

// One running app per preference store. Two would each keep their own copy of the
// store and write it over the other's, and one's disconnect would clear the desktop
// proxy that the other still relies on. A later start therefore asks the running app
// to show its window and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quolva {

class InstanceLock : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        held,          // this process is the running app now
        heldElsewhere, // another running app holds the lock and has been asked to show itself
        unguarded,     // the lock could not be made (a read-only disk): the app runs without it
    };

    // `folder` holds the preference store.
    explicit InstanceLock(const QString& folder);
    ~InstanceLock() override;

    // Takes the lock; a later start that finds it held knocks on this one's socket.
    Outcome acquire();

    // Opens that socket. The app does so once its first frame is shown: a start that
    // knocks before then ends without raising the window, which is about to appear anyway.
    void listenForLaterStarts();

    // The local socket that a later start knocks on.
    static QString wakeSocketPath(const QString& folder);

Q_SIGNALS:
    // A later start asked for the window.
    void showRequested();

private:
    QString m_folder;
    // The kernel lets go of the lock when the process ends, however it ends.
    int m_lockFile = -1;
    QLocalServer m_wake;
};

} // namespace quolva
