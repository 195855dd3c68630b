#pragma once

// A backend for the screenshots that never gives an answer: a TCP listener on
// 127.0.0.1 that the deployment's service addresses (API, site, IP information,
// latency probe) point to while it lives. In "stall" mode it takes every
// connection and stays silent, so a request stays under way (loading states); in
// "hangUp" mode it closes each connection at once, so a request fails.

#include <QObject>
#include <QString>
#include <QTcpServer>

namespace quolva::shots {

class ShotBackend : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString url READ url CONSTANT) // "https://127.0.0.1:<port>"

public:
    explicit ShotBackend(QObject* parent = nullptr);
    ~ShotBackend() override;

    QString mode() const { return m_mode; }
    void setMode(const QString& mode);
    QString url() const;

Q_SIGNALS:
    void modeChanged();

private:
    void takeConnections();

    QTcpServer m_server;
    QString m_mode = QStringLiteral("stall");
    QString m_apiBaseUrl, m_siteUrl, m_ipInfoUrl, m_probeUrl;
};

} // namespace quolva::shots
