#pragma once

// The dashboard's outside calls for the screenshots: the fakes of the dashboard
// tests (configuration build, subscription refresh, update check, core and the
// engine's surroundings), installed while this object lives, so the real
// dashboard connects, counts traffic and disconnects without a core or a network.
// The IP check and the cooldown wait long, so a shot finds the state it asked for.

#include <QObject>
#include <QString>
#include <memory>

namespace dashtest {
struct Fakes;
}

namespace quolva::shots {

class DashboardShotServices : public QObject {
    Q_OBJECT
    // How long the configuration build takes: the connect press stays under way.
    Q_PROPERTY(int buildDelayMs READ buildDelayMs WRITE setBuildDelayMs NOTIFY changed)
    // The core's traffic counters as it reports them, "<download>,<upload>" in bytes.
    Q_PROPERTY(QString traffic READ traffic WRITE setTraffic NOTIFY changed)

public:
    explicit DashboardShotServices(QObject* parent = nullptr);
    ~DashboardShotServices() override;

    int buildDelayMs() const;
    void setBuildDelayMs(int ms);
    QString traffic() const;
    void setTraffic(const QString& traffic);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<dashtest::Fakes> m_fakes;
};

} // namespace quolva::shots
