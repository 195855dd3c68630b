/*
 * Reads the system's release file and machine id and turns them into two request header values, a
 * hash and a readable label. Each value sits behind a SharedHeader, which computes it on a thread
 * pool thread and lets callers await the same future. setDeviceIdentitySources swaps the sources
 * and empties both caches, so the next header call computes afresh. The sources and cache fields
 * are plain shared state: call the header functions and the setter from one thread.
 */
#include "DeviceIdentity.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QFuture>
#include <QtConcurrent>
#include <atomic>

namespace quolva {

namespace {

// An empty file gives an empty text; none means that opening or reading failed.
std::optional<QString> readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Release files and machine ids are a few hundred bytes; anything far larger is not one.
    const QByteArray bytes = file.read(64 * 1024);
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// Walks the value once, tracking the open quote and a pending backslash. Quotes may open and close
// anywhere and the pieces join up, so "a b"'c' gives a bc.
QString unquoteOsReleaseValue(QStringView raw) {
    QString out;
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (escaped) {
            out += c;
            escaped = false;
        } else if (c == u'\\' && quote != u'\'') {
            // Inside single quotes a backslash is an ordinary character, so '\' yields one
            // backslash, while "a\"b" yields a"b. A lone backslash at the very end is dropped.
            escaped = true;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (quote.isNull() && (c == u'"' || c == u'\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// Only an absent value becomes "null". A present but empty NAME= stays empty, so the identity then
// starts with ":".
QString orNull(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

DeviceIdentitySources& sourcesRef() {
    static DeviceIdentitySources sources;
    return sources;
}

// Atomic because pool threads raise it while another thread may read it.
std::atomic<int> g_hardwareIdComputations{0};

// One cached, shared computation. A failed result is dropped so the next caller starts again.
class SharedHeader {
public:
    using Compute = std::function<std::optional<QString>(const DeviceIdentitySources&)>;
    explicit SharedHeader(Compute compute) : m_compute(std::move(compute)) {}

    QCoro::Task<std::optional<QString>> get() {
        if (!m_pending) {
            // Copied on the caller's thread, so the worker never touches the shared sources, which
            // may be replaced while it runs.
            const DeviceIdentitySources sources = sourcesRef();
            m_pending = QtConcurrent::run([compute = m_compute, sources] { return compute(sources); });
            ++m_generation;
        }
        // The local copy keeps this result reachable, as m_pending may be emptied or replaced
        // while the coroutine is suspended.
        const QFuture<std::optional<QString>> pending = *m_pending;
        const quint64 generation = m_generation;
        std::optional<QString> value = co_await pending;
        if (!value || value->isEmpty()) {
            // Only the newest computation may be forgotten. Say a caller waits on generation 1,
            // reset() makes it 2 and a new get() makes it 3: when the first one fails, 1 is not 3
            // and the new future stays in place.
            if (generation == m_generation)
                m_pending.reset();
            co_return std::nullopt;
        }
        // A caller that was already waiting when reset() ran still receives the value from the old
        // sources.
        co_return value;
    }

    // Does not stop a running computation; it only detaches the cache from it. The raised
    // generation marks that run as outdated.
    void reset() {
        m_pending.reset();
        ++m_generation;
    }

private:
    Compute m_compute;
    std::optional<QFuture<std::optional<QString>>> m_pending;
    quint64 m_generation = 0;
};

SharedHeader& hardwareIdCache() {
    static SharedHeader cache([](const DeviceIdentitySources& sources) -> std::optional<QString> {
        // Counted inside the computation, so calls answered from the cache do not add to it.
        ++g_hardwareIdComputations;
        return md5Hex(readDeviceIdentity(sources));
    });
    return cache;
}

SharedHeader& deviceLabelCache() {
    static SharedHeader cache([](const DeviceIdentitySources& sources) -> std::optional<QString> {
        return printableAsciiOnly(composeDeviceLabel(sources));
    });
    return cache;
}

} // namespace

OsRelease parseOsRelease(const QString& text) {
    OsRelease release;
    const QStringList lines = text.split(u'\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Skips lines without "=" and lines that begin with it, which have no key.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the ends of the line were trimmed, so a blank right after "=" stays part of the
        // value. When a key is repeated, the last line wins.
        const QString value = unquoteOsReleaseValue(QStringView(line).mid(eq + 1));
        if (key == u"NAME")
            release.name = value;
        else if (key == u"ID")
            release.id = value;
        else if (key == u"PRETTY_NAME")
            release.prettyName = value;
    }
    return release;
}

OsRelease readOsRelease(const DeviceIdentitySources& sources) {
    for (const QString& path : sources.osReleasePaths) {
        // The first file that can be read decides, even if it lacks fields; later files are not
        // used to fill the gaps.
        if (const auto text = readSmallFile(path))
            return parseOsRelease(*text);
    }
    return {};
}

QString readDeviceIdentity(const DeviceIdentitySources& sources) {
    const OsRelease release = readOsRelease(sources);
    std::optional<QString> machineId = readSmallFile(sources.machineIdPath);
    if (machineId) {
        *machineId = machineId->trimmed();
        // A blank machine id counts as absent and appears as "null" in the identity.
        if (machineId->isEmpty())
            machineId.reset();
    }
    return orNull(release.name) + u':' + orNull(release.id) + u':' + orNull(machineId);
}

QString readDeviceIdentity() {
    return readDeviceIdentity(deviceIdentitySources());
}

QString md5Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString readAppVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(QUOLVA_VERSION) : version;
}

QString composeDeviceLabel(const DeviceIdentitySources& sources) {
    const OsRelease release = readOsRelease(sources);
    const QString pretty = release.prettyName ? *release.prettyName : QStringLiteral("Linux");
    return pretty + QStringLiteral(" \u2022 Linux (") + readAppVersion() + u')';
}

QString composeDeviceLabel() {
    return composeDeviceLabel(deviceIdentitySources());
}

QString printableAsciiOnly(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // This drops the label's bullet but not the blanks around it: "X • Linux (1.0)" becomes "X
        // Linux (1.0)" with two blanks.
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out += c;
    }
    return out;
}

QCoro::Task<std::optional<QString>> hardwareIdHeader() {
    std::optional<QString> hardwareId = co_await hardwareIdCache().get();
    co_return hardwareId;
}

QCoro::Task<std::optional<QString>> deviceLabelHeader() {
    std::optional<QString> deviceLabel = co_await deviceLabelCache().get();
    co_return deviceLabel;
}

const DeviceIdentitySources& deviceIdentitySources() {
    return sourcesRef();
}

void setDeviceIdentitySources(const DeviceIdentitySources& sources) {
    sourcesRef() = sources;
    hardwareIdCache().reset();
    deviceLabelCache().reset();
}

int hardwareIdComputationCount() {
    return g_hardwareIdComputations.load();
}

} // namespace quolva
