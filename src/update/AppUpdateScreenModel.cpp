/*
 * Holds the update screen's state and turns button presses into a checked download and an install.
 * The property readers derive texts and button states from the fields, and rebuild() tells QML to
 * read them again. A download runs from downloadAppUpdate() through PackageDownload to
 * endDownload(), where a serial number decides whether its result may still touch the state.
 * runUpdateInstall() needs the file that such a download left in m_downloadedFile. Coroutines that
 * wait hold a QPointer to the model, as the screen may be destroyed meanwhile.
 */
#include "AppUpdateScreenModel.h"

#include "AppStrings.h"
#include "AppUpdateScreenServices.h"
#include "PackageFile.h"
#include "UpdateTexts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace quolva {

AppUpdateScreenModel::AppUpdateScreenModel(QObject* parent) : QObject(parent) {
    const AppUpdateScreenServices& services = appUpdateScreenServices();
    const QString executable = services.executablePath ? services.executablePath() : QString();
    // The prefix ends in a slash, so /opt/quolva/bin/app counts as packaged while
    // /opt/quolva-test/app does not. An empty path gives the manual kind.
    m_kind = executable.startsWith(QLatin1String(kPackagedInstallPrefix)) ? UpdateMode::installer
                                                                          : UpdateMode::manual;
    m_speedTimer.setInterval(services.speedSampleInterval);
    connect(&m_speedTimer, &QTimer::timeout, this, &AppUpdateScreenModel::sampleSpeed);
    // QElapsedTimer::restart() is undefined on a clock that was never started, and
    // startSpeedSampler() calls just that.
    m_lastSampleAt.start();
}

AppUpdateScreenModel::~AppUpdateScreenModel() {
    // From here on rebuild() emits nothing, so work set off by the release cannot notify the view
    // of a model being destroyed.
    m_shown = false;
    m_speedTimer.stop();
    releaseTransfer();
}

void AppUpdateScreenModel::setInfoMap(const QVariantMap& map) {
    m_info = AppUpdateInfo::fromVariantMap(map);
    rebuild();
}

void AppUpdateScreenModel::setBeforeInstall(BeforeInstallStep* step) {
    if (step == m_beforeInstall)
        return;
    m_beforeInstall = step;
    // The screen keeps the step for its own life.
    if (step)
        step->setParent(this);
    rebuild();
}

// Every property names changed as its notifier, so one call refreshes the whole view.
void AppUpdateScreenModel::rebuild() {
    if (m_shown)
        Q_EMIT changed();
}

// ---- texts -------------------------------------------------------------------

QString AppUpdateScreenModel::versionText() const {
    const AppStrings strings;
    const QString name = m_info.versionName.value_or(QString());
    // Without a name the code alone follows the label; name 2.1 with code 210 gives "2.1 (210)".
    if (name.isEmpty())
        return strings.appUpdateNewVersion() + QString::number(m_info.versionCode);
    return strings.appUpdateNewVersion() + name + QStringLiteral(" (") + QString::number(m_info.versionCode) +
           u')';
}

QString AppUpdateScreenModel::descriptionText() const {
    const AppStrings strings;
    return m_kind == UpdateMode::installer ? strings.appUpdateDownloadInstallDesktop()
                                           : strings.appUpdateManualHint();
}

QString AppUpdateScreenModel::statusText() const {
    const AppStrings strings;
    // Tested first because the downloaded file is still set during an install.
    if (m_installing)
        return strings.appUpdateInstalling();
    if (m_downloading)
        return strings.appUpdateDownloading();
    return m_downloadedFile ? strings.appUpdateDownloaded() : strings.appUpdateNotDownloaded();
}

double AppUpdateScreenModel::progress() const {
    // 30 of 120 bytes give 0.25. The clamp holds the bar at 1 when more bytes arrive than were
    // announced.
    if (m_total && *m_total >= 1)
        return std::clamp(double(m_received) / double(*m_total), 0.0, 1.0);
    return m_downloading ? -1.0 : 0.0;
}

QString AppUpdateScreenModel::downloadedText() const {
    QString text = AppStrings().appUpdateDownloadedBytes() + formatByteSize(m_received);
    if (m_total)
        text += QStringLiteral(" / ") + formatByteSize(*m_total);
    return text;
}

