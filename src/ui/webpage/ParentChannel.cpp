/*
 * Exchanges JSON lines with the parent process over standard input and output. Input is collected
 * in one buffer and cut into lines by two readers: the socket notifier while the event loop runs,
 * and isExit, which blocks that loop while it waits for an answer. Both pass lines to the same
 * handler, so messages keep their order whoever reads them.
 */
#include "ParentChannel.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace quolva {

namespace {
constexpr int kAnswerWaitMs = 5000;
// 1 << 20 is 1048576 bytes; it bounds the buffer while no newline has come.
constexpr int kMaxLineBytes = 1 << 20;
} // namespace

ParentChannel::ParentChannel() : m_notifier(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
        readAvailable();
        QByteArray line;
        while (takeLine(line))
            handle(line);
    });
}

void ParentChannel::readAvailable() {
    char chunk[4096];
    // Makes a single read, which could block on an empty pipe, so callers come here only after the
    // notifier or poll has reported input.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n > 0) {
        m_buffer.append(chunk, n);
        if (m_buffer.size() > kMaxLineBytes && !m_buffer.contains('\n'))
            m_buffer.clear();
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (!m_ended) {
        m_ended = true;
        // An ended input stays readable, so an enabled notifier would fire without pause. m_ended
        // makes closed go out once only.
        m_notifier.setEnabled(false);
        Q_EMIT closed();
    }
}

bool ParentChannel::takeLine(QByteArray& line) {
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0)
        return false;
    line = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    return true;
}

bool ParentChannel::handle(const QByteArray& line) {
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    if (message.contains(QLatin1String("exit"))) {
        m_exit = message.value(QLatin1String("exit")).toBool();
        return true;
    }
    if (message.contains(QLatin1String("open")))
        Q_EMIT opened(message.value(QLatin1String("open")).toObject().toVariantMap());
    else if (message.contains(QLatin1String("place")))
        Q_EMIT placed(message.value(QLatin1String("place")).toObject().toVariantMap());
    return false;
}

bool ParentChannel::isExit(const QString& url) {
    send({{QStringLiteral("navigation"), url}});
    QElapsedTimer waited;
    waited.start();
    while (!m_ended) {
        QByteArray line;
        // Lines already buffered are used up before polling, since poll knows nothing of them.
        while (takeLine(line)) {
            if (handle(line))
                return m_exit;
        }
        // Worked out anew on each pass, so other messages do not extend the wait: after 1200 ms,
        // 3800 ms are left.
        const int left = kAnswerWaitMs - int(waited.elapsed());
        if (left <= 0)
            break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, left) > 0)
            readAvailable();
    }
    return false;
}

void ParentChannel::reportProgress(int percent) {
    send({{QStringLiteral("progress"), percent}});
}

void ParentChannel::reportLoading(bool loading) {
    send({{QStringLiteral("loading"), loading}});
}

void ParentChannel::send(const QJsonObject& message) {
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    // A pipe may take only part of the line, so writing goes on from the first unsent byte. An
    // error other than an interruption drops the rest.
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace quolva
