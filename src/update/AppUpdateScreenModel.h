#pragma once

// The state of the update screen, living as long as the screen: the install kind, the
// download with its progress and speed, the install, and the texts the view shows.

#include "ApiClient.h"
#include "AppUpdateInfo.h"
#include "BeforeInstallStep.h"
#include "PackageDownload.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quolva {

class AppUpdateScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap info READ infoMap WRITE setInfoMap NOTIFY changed)
    Q_PROPERTY(
        quolva::BeforeInstallStep* beforeInstall READ beforeInstall WRITE setBeforeInstall NOTIFY changed)
    Q_PROPERTY(UpdateMode installKind READ installKind NOTIFY changed)
    // The kind is installer (QML cannot name the enumeration's lower-case values).
    Q_PROPERTY(bool installer READ isInstaller NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    Q_PROPERTY(bool hasDownloadedFile READ hasDownloadedFile NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString descriptionText READ descriptionText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // -1 for the moving bar (downloading without a known length), else 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString downloadedText READ downloadedText NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(QString etaText READ etaText NOTIFY changed)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    Q_PROPERTY(bool mainButtonEnabled READ mainButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool showRetry READ showRetry NOTIFY changed)
    Q_PROPERTY(bool showInstall READ showInstall NOTIFY changed)

public:
    enum class UpdateMode { apk, installer, manual, store };
    Q_ENUM(UpdateMode)

    explicit AppUpdateScreenModel(QObject* parent = nullptr);
    ~AppUpdateScreenModel() override;

    QVariantMap infoMap() const { return m_info.toVariantMap(); }
    void setInfoMap(const QVariantMap& map);
    const AppUpdateInfo& info() const { return m_info; }
    BeforeInstallStep* beforeInstall() const { return m_beforeInstall; }
    void setBeforeInstall(BeforeInstallStep* step);

    UpdateMode installKind() const { return m_kind; }
    bool isInstaller() const { return m_kind == UpdateMode::installer; }
    bool downloading() const { return m_downloading; }
    bool installing() const { return m_installing; }
    qint64 receivedBytes() const { return m_received; }
    std::optional<qint64> totalBytes() const { return m_total; }
    double speed() const { return m_speed; }
    std::optional<QString> downloadedFile() const { return m_downloadedFile; }
    bool hasDownloadedFile() const { return m_downloadedFile.has_value(); }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    bool shown() const { return m_shown; }

    bool canClose() const { return !m_downloading && !m_installing; }
    QString versionText() const;
    QString descriptionText() const;
    QString statusText() const;
    double progress() const;
    QString downloadedText() const;
    QString speedText() const;
    QString etaText() const;
    QString mainButtonText() const;
    bool mainButtonEnabled() const;
    bool showRetry() const;
    bool showInstall() const;

    // The buttons.
    Q_INVOKABLE void pressMainButton();
    Q_INVOKABLE void pressRetry();
    Q_INVOKABLE void pressInstall();
    Q_INVOKABLE void cancelDownload();
    // Close and the cross: only while neither downloading nor installing.
    Q_INVOKABLE void close();

    // The actions, awaitable by tests.
    QCoro::Task<> downloadAppUpdate();
    QCoro::Task<> runUpdateInstall();
    QCoro::Task<> openUpdatePage();
    void discardDownload();

    // A state to show without a transfer (the screenshots): kind 1 installer, 2 manual;
    // the map may set downloading, installing, receivedBytes, totalBytes, speed,
    // errorText and downloaded.
    Q_INVOKABLE void showState(int kind, const QVariantMap& state);

Q_SIGNALS:
    void changed();
    // The screen asks to be closed (by the view, which pops it).
    void closeRequested();

private:
    void rebuild();
    void startSpeedSampler();
    void cancelUpdateSpeedTimer();
    void sampleSpeed();
    void releaseTransfer();
    // The end of the download `serial` into `path` (empty: no file was made).
    void endDownload(int serial, const QString& path, const std::optional<ApiError>& failure);

    AppUpdateInfo m_info;
    QPointer<BeforeInstallStep> m_beforeInstall;
    UpdateMode m_kind = UpdateMode::manual;
    bool m_shown = true;
    bool m_downloading = false;
    bool m_installing = false;
    bool m_cancelled = false;
    int m_downloadSerial = 0; // the download whose end may change the state
    qint64 m_received = 0;
    std::optional<qint64> m_total;
    double m_speed = 0;
    std::optional<QString> m_errorText;
    std::optional<QString> m_downloadedFile;
    QPointer<PackageDownload> m_transfer;
    QTimer m_speedTimer;
    QElapsedTimer m_lastSampleAt;
    qint64 m_lastSampleBytes = 0;
};

} // namespace quolva