QString AppUpdateScreenModel::speedText() const {
    return m_downloading ? formatSpeed(m_speed) : QString();
}

QString AppUpdateScreenModel::etaText() const {
    // No estimate appears until a sample has measured arriving bytes; the negated comparison also
    // refuses a NaN speed.
    if (!m_downloading || !m_total || *m_total <= 0 || !(m_speed > 0))
        return QString();
    // With 6,000,000 bytes left at 2,000,000 bytes a second, formatEta() gets 3.0.
    return AppStrings().appUpdateEta() + formatEta(double(*m_total - m_received) / m_speed);
}

QString AppUpdateScreenModel::mainButtonText() const {
    const AppStrings strings;
    if (m_kind != UpdateMode::installer)
        return strings.appUpdateOpenDownloadPage();
    if (m_downloading)
        return strings.appUpdateDownloadingBtn();
    return m_downloadedFile ? strings.appUpdateRedownload() : strings.appUpdateDownloadBtn();
}

bool AppUpdateScreenModel::mainButtonEnabled() const {
    // The manual page can be opened at any time, while the installer button waits for running work
    // to end.
    return m_kind != UpdateMode::installer || canClose();
}

bool AppUpdateScreenModel::showRetry() const {
    return m_kind == UpdateMode::installer && m_errorText && canClose();
}

// An error hides the install even when a file is kept, as after a failed install; the retry then
// fetches the package afresh.
bool AppUpdateScreenModel::showInstall() const {
    return m_kind == UpdateMode::installer && m_downloadedFile && !m_errorText && canClose();
}

// ---- buttons -------------------------------------------------------------------

void AppUpdateScreenModel::pressMainButton() {
    if (m_kind != UpdateMode::installer) {
        openUpdatePage();
        return;
    }
    if (!canClose())
        return;
    // With a good file the button means downloading again, so the old result is cleared first.
    // After an error the leftovers are left to downloadAppUpdate().
    if (m_downloadedFile && !m_errorText)
        discardDownload();
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    downloadAppUpdate();
}

void AppUpdateScreenModel::pressRetry() {
    // QML can call this whatever the view shows, so the condition is tested here as well.
    if (!showRetry())
        return;
    discardDownload();
    downloadAppUpdate();
}

void AppUpdateScreenModel::pressInstall() {
    if (showInstall())
        runUpdateInstall();
}

void AppUpdateScreenModel::close() {
    if (!canClose() || !m_shown)
        return;
    Q_EMIT closeRequested();
}

// ---- download -------------------------------------------------------------------

