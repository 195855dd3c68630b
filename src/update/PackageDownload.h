#pragma once

// One transfer of the installer package into its file: 15 s to connect, 30 s from the
// request to the response head, a status of 200 to 299, then the body copied chunk by
// chunk, failing after 30 s without a byte. release() ends it at any moment (the cancel
// and the screen's end).

#include "ApiClient.h"

#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quolva {

struct DownloadTimings {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds responseHead{30000};
    // A body that stops arriving ends the transfer as timed out, like every request.
    std::chrono::milliseconds bodyIdle{30000};
};

class PackageDownload : public QObject {
    Q_OBJECT

public:
    explicit PackageDownload(DownloadTimings timings, QObject* parent = nullptr);
    ~PackageDownload() override;

    // The announced body length once the head is in (none when not above 0).
    std::function<void(std::optional<qint64> totalBytes)> onHead;
    // After each chunk written, with the bytes written so far.
    std::function<void(qint64 receivedBytes)> onChunk;

    // Creates `path` exclusively and copies the body of `url` into it; the file is flushed
    // and closed at the end. None on success, else the failure.
    QCoro::Task<std::optional<ApiError>> run(QUrl url, QString path);

    // Ends the response (its connection dropped), the request and the client at once, and
    // closes the file. The running transfer then ends as cancelled.
    void release();

private:
    enum class Phase { connecting, awaitingHead, body };
    void enter(Phase phase);
    QCoro::Task<std::optional<ApiError>> copyBody(QNetworkReply* reply, QFile& file);
    std::optional<ApiError> endFailure(QNetworkReply* reply) const;

    DownloadTimings m_timings;
    std::unique_ptr<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    QTimer m_timer;
    Phase m_phase = Phase::connecting;
    std::optional<Phase> m_timedOut;
    bool m_released = false;
};

} // namespace quolva
