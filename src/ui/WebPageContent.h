#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// The web content of the "/web-view" page. The web engine never runs in the app:
// while this item exists, the program quolva-webpage (beside the app) shows the
// page, as a child window over this item's area on X11 and as a window of its
// own elsewhere. Each navigation the page makes is offered through
// navigationAsked when asksExits is set; answerExit(true) stops it. When the
// program cannot start or ends while the item exists (a crash), `failed` turns
// true and the area is left to the page's own error text.
class WebPageContent : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url MEMBER m_url NOTIFY requestChanged)
    Q_PROPERTY(bool clearCacheAndStorage MEMBER m_clearCacheAndStorage NOTIFY requestChanged)
    Q_PROPERTY(bool asksExits MEMBER m_asksExits NOTIFY requestChanged)
    Q_PROPERTY(QString styleScript MEMBER m_styleScript NOTIFY requestChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int progress READ progress NOTIFY loadingChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
public:
    explicit WebPageContent(QQuickItem* parent = nullptr);
    ~WebPageContent() override;

    bool loading() const { return m_loading; }
    int progress() const { return m_progress; }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    bool failed() const { return m_failed; }

    Q_INVOKABLE void answerExit(bool exit);

    // Where the page's program is: beside the app, unless QUOLVA_WEBPAGE_PROGRAM names one.
    static QString programPath();

Q_SIGNALS:
    void requestChanged();
    void loadingChanged();
    void runningChanged();
    void failedChanged();
    void navigationAsked(const QString& url);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void startProgram();
    void programEnded();
    void readMessages();
    void send(const QJsonObject& message);
    QJsonObject placement() const;
    void syncPlacement();

    QString m_url;
    QString m_styleScript;
    bool m_clearCacheAndStorage = false;
    bool m_asksExits = false;
    bool m_loading = false;
    int m_progress = 0;
    bool m_complete = false;
    bool m_failed = false;
    QPointer<QProcess> m_process;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frameConnection;
    QJsonObject m_lastPlacement;
};

} // namespace quolva