QCoro::Task<> AppUpdateScreenModel::downloadAppUpdate() {
    // m_downloading is set before the first wait, so a second press during a transfer ends here.
    if (!m_shown || m_kind != UpdateMode::installer || m_downloading || m_installing)
        co_return;
    const AppStrings strings;
    // A checksum made of blanks alone counts as missing.
    const QString expected = m_info.sha256.value_or(QString()).trimmed();
    if (expected.isEmpty()) {
        // Nothing is downloaded without a checksum.
        m_errorText = strings.appUpdateChecksumMissing();
        rebuild();
        co_return;
    }
    m_errorText.reset();
    m_downloading = true;
    m_installing = false;
    m_cancelled = false;
    m_received = 0;
    m_total.reset();
    m_speed = 0;
    rebuild();
    startSpeedSampler();

    const QPointer<AppUpdateScreenModel> self(this);
    // Each start takes a new serial, so an earlier transfer that ends late is recognised in
    // endDownload() and leaves this one's state alone.
    const int serial = ++m_downloadSerial;
    const AppUpdateScreenServices& services = appUpdateScreenServices();
    const QUrl url(m_info.link.value_or(QString()));
    // A file left by an earlier download is replaced by this one.
    if (m_downloadedFile)
        removeDownloadedFile(*m_downloadedFile);
    // Cleared before the folder is made, so that a failure there does not leave the name of a
    // removed file behind.
    m_downloadedFile.reset();
    const std::optional<QString> folder = makePrivateFolder(services.temporaryFolder());
    if (!folder) {
        // The empty path tells endDownload() that there is no file to remove.
        endDownload(serial, QString(), updateFailure(QStringLiteral("The temporary folder cannot be used")));
        co_return;
    }
    // Code 210 started at second 1700000000 with the extension .deb gives
    // update_210_1700000000.deb.
    const QString path = *folder + u'/' +
                         QStringLiteral("update_%1_%2%3")
                             .arg(m_info.versionCode)
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .arg(installerExtension(m_info.link.value_or(QString())));
    // Set before the transfer runs, so hasDownloadedFile is already true while bytes arrive;
    // showInstall() stays false through canClose().
    m_downloadedFile = path;

    auto* transfer = new PackageDownload(services.timings, this);
    // Kept in a member so that cancel, discard and the destructor can reach the running transfer.
    m_transfer = transfer;
    // The callbacks hold a bare this, which works because the transfer is a child of the model and
    // dies with it.
    transfer->onHead = [this](std::optional<qint64> total) {
        m_total = total;
        rebuild();
    };
    transfer->onChunk = [this](qint64 received) {
        m_received = received;
        rebuild();
    };
    std::optional<ApiError> failure = co_await transfer->run(url, path);
    // Once the model is destroyed only the locals of this coroutine may be used.
    if (!self) {
        // The screen has gone: a partial file is not kept.
        if (failure)
            removeDownloadedFile(path);
        co_return;
    }
    // deleteLater() lets the current call stack unwind before the transfer goes.
    transfer->deleteLater();
    if (!failure) {
        const AppStrings strings;
        const qint64 size = QFileInfo(path).size();
        // A size of 102400 bytes is refused, 102401 goes on to the checksum. Both checks read the
        // file on disk, which run() has flushed and closed.
        if (size <= 100 * 1024)
            failure = updateFailure(strings.appUpdateFileTooSmall() + formatByteSize(size) +
                                    strings.appUpdateFileTooSmallSuffix());
        else if (!verifyUpdateChecksum(path, expected))
            failure = updateFailure(strings.appUpdateChecksumMismatch());
    }
    endDownload(serial, path, failure);
}

void AppUpdateScreenModel::endDownload(int serial, const QString& path,
                                       const std::optional<ApiError>& failure) {
    // A partial or rejected file is never kept, also when the screen has gone or a newer
    // download has taken over.
    if (failure && !path.isEmpty())
        removeDownloadedFile(path);
    // A discard or a newer start has raised the serial, so the state now belongs to another run.
    if (serial != m_downloadSerial)
        return;
    cancelUpdateSpeedTimer();
    releaseTransfer();
    m_transfer = nullptr;
    if (failure)
        m_downloadedFile.reset();
    // m_shown is false only once the destructor has begun; the file is dealt with by then and no
    // text is needed.
    if (!m_shown)
        return;
    m_downloading = false;
    // A cancel keeps its own line rather than the interrupted transfer's.
    if (failure && !m_cancelled)
        m_errorText = AppStrings().appUpdateDownloadFailed() + updateErrorMessage(*failure);
    else if (!failure)
        m_errorText.reset();
    m_cancelled = false;
    rebuild();
}

// The serial is not raised, so unless a newer download has started, endDownload() still runs in
// full for this one and clears m_downloadedFile.
void AppUpdateScreenModel::cancelDownload() {
    if (!m_downloading)
        return;
    // Set before the release so that endDownload(), whenever it runs, finds the flag and leaves
    // the cancel text in place.
    m_cancelled = true;
    cancelUpdateSpeedTimer();
    releaseTransfer();
    m_downloading = false;
    m_errorText = AppStrings().appUpdateDownloadCancelled();
    rebuild();
}

void AppUpdateScreenModel::releaseTransfer() {
    // The transfer object goes when its run has returned.
    if (m_transfer)
        m_transfer->release();
}

void AppUpdateScreenModel::discardDownload() {
    cancelUpdateSpeedTimer();
    releaseTransfer();
    // A transfer still winding down now carries an old serial: its failure removes its own file
    // and changes nothing else.
    ++m_downloadSerial;
    m_cancelled = false;
    if (m_downloadedFile)
        removeDownloadedFile(*m_downloadedFile);
    m_downloadedFile.reset();
    m_downloading = false;
    m_installing = false;
    m_received = 0;
    m_total.reset();
    m_speed = 0;
    m_errorText.reset();
    rebuild();
}

// ---- speed -------------------------------------------------------------------

