/*
 * Runs the web page in a child process and keeps that process in step with the item. The program
 * starts once the item is complete, sits in a window and has a URL. From then on JSON lines go
 * down its input, and its navigation, loading and progress lines come back through the process
 * signals. After each animation step of the window the item's area is compared with the last one
 * sent, and only a change is written. An unexpected end is final: m_failed blocks any restart for
 * this item's lifetime.
 */
#include "WebPageContent.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTimer>

namespace quolva {

namespace {
// How long the page's program has to end once its input is closed.
constexpr int kEndGraceMs = 3000;
} // namespace

WebPageContent::WebPageContent(QQuickItem* parent) : QQuickItem(parent) {}

WebPageContent::~WebPageContent() {
    QObject::disconnect(m_frameConnection);
    if (!m_process)
        return;
    // The program ends when its input does; it is killed when it does not.
    QProcess* process = m_process;
    // Without a parent the process object outlives this item; as a child it would be destroyed
    // together with the item, leaving no time to end in order.
    process->setParent(nullptr);
    // Drops the handlers that point at this item, so the coming end is not reported as a failure.
    process->disconnect(this);
    // An empty placement reads as width 0 and height 0 on the other side, which is no valid
    // rectangle, so the page's window hides at once instead of staying up until the program ends.
    process->write(
        QJsonDocument(QJsonObject{{QStringLiteral("place"), QJsonObject{}}}).toJson(QJsonDocument::Compact) +
        '\n');
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // The process is the timer's context object: once it has finished and been deleted, the
    // pending kill is dropped with it.
    QTimer::singleShot(kEndGraceMs, process, [process] { process->kill(); });
    // QProcess closes the channel only after pending data is written, so the placement line above
    // still gets out.
    process->closeWriteChannel();
}

QString WebPageContent::programPath() {
    const QString named = qEnvironmentVariable("QUOLVA_WEBPAGE_PROGRAM");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quolva-webpage"));
}

void WebPageContent::componentComplete() {
    QQuickItem::componentComplete();
    m_complete = true;
    startProgram();
}

void WebPageContent::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        // The item can move between windows or leave the scene (null window); the old window must
        // stop driving the placement.
        QObject::disconnect(m_frameConnection);
        m_window = data.window;
        if (m_window)
            m_frameConnection =
                connect(m_window, &QQuickWindow::afterAnimating, this, &WebPageContent::syncPlacement);
        startProgram();
    }
}

void WebPageContent::startProgram() {
    // Both componentComplete and itemChange call this, in whichever order they come; the call that
    // finds the last condition met starts the program, and the others return here.
    if (m_process || m_failed || !m_complete || !m_window || m_url.isEmpty())
        return;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &WebPageContent::readMessages);
    connect(m_process, &QProcess::stateChanged, this, &WebPageContent::runningChanged);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A program that never started emits no finished signal, so this is its only report. A
        // crash does emit finished and is handled there, which keeps it from being counted twice.
        if (error != QProcess::FailedToStart)
            return;
        qWarning("quolva: the web page program could not start");
        programEnded();
    });
    // The item ends the program only from its destructor, which disconnects first:
    // any end seen here leaves the page without its content.
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        qWarning("quolva: the web page program ended (%s, code %d)",
                 status == QProcess::CrashExit ? "crashed" : "exited", code);
        programEnded();
    });
    m_process->start(programPath(), QStringList());
    // Only the X11 windows of one display can be nested across processes.
    const bool nested = QGuiApplication::platformName() == QLatin1String("xcb");
    // Remembered as already sent, so that syncPlacement stays quiet until the area really changes.
    m_lastPlacement = placement();
    send({{QStringLiteral("open"),
           QJsonObject{
               {QStringLiteral("url"), m_url},
               {QStringLiteral("clearCacheAndStorage"), m_clearCacheAndStorage},
               {QStringLiteral("asksExits"), m_asksExits},
               {QStringLiteral("styleScript"), m_styleScript},
               {QStringLiteral("host"), nested ? QString::number(m_window->winId()) : QStringLiteral("0")},
               {QStringLiteral("place"), m_lastPlacement}}}});
}

void WebPageContent::programEnded() {
    if (m_failed)
        return;
    m_failed = true;
    if (m_process) {
        m_process->disconnect(this);
        // This runs inside a signal of the process itself, so the object may only be deleted
        // later, from the event loop.
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_loading = false;
    Q_EMIT loadingChanged();
    Q_EMIT runningChanged();
    Q_EMIT failedChanged();
}

QJsonObject WebPageContent::placement() const {
    // Rounds outwards to whole units so the area is fully covered: x 10.5 with width 100 spans
    // 10.5 to 110.5 and becomes x 10, width 101.
    const QRect area = mapRectToScene(QRectF(0, 0, width(), height())).toAlignedRect();
    return {{QStringLiteral("x"), area.x()},
            {QStringLiteral("y"), area.y()},
            {QStringLiteral("width"), area.width()},
            {QStringLiteral("height"), area.height()},
            {QStringLiteral("visible"), isVisible() && opacity() > 0}};
}

// Polled once per frame because a moving ancestor shifts the scene position without changing this
// item's own geometry.
void WebPageContent::syncPlacement() {
    if (!m_process)
        return;
    const QJsonObject now = placement();
    if (now == m_lastPlacement)
        return;
    m_lastPlacement = now;
    send({{QStringLiteral("place"), now}});
}

void WebPageContent::answerExit(bool exit) {
    send({{QStringLiteral("exit"), exit}});
}

void WebPageContent::send(const QJsonObject& message) {
    if (m_process)
        m_process->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void WebPageContent::readMessages() {
    // A partial line stays in the process buffer until its newline arrives. A line that is no JSON
    // object yields an empty one and matches no branch below.
    while (m_process && m_process->canReadLine()) {
        const QJsonObject message = QJsonDocument::fromJson(m_process->readLine()).object();
        if (message.contains(QLatin1String("navigation"))) {
            const QString url = message.value(QLatin1String("navigation")).toString();
            // The program blocks while it waits for this answer, so one is sent even when nobody
            // is asked. With asksExits set, the receiver of the signal has to call answerExit.
            if (m_asksExits)
                Q_EMIT navigationAsked(url);
            else
                answerExit(false);
        } else if (message.contains(QLatin1String("loading"))) {
            m_loading = message.value(QLatin1String("loading")).toBool();
            Q_EMIT loadingChanged();
        } else if (message.contains(QLatin1String("progress"))) {
            m_progress = message.value(QLatin1String("progress")).toInt();
            Q_EMIT loadingChanged();
        }
    }
}

} // namespace quolva
