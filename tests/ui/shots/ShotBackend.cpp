/*
 * Points the deployment's four service addresses at a local listener on construction and puts the
 * old ones back on destruction. The mode is read as each connection is taken, so a change affects
 * later connections and leaves those already held as they are.
 */
#include "ShotBackend.h"

#include "DeploymentSettings.h"

#include <QTcpSocket>

namespace quolva::shots {

ShotBackend::ShotBackend(QObject* parent) : QObject(parent) {
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qWarning("ShotBackend: cannot listen on 127.0.0.1");
    connect(&m_server, &QTcpServer::newConnection, this, &ShotBackend::takeConnections);
    DeploymentSettings& settings = deployment();
    m_apiBaseUrl = std::exchange(settings.apiBaseUrl, url() + QLatin1Char('/'));
    m_siteUrl = std::exchange(settings.siteUrl, url() + QLatin1Char('/'));
    m_ipInfoUrl = std::exchange(settings.ipInfoUrl, url() + QStringLiteral("/json"));
    m_probeUrl = std::exchange(settings.probeUrl, url() + QStringLiteral("/generate_204"));
}

ShotBackend::~ShotBackend() {
    DeploymentSettings& settings = deployment();
    settings.apiBaseUrl = m_apiBaseUrl;
    settings.siteUrl = m_siteUrl;
    settings.ipInfoUrl = m_ipInfoUrl;
    settings.probeUrl = m_probeUrl;
}

void ShotBackend::setMode(const QString& mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

QString ShotBackend::url() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
}

void ShotBackend::takeConnections() {
    // One signal may stand for several waiting connections, so take them until none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_mode == QLatin1String("hangUp")) {
            socket->abort();
            socket->deleteLater();
        } else {
            // Read and drop whatever comes, answer nothing; the socket goes with the server.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        }
    }
}

} // namespace quolva::shots