void AppUpdateScreenModel::startSpeedSampler() {
    cancelUpdateSpeedTimer();
    // Bytes and clock are taken together, so the first sample measures from this moment.
    m_lastSampleBytes = m_received;
    m_lastSampleAt.restart();
    m_speedTimer.start();
}

void AppUpdateScreenModel::cancelUpdateSpeedTimer() {
    m_speedTimer.stop();
    m_speed = 0;
}

void AppUpdateScreenModel::sampleSpeed() {
    // restart() returns the elapsed time and begins the next interval in one call. The floor of 1
    // ms keeps the division below from a zero.
    const qint64 elapsed = std::max<qint64>(m_lastSampleAt.restart(), 1);
    // 150,000 new bytes in 600 ms give 250,000 bytes a second. Only the last interval counts, so a
    // stalled transfer shows 0 at the next sample.
    m_speed = double(m_received - m_lastSampleBytes) * 1000.0 / double(elapsed);
    m_lastSampleBytes = m_received;
    rebuild();
}

// ---- install and the manual page -------------------------------------------------

QCoro::Task<> AppUpdateScreenModel::runUpdateInstall() {
    if (!m_downloadedFile || m_kind != UpdateMode::installer || m_installing || m_downloading)
        co_return;
    const QPointer<AppUpdateScreenModel> self(this);
    // Set before the step runs: canClose() is false from here, which blocks the buttons that would
    // replace the file during the waits.
    m_installing = true;
    m_errorText.reset();
    rebuild();
    if (m_beforeInstall) {
        const QPointer<BeforeInstallStep> step = m_beforeInstall;
        co_await step->run();
        if (!self)
            co_return;
    }
    // The coroutine's own copy of the name lasts through the wait, even when the model goes.
    const QString file = *m_downloadedFile;
    const std::optional<ApiError> failure = co_await appUpdateScreenServices().installPackage(file);
    if (!self || !m_shown)
        co_return;
    // The file is kept after a failure, but the error text makes showRetry() true and
    // showInstall() false.
    m_installing = false;
    if (failure)
        m_errorText = AppStrings().appUpdateFailedWith() + updateErrorMessage(*failure);
    rebuild();
}

QCoro::Task<> AppUpdateScreenModel::openUpdatePage() {
    const QString page = m_info.page.value_or(QString());
    // Without a download page the package link itself is opened.
    const QString address = page.isEmpty() ? m_info.link.value_or(QString()) : page;
    // Strict parsing makes a malformed address invalid instead of correcting it. An address such
    // as download/linux parses but has no scheme, so it is refused before openUrl is called.
    const QUrl url(address, QUrl::StrictMode);
    const bool opened = url.isValid() && !url.scheme().isEmpty() && appUpdateScreenServices().openUrl(url);
    if (!m_shown)
        co_return;
    if (opened) {
        Q_EMIT closeRequested();
        co_return;
    }
    // The error carries the address, which the user can then open by hand.
    m_errorText = AppStrings().appUpdateFailedWith() + address;
    rebuild();
}

// ---- screenshots -------------------------------------------------------------------

void AppUpdateScreenModel::showState(int kind, const QVariantMap& state) {
    // A kind other than 1 shows the manual page, and a key left out of the map reads as false, 0
    // or empty.
    m_kind = kind == 1 ? UpdateMode::installer : UpdateMode::manual;
    m_downloading = state.value(QStringLiteral("downloading")).toBool();
    m_installing = state.value(QStringLiteral("installing")).toBool();
    m_received = state.value(QStringLiteral("receivedBytes")).toLongLong();
    const qint64 total = state.value(QStringLiteral("totalBytes")).toLongLong();
    // Zero stands for an unknown length, so a state with downloading set and no totalBytes shows
    // the moving bar.
    m_total = total > 0 ? std::optional<qint64>(total) : std::nullopt;
    m_speed = state.value(QStringLiteral("speed")).toDouble();
    const QString error = state.value(QStringLiteral("errorText")).toString();
    m_errorText = error.isEmpty() ? std::nullopt : std::optional<QString>(error);
    m_downloadedFile = state.value(QStringLiteral("downloaded")).toBool()
                           ? std::optional<QString>(QStringLiteral("/tmp/update.deb"))
                           : std::nullopt;
    rebuild();
}

} // namespace quolva
