// One direction of the forwarder's TCP relay over real loopback connections: every byte arrives
// in order however the destination holds back, the end is passed on as a shutdown, and a reset
// source fails the pump.

#include "SplicePump.h"

#include <QTest>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <utility>
#include <vector>

using quolva::tun::SplicePump;

namespace {

// Two ends of one loopback TCP connection, non-blocking.
std::pair<int, int> connection() {
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(l, 1);
    getsockname(l, reinterpret_cast<sockaddr*>(&sa), &len);
    int a = socket(AF_INET, SOCK_STREAM, 0);
    ::connect(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    int b = accept(l, nullptr, nullptr);
    close(l);
    fcntl(a, F_SETFL, O_NONBLOCK);
    fcntl(b, F_SETFL, O_NONBLOCK);
    return {a, b};
}

// writer -> [in] pump [out] -> reader
struct Line {
    std::pair<int, int> in = connection(), out = connection();
    SplicePump pump;
    int writer() const { return in.first; }
    int reader() const { return out.second; }
    SplicePump::Status step() { return pump.pump(in.second, out.first); }
    ~Line() {
        for (int fd : {in.first, in.second, out.first, out.second})
            close(fd);
    }
};

std::vector<char> randomBytes(size_t n) {
    std::mt19937 rng(3);
    std::vector<char> v(n);
    for (char& c : v)
        c = char(rng());
    return v;
}

// Reads what is there now; false at the end of the stream.
bool drain(int fd, std::vector<char>& into) {
    char buf[65536];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n == 0)
            return false;
        if (n < 0)
            return true;
        into.insert(into.end(), buf, buf + n);
    }
}

void waitReadable(int a, int b) {
    pollfd fds[2] = {{a, POLLIN | POLLOUT, 0}, {b, POLLIN, 0}};
    poll(fds, 2, 100);
}

} // namespace

class TunSplicePumpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 8 MiB through a destination that is read only now and then: the pump waits with bytes in
    // hand, loses none, and ends the destination once the source ends.
    void carriesEverythingInOrder() {
        Line line;
        const std::vector<char> data = randomBytes(8 << 20);
        std::vector<char> got;
        size_t sent = 0;
        bool heldBack = false, open = true;
        for (int round = 0; open && round < 100000; ++round) {
            if (sent < data.size()) {
                ssize_t n = send(line.writer(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
                if (n > 0)
                    sent += size_t(n);
                if (sent == data.size())
                    shutdown(line.writer(), SHUT_WR);
            }
            const SplicePump::Status s = line.step();
            QVERIFY(s != SplicePump::Status::Failed);
            heldBack = heldBack || (s == SplicePump::Status::Waiting && line.pump.pending() > 0);
            if (round % 4 == 0) // the destination lags
                open = drain(line.reader(), got);
            waitReadable(line.in.second, line.reader());
        }
        QVERIFY(!open); // the reader saw the end
        QVERIFY(line.pump.ended());
        QCOMPARE(line.step(), SplicePump::Status::Ended);
        QVERIFY(heldBack);
        QCOMPARE(got.size(), data.size());
        QVERIFY(got == data);
    }

    // Nothing to move yet: waiting, not ended.
    void waitsForData() {
        Line line;
        QCOMPARE(line.step(), SplicePump::Status::Waiting);
        QVERIFY(!line.pump.ended());
        send(line.writer(), "x", 1, 0);
        waitReadable(line.in.second, line.reader());
        QCOMPARE(line.step(), SplicePump::Status::Waiting);
        std::vector<char> got;
        waitReadable(line.reader(), line.reader());
        QVERIFY(drain(line.reader(), got));
        QCOMPARE(got, std::vector<char>{'x'});
    }

    // A source that is reset fails the pump (the relay then resets the other side).
    void resetSourceFails() {
        Line line;
        linger abort{1, 0};
        setsockopt(line.writer(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(line.in.first);
        line.in.first = socket(AF_INET, SOCK_STREAM, 0); // for the cleanup
        waitReadable(line.in.second, line.in.second);
        QCOMPARE(line.step(), SplicePump::Status::Failed);
    }
};

QTEST_GUILESS_MAIN(TunSplicePumpTest)
#include "tst_tun_splice_pump.moc"
