#include "ServersModel.h"

#include "AppSettingsModel.h"
#include "Navigator.h"
#include "NodeTexts.h"
#include "Preferences.h"
#include "SettingsProvider.h"
#include "StoredSettings.h"
#include "ToastService.h"

#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace quolva {

namespace {

// Through the app's settings model when there is one, so that its listeners see the change.
QCoro::Task<bool> storeLoadBalanceProfile(int index) {
    if (AppSettingsModel* settings = settingsModelIfCreated())
        return settings->setLoadBalanceProfile(index);
    return saveLoadBalanceProfile(index);
}

QString messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

std::optional<QString> textOf(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString protocolLabel(const QString& link) {
    const QString text = link.trimmed();
    const qsizetype separator = text.indexOf(QStringLiteral("://"));
    if (separator <= 0)
        return {};
    const QString scheme = text.left(separator).toLower();
    if (scheme == QLatin1String("socks") || scheme == QLatin1String("socks5"))
        return QStringLiteral("SOCKS");
    if (scheme == QLatin1String("hysteria") || scheme == QLatin1String("hysteria2") ||
        scheme == QLatin1String("hy2"))
        return QStringLiteral("HYSTERIA");
    if (scheme == QLatin1String("wireguard") || scheme == QLatin1String("wg"))
        return QStringLiteral("WIREGUARD");
    // vless, vmess, trojan, ss, ssr, tuic and anything else: the scheme in capitals.
    return scheme.toUpper();
}

ServersModel::ServersModel(QObject* parent)
    : QAbstractListModel(parent), m_updateServers(updateServersFromSubscription) {
    connect(&m_pass, &LatencyPass::changed, this, &ServersModel::passChanged);
    connect(&m_pass, &LatencyPass::runningChanged, this, &ServersModel::measuringChanged);
}

ServersModel::~ServersModel() {
    m_mounted = false;
    m_pass.setShown(false);
}

ServersModel::PingStatus ServersModel::pingStatusFor(bool loading, std::optional<int> latency) {
    if (loading)
        return PingStatus::loading;
    if (!latency)
        return PingStatus::unknown;
    if (*latency <= 0)
        return PingStatus::timeout;
    return *latency < 300 ? PingStatus::good : PingStatus::slow;
}

QString ServersModel::pingStatusName(PingStatus status) {
    return QString::fromLatin1(QMetaEnum::fromType<PingStatus>().valueToKey(int(status)));
}

QString ServersModel::latencyText(PingStatus status, std::optional<int> latency) {
    if ((status == PingStatus::good || status == PingStatus::slow) && latency)
        return QString::number(*latency) + QStringLiteral(" ms");
    if (status == PingStatus::timeout)
        return QStringLiteral("timeout");
    return {};
}

int ServersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ServersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const int position = m_rows.at(index.row());
    const ServerEntry& entry = m_entries.at(position);
    const auto latency = [&]() -> std::optional<int> {
        if (m_preview) {
            const auto it = m_previewResults.constFind(position);
            return it == m_previewResults.constEnd() ? std::nullopt : std::optional<int>(*it);
        }
        return m_pass.resultAt(position);
    };
    const auto status = [&] {
        const bool loading = m_preview ? m_previewLoading.contains(position) : m_pass.isLoading(position);
        return pingStatusFor(loading, latency());
    };
    switch (role) {
    case PositionRole:
        return position;
    case SelectedRole:
        return position == m_selectedIndex;
    case CountryRole:
        return entry.flag.value_or(QStringLiteral("VN"));
    case Qt::DisplayRole:
    case NameRole:
        return entry.name.value_or(QStringLiteral("Unknown"));
    case InfoRole:
        return m_balanceMode ? entry.info.value_or(QString()) : QString();
    case SubtitleRole:
        return m_balanceMode ? QString() : protocolLabel(entry.data.value_or(QString()));
    case LatencyRole: {
        const auto value = latency();
        return value ? QVariant(*value) : QVariant();
    }
    case StatusRole:
        return pingStatusName(status());
    case LatencyTextRole:
        return m_balanceMode ? QString() : latencyText(status(), latency());
    default:
        return {};
    }
}

QHash<int, QByteArray> ServersModel::roleNames() const {
    return {
        {PositionRole, "position"}, {SelectedRole, "selected"}, {CountryRole, "country"},
        {NameRole, "name"},         {InfoRole, "info"},         {SubtitleRole, "subtitle"},
        {LatencyRole, "latency"},   {StatusRole, "status"},     {LatencyTextRole, "latencyText"},
    };
}

void ServersModel::setInitialIndex(int index) {
    if (index == m_initialIndex)
        return;
    m_initialIndex = index;
    Q_EMIT initialIndexChanged();
}

void ServersModel::setBalanceMode(bool balance) {
    if (balance == m_balanceMode)
        return;
    m_balanceMode = balance;
    Q_EMIT balanceModeChanged();
}

void ServersModel::setScreen(QObject* screen) {
    if (screen == m_screen)
        return;
    m_screen = screen;
    Q_EMIT screenChanged();
}

void ServersModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    applyFilter();
}

