#include "LaunchWatch.h"

#include <QByteArray>
#include <QStringList>

namespace quolva {

// Splits a stream into lines; malformed UTF-8 is replaced, never fatal.
class LineSplitter {
public:
    QStringList feed(const QByteArray& bytes) {
        m_pending += bytes;
        QStringList lines;
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            lines << QString::fromUtf8(line);
        }
        return lines;
    }
    QStringList finish() {
        QStringList lines;
        if (!m_pending.isEmpty())
            lines << QString::fromUtf8(m_pending);
        m_pending.clear();
        return lines;
    }

private:
    QByteArray m_pending;
};

LaunchWatch::LaunchWatch(QProcess* process, std::chrono::milliseconds limit, LineTest isReadyLine,
                         LineSink onErrorLine)
    : QObject(process), m_process(process), m_isReadyLine(std::move(isReadyLine)),
      m_onErrorLine(std::move(onErrorLine)), m_out(std::make_unique<LineSplitter>()),
      m_err(std::make_unique<LineSplitter>()) {
    connect(process, &QProcess::readyReadStandardOutput, this, &LaunchWatch::readOut);
    connect(process, &QProcess::readyReadStandardError, this, &LaunchWatch::readErr);
    connect(process, &QProcess::finished, this, [this] {
        readOut();
        readErr();
        handleOut(m_out->finish());
        handleErr(m_err->finish());
        decide(false);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            decide(false);
    });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { decide(false); });
    m_timer.start(limit);
}

LaunchWatch::~LaunchWatch() = default;

void LaunchWatch::readOut() {
    handleOut(m_out->feed(m_process->readAllStandardOutput()));
}

void LaunchWatch::readErr() {
    handleErr(m_err->feed(m_process->readAllStandardError()));
}

void LaunchWatch::handleOut(const QStringList& lines) {
    if (!m_isReadyLine)
        return;
    for (const QString& line : lines)
        if (m_isReadyLine(line))
            decide(true);
}

void LaunchWatch::handleErr(const QStringList& lines) {
    for (const QString& line : lines) {
        if (m_onErrorLine)
            m_onErrorLine(line);
        if (!line.trimmed().isEmpty())
            m_lastErr = line;
    }
}

void LaunchWatch::decide(bool ready) {
    if (m_decided)
        return;
    m_decided = true;
    m_ready = ready;
    m_timer.stop();
    Q_EMIT decision(ready);
}

} // namespace quolva
