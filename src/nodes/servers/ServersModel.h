#pragma once

// The servers screen's state and steps: the shown list (the stored servers, or the
// three load-balancing profiles), the search, the selection that is stored and
// closes the screen with its index, the refresh from the subscription, and the
// latency pass whose results the rows show as they arrive.
//
// The rows are the entries that the search keeps, in list order; each knows its
// position in the full list, which is the index that is stored and returned.

#include "LatencyPass.h"
#include "ServerList.h"
#include "SubscriptionFetch.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace quolva {

// The scheme of a link as the row's badge shows it: "VLESS", "SOCKS" for socks
// and socks5, "HYSTERIA" for hysteria, hysteria2 and hy2, "WIREGUARD" for wg,
// any other scheme in capitals; "" when the trimmed link has no "://" or starts with it.
QString protocolLabel(const QString& link);

class ServersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // Set before start(): the index to show as selected in node mode, and the mode.
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY initialIndexChanged)
    Q_PROPERTY(bool balanceMode READ balanceMode WRITE setBalanceMode NOTIFY balanceModeChanged)
    // The screen's item: its route closes with the chosen index.
    Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The number of stored servers (the title and badge of load-balancing mode).
    Q_PROPERTY(int serverCount READ serverCount NOTIFY listChanged)
    // Entries in the full list, and rows the search keeps.
    Q_PROPERTY(int entryCount READ entryCount NOTIFY listChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool measuring READ measuring NOTIFY measuringChanged)
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)

public:
    enum class PingStatus { unknown, loading, good, slow, timeout };
    Q_ENUM(PingStatus)

    enum Role {
        PositionRole = Qt::UserRole + 1,
        SelectedRole,
        CountryRole,
        NameRole,
        InfoRole,
        SubtitleRole,
        LatencyRole,
        StatusRole,
        LatencyTextRole,
    };

    using UpdateServers = std::function<QCoro::Task<SubscriptionFetchResult>(ScreenContextPtr view)>;

    explicit ServersModel(QObject* parent = nullptr);
    ~ServersModel() override;

    // The status a row shows: loading while measured, unknown without a result,
    // good for 1 to 299 ms, slow from 300 ms, timeout for 0 and below.
    static PingStatus pingStatusFor(bool loading, std::optional<int> latency);
    // The value name: "unknown", "loading", "good", "slow" or "timeout".
    static QString pingStatusName(PingStatus status);
    // "<n> ms" for good and slow, "timeout" for timeout, "" otherwise.
    static QString latencyText(PingStatus status, std::optional<int> latency);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    bool balanceMode() const { return m_balanceMode; }
    void setBalanceMode(bool balance);
    QObject* screen() const { return m_screen; }
    void setScreen(QObject* screen);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int selectedIndex() const { return m_selectedIndex; }
    bool busy() const { return m_busy; }
    int serverCount() const { return m_serverCount; }
    int entryCount() const { return int(m_entries.size()); }
    int count() const { return int(m_rows.size()); }
    bool measuring() const { return m_pass.isRunning(); }
    bool mounted() const { return m_mounted; }

    // Opens the screen: the selection and the list, then, after the first frame, a
    // latency pass in node mode when the list is not empty.
    Q_INVOKABLE void start();
    // Closes it: the running pass stops and its late results are dropped.
    Q_INVOKABLE void dispose();
    // A tap on the row at a position of the full list.
    Q_INVOKABLE void select(int index);
    // The refresh button; ignored while busy.
    Q_INVOKABLE void refresh();
    // A new latency pass (node mode only).
    Q_INVOKABLE void measure();
    // The position of the row in the full list (-1 outside).
    Q_INVOKABLE int positionAt(int row) const;

    // Shows fixed entries and results without storing or measuring (previews and
    // screenshots). Entries are maps with flag, name, data and info; results map a
    // position (as text) to a latency; loading lists positions being measured. An
    // empty entry list keeps the list that start() loaded.
    Q_INVOKABLE void showPreview(const QVariantList& entries, const QVariantMap& results,
                                 const QVariantList& loading, int serverCount = -1);

    // The steps, for C++ callers that wait for them.
    QCoro::Task<> selectServerAt(int index);
    QCoro::Task<> refreshServers();
    QCoro::Task<> runServerLatencyTests();

    // Called without arguments after a choice and after a successful refresh. The
    // opener takes the choice from the screen's close value.
    void setOnSelected(std::function<void()> onSelected) { m_onSelected = std::move(onSelected); }
    // The subscription refresh; updateServersFromSubscription until set.
    void setUpdateServers(UpdateServers update) { m_updateServers = std::move(update); }
    LatencyPass& latencyPass() { return m_pass; }
    const QList<ServerEntry>& entries() const { return m_entries; }

Q_SIGNALS:
    void initialIndexChanged();
    void balanceModeChanged();
    void screenChanged();
    void searchTextChanged();
    void selectedIndexChanged();
    void busyChanged();
    void listChanged();
    void countChanged();
    void measuringChanged();
    void mountedChanged();
    // The screen is to close with this index (emitted before its route is closed).
    void closing(int index);

private:
    QCoro::Task<> updateServersWithToast();
    void rebuildServerList();
    void loadList();
    void applyFilter();
    void passChanged(const QList<int>& indexes);
    void callOnSelected();
    void closeWith(int index);
    void setBusy(bool busy);
    void startPassAfterFirstFrame();

    int m_initialIndex = 0;
    bool m_balanceMode = false;
    std::function<void()> m_onSelected;
    UpdateServers m_updateServers;
    QPointer<QObject> m_screen;

    QList<ServerEntry> m_entries;
    QList<int> m_rows; // positions in m_entries, in order
    QHash<int, int> m_rowOfPosition;
    int m_selectedIndex = 0;
    int m_serverCount = 0;
    bool m_busy = false;
    bool m_mounted = false;
    bool m_started = false;
    bool m_closing = false;
    bool m_preview = false;
    QString m_searchText;
    LatencyPass m_pass;
    // Preview results, shown in place of the pass's.
    QHash<int, int> m_previewResults;
    QSet<int> m_previewLoading;
};

} // namespace quolva
