#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QVariantMap>

namespace quolva {

// The web page program's line protocol with the app that started it: one JSON
// object per line, the app's on standard input, the page's on standard output.
// From the app: {"open": {...}} once, then {"place": {...}} whenever the page area
// moves, and {"exit": bool} answering each {"navigation": url} asked. The end of
// the input ends the program.
class ParentChannel : public QObject {
    Q_OBJECT
public:
    ParentChannel();

    // Asks the app whether a navigation leaves the page; the app's answer decides.
    // Waits for it (a navigation is decided on the spot); other messages arriving
    // meanwhile are handled in order. No answer within a few seconds means no.
    Q_INVOKABLE bool isExit(const QString& url);
    Q_INVOKABLE void reportProgress(int percent);
    Q_INVOKABLE void reportLoading(bool loading);

Q_SIGNALS:
    void opened(const QVariantMap& request);
    void placed(const QVariantMap& placement);
    void closed();

private:
    void readAvailable();
    // Handles one message; true when it was an exit answer, stored in m_exit.
    bool handle(const QByteArray& line);
    bool takeLine(QByteArray& line);
    void send(const QJsonObject& message);

    QSocketNotifier m_notifier;
    QByteArray m_buffer;
    bool m_exit = false;
    bool m_ended = false;
};

} // namespace quolva
