/*
 * Carries one HTTP response body into a newly created file and reports length and progress through
 * callbacks. run() waits for the head and leaves the body to copyBody(); both test the shared
 * state after a wait, since release() or the timer may have ended the reply meanwhile. One timer
 * serves all phases in turn. An object is good for a single run, because release() sets m_released
 * for good.
 */
#include "PackageDownload.h"

#include "PackageFile.h"
#include "SignalWait.h"
#include "UpdateTexts.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace quolva {

namespace {

// The most bytes taken in one pass: 150 KiB already waiting are copied as 64, 64 and 22 KiB.
constexpr qint64 kChunkBytes = 64 * 1024;

ApiError timeoutFailure(bool connecting) {
    ApiError error;
    error.kind = connecting ? ApiErrorKind::connectionTimeout : ApiErrorKind::receiveTimeout;
    error.cause = ApiErrorCause::timeout;
    error.message = connecting ? QStringLiteral("connect timed out") : QStringLiteral("no answer in time");
    return error;
}

// A short write (the disk filling up) is followed by one for the rest, which fails with
// the reason (ENOSPC) that the short one does not carry.
bool writeAll(QFile& file, const QByteArray& chunk) {
    qint64 done = 0;
    while (done < chunk.size()) {
        // When 60 of 100 bytes were taken, the next write offers the remaining 40 from offset 60.
        const qint64 written = file.write(chunk.constData() + done, chunk.size() - done);
        // Zero counts as a failure too, as the loop would otherwise never end.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

PackageDownload::PackageDownload(DownloadTimings timings, QObject* parent)
    : QObject(parent), m_timings(timings) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Noted before the abort, so that the code it wakes finds a timeout and not a plain
        // cancel.
        m_timedOut = m_phase;
        if (m_reply)
            m_reply->abort();
    });
}

PackageDownload::~PackageDownload() {
    release();
}

// Starting a running QTimer restarts it, so entering a phase also ends the limit of the one
// before.
void PackageDownload::enter(Phase phase) {
    m_phase = phase;
    if (phase == Phase::connecting)
        m_timer.start(m_timings.connect);
    else if (phase == Phase::awaitingHead)
        m_timer.start(m_timings.responseHead);
    else
        m_timer.start(m_timings.bodyIdle);
}

QCoro::Task<std::optional<ApiError>> PackageDownload::run(QUrl url, QString path) {
    const QPointer<PackageDownload> self(this);
    // Tested before the file is created, so a bad link leaves nothing on disk.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        co_return updateFailure(QStringLiteral("Invalid download link"));
    ApiError failure;
    m_file = createExclusiveFile(path, failure);
    if (!m_file)
        co_return failure;

    m_client = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setRawHeader("accept", "*/*");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt follows redirects itself under this policy, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setSslConfiguration(backendTlsConfiguration());
    QNetworkReply* reply = m_client->get(request);
    m_reply = reply;
    enter(Phase::connecting);
    // A redirect may lead to another host, so the connect limit starts afresh at each hop.
    connect(reply, &QNetworkReply::redirected, this, [this] { enter(Phase::connecting); });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        // Only the connecting phase moves on here; a late signal must not set the body phase back.
        if (m_phase == Phase::connecting)
            enter(Phase::awaitingHead);
    });

    // The head: the first metadata with a final status, or the end.
    QVariant status;
    for (;;) {
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // 302 / 100 is 3, so a redirect's metadata is waited past, while 200 or 404 ends the loop.
        const bool redirecting = status.isValid() && status.toInt() / 100 == 3;
        if (reply->isFinished() || (status.isValid() && !redirecting))
            break;
        SignalWait head(reply, &QNetworkReply::metaDataChanged);
        // A connection that fails may end without any metadata, so the end is watched as well.
        head.watch(reply, &QNetworkReply::finished);
        co_await head;
        if (!self)
            co_return updateFailure(QStringLiteral("Download ended"));
        // Tested before the loop touches reply again, as release() hands it to deleteLater().
        if (m_released || !m_reply)
            co_return endFailure(reply);
    }
    // Finished without a status means that no HTTP answer came: a timeout, a cancel or a transport
    // error.
    if (!status.isValid())
        co_return endFailure(reply);
    enter(Phase::body);
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        // The rest of the body is dropped, and the failure names the status rather than this
        // abort.
        m_timer.stop();
        reply->abort();
        co_return updateFailure(QStringLiteral("HTTP %1").arg(code));
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 total = length.isValid() ? length.toLongLong() : 0;
    if (onHead)
        onHead(total > 0 ? std::optional<qint64>(total) : std::nullopt);

    const std::optional<ApiError> copied = co_await copyBody(reply, *m_file);
    if (!self)
        co_return updateFailure(QStringLiteral("Download ended"));
    if (copied)
        co_return copied;
    // QFile buffers its writes, so a full disk may show only at this flush.
    if (!m_file->flush())
        co_return updateFailure(m_file->errorString());
    m_file->close();
    co_return std::nullopt;
}

QCoro::Task<std::optional<ApiError>> PackageDownload::copyBody(QNetworkReply* reply, QFile& file) {
    const QPointer<PackageDownload> self(this);
    qint64 received = 0;
    for (;;) {
        if (!self)
            co_return updateFailure(QStringLiteral("Download ended"));
        if (m_released || !m_reply)
            co_return endFailure(reply);
        // Waiting bytes are read out before the end is looked at; the other order would lose the
        // tail of a reply that has already finished.
        if (reply->bytesAvailable() == 0) {
            if (reply->isFinished())
                break;
            SignalWait more(reply, &QNetworkReply::readyRead);
            more.watch(reply, &QNetworkReply::finished);
            co_await more;
            continue;
        }
        const QByteArray chunk = reply->read(kChunkBytes);
        // The limit restarts with each chunk, so a slow body may take far longer in all as long as
        // bytes keep coming.
        m_timer.start(m_timings.bodyIdle);
        if (!writeAll(file, chunk))
            co_return updateFailure(file.errorString());
        received += chunk.size();
        if (onChunk)
            onChunk(received);
    }
    m_timer.stop();
    // A connection broken midway finishes the reply too; only NoError means that the body is
    // complete.
    if (reply->error() != QNetworkReply::NoError)
        co_return endFailure(reply);
    co_return std::nullopt;
}

std::optional<ApiError> PackageDownload::endFailure(QNetworkReply* reply) const {
    // Comes first because the timer ends the reply by an abort, which would otherwise read as a
    // cancel.
    if (m_timedOut)
        return timeoutFailure(*m_timedOut == Phase::connecting);
    if (m_released || !m_reply)
        return transportError(QNetworkReply::OperationCanceledError, QStringLiteral("cancelled"));
    return transportError(reply->error(), reply->errorString());
}

// May be called again, as the destructor does: the reply and the client are then already gone.
void PackageDownload::release() {
    m_released = true;
    m_timer.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        // Cleared before the abort, since abort() emits finished and the code it wakes must see
        // the reply as gone.
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    if (m_client) {
        // The manager goes once the aborted reply has been handled.
        m_client.release()->deleteLater();
    }
    // Closed but not destroyed, because a waiting copyBody() still holds a reference to the file
    // object.
    if (m_file)
        m_file->close();
}

} // namespace quolva
