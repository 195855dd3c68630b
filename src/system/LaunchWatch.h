#pragma once

// Watches one launched program: its output lines, its exit and a time limit. Whichever of a
// ready line, the exit or the limit comes first decides; later events are ignored. Standard
// error keeps being read, line by line, for as long as the process lives.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quolva {

class LineSplitter;

class LaunchWatch : public QObject {
    Q_OBJECT
public:
    using LineTest = std::function<bool(const QString& line)>;
    using LineSink = std::function<void(const QString& line)>;

    // Child of the process. isReadyLine: the standard-output line that says the program stands
    // (none: only the exit decides); onErrorLine gets every standard-error line.
    LaunchWatch(QProcess* process, std::chrono::milliseconds limit, LineTest isReadyLine,
                LineSink onErrorLine);
    ~LaunchWatch() override;

    bool decided() const { return m_decided; }
    bool ready() const { return m_ready; }
    // The last standard-error line that is not blank.
    std::optional<QString> lastErrorLine() const { return m_lastErr; }

Q_SIGNALS:
    void decision(bool ready);

private:
    void readOut();
    void readErr();
    void handleOut(const QStringList& lines);
    void handleErr(const QStringList& lines);
    void decide(bool ready);

    QProcess* m_process;
    LineTest m_isReadyLine;
    LineSink m_onErrorLine;
    std::unique_ptr<LineSplitter> m_out, m_err;
    QTimer m_timer;
    bool m_decided = false;
    bool m_ready = false;
    std::optional<QString> m_lastErr;
};

} // namespace quolva