void ServersModel::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

int ServersModel::positionAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1;
}

void ServersModel::loadList() {
    m_serverCount = int(loadServerList().size());
    m_entries = m_balanceMode ? balanceProfileEntries() : loadServerList();
}

void ServersModel::applyFilter() {
    const int before = count();
    beginResetModel();
    const QString query = m_searchText.trimmed().toLower();
    m_rows.clear();
    m_rowOfPosition.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!query.isEmpty() && !m_entries.at(i).name.value_or(QString()).toLower().contains(query))
            continue;
        m_rowOfPosition.insert(i, int(m_rows.size()));
        m_rows.append(i);
    }
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void ServersModel::start() {
    if (m_started)
        return;
    m_started = true;
    m_mounted = true;
    m_pass.setShown(true);
    Q_EMIT mountedChanged();
    m_selectedIndex = m_balanceMode ? readLoadBalanceProfile() : m_initialIndex;
    Q_EMIT selectedIndexChanged();
    loadList();
    Q_EMIT listChanged();
    applyFilter();
    if (!m_balanceMode && !m_entries.isEmpty())
        startPassAfterFirstFrame();
}

void ServersModel::startPassAfterFirstFrame() {
    QPointer<ServersModel> self(this);
    auto begin = [self] {
        if (self && self->m_mounted && !self->m_preview && self->m_pass.generation() == 0)
            self->runServerLatencyTests();
    };
    auto* item = qobject_cast<QQuickItem*>(m_screen.data());
    if (QQuickWindow* window = item ? item->window() : nullptr) {
        // frameSwapped may come from the render thread: queued onto this one.
        connect(window, &QQuickWindow::frameSwapped, this, begin,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    // A window that draws nothing (hidden, or none yet) must not hold the pass back.
    QTimer::singleShot(250, this, begin);
}

void ServersModel::dispose() {
    if (!m_mounted)
        return;
    m_mounted = false;
    m_pass.setShown(false);
    Q_EMIT mountedChanged();
}

void ServersModel::select(int index) {
    selectServerAt(index);
}

void ServersModel::refresh() {
    refreshServers();
}

void ServersModel::measure() {
    runServerLatencyTests();
}

QCoro::Task<> ServersModel::runServerLatencyTests() {
    if (m_balanceMode || m_preview)
        co_return;
    QCoro::Task<> running = m_pass.run(m_entries);
    co_await running;
}

void ServersModel::passChanged(const QList<int>& indexes) {
    if (m_rows.isEmpty())
        return;
    static const QList<int> roles{LatencyRole, StatusRole, LatencyTextRole};
    if (indexes.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
        return;
    }
    for (int position : indexes) {
        const auto row = m_rowOfPosition.constFind(position);
        if (row != m_rowOfPosition.constEnd())
            Q_EMIT dataChanged(index(*row), index(*row), roles);
    }
}

QCoro::Task<> ServersModel::selectServerAt(int index) {
    // One choice per opening: a second tap while the first is being stored would
    // otherwise close a second page.
    if (m_closing || index < 0 || index >= m_entries.size())
        co_return;
    m_closing = true;
    QPointer<ServersModel> self(this);
    const int previous = m_selectedIndex;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
    for (int position : {previous, index}) {
        const auto row = m_rowOfPosition.constFind(position);
        if (row != m_rowOfPosition.constEnd())
            Q_EMIT dataChanged(this->index(*row), this->index(*row), {SelectedRole});
    }
    const bool balance = m_balanceMode;
    if (!m_preview) {
        QCoro::Task<bool> storing = balance ? storeLoadBalanceProfile(index) : saveSelectedServerIndex(index);
        co_await storing;
    }
    if (!self)
        co_return;
    callOnSelected();
    if (self && m_mounted)
        closeWith(index);
}

void ServersModel::callOnSelected() {
    if (m_onSelected)
        m_onSelected();
}

void ServersModel::closeWith(int index) {
    Q_EMIT closing(index);
    Navigator* navigator = Navigator::instance();
    if (m_screen && navigator->routeTokenOf(m_screen) >= 0)
        navigator->pop(index);
}

QCoro::Task<> ServersModel::refreshServers() {
    if (m_busy)
        co_return;
    QPointer<ServersModel> self(this);
    setBusy(true);
    co_await updateServersWithToast();
    if (!self)
        co_return;
    if (!m_balanceMode)
        runServerLatencyTests();
    if (m_mounted)
        setBusy(false);
}

QCoro::Task<> ServersModel::updateServersWithToast() {
    if (!m_mounted)
        co_return;
    QPointer<ServersModel> self(this);
    SubscriptionFetchResult result;
    std::exception_ptr failure;
    try {
        QCoro::Task<SubscriptionFetchResult> updating =
            m_updateServers(screenContextOf(this, [this] { return mounted(); }));
        result = co_await updating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_mounted)
        co_return;
    if (failure) {
        showToast(ToastType::err,
                  nodeTexts::message("serverDownloadError", QStringLiteral("Download error: ")) +
                      messageOf(failure));
        co_return;
    }
    // The result line ("Result: " and the message) is written nowhere.
    if (!result.content) {
        showToast(ToastType::err, result.message);
        co_return;
    }
    showToast(ToastType::info, result.message);
    rebuildServerList();
    callOnSelected();
}

void ServersModel::rebuildServerList() {
    m_pass.invalidate();
    m_preview = false;
    loadList();
    m_pass.clearShown();
    if (m_selectedIndex >= m_entries.size())
        m_selectedIndex = 0;
    Q_EMIT selectedIndexChanged();
    Q_EMIT listChanged();
    applyFilter();
}

void ServersModel::showPreview(const QVariantList& entries, const QVariantMap& results,
                               const QVariantList& loading, int serverCount) {
    m_pass.invalidate();
    m_preview = true;
    if (!entries.isEmpty()) {
        m_entries.clear();
        for (const QVariant& item : entries) {
            const QVariantMap map = item.toMap();
            m_entries.append({textOf(map, "flag"), textOf(map, "name"), textOf(map, "data"),
                              textOf(map, "info"), std::nullopt});
        }
    }
    if (serverCount >= 0)
        m_serverCount = serverCount;
    m_previewResults.clear();
    for (auto it = results.constBegin(); it != results.constEnd(); ++it)
        m_previewResults.insert(it.key().toInt(), it.value().toInt());
    m_previewLoading.clear();
    for (const QVariant& position : loading)
        m_previewLoading.insert(position.toInt());
    Q_EMIT listChanged();
    applyFilter();
}

} // namespace quolva
