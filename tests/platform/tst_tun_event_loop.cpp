// The forwarder's event loop: a handler that ends during a round gets no further event of that
// round, even one already waiting, and is freed after the round.

#include "EventLoop.h"

#include <QTest>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

using quolva::tun::EventLoop;
using quolva::tun::Handler;

namespace {

struct Counted final : Handler {
    int* calls;
    bool* freed;
    EventLoop* loop = nullptr;
    Counted* victim = nullptr; // buried by this one's event
    Counted(int* c, bool* f) : calls(c), freed(f) {}
    ~Counted() override { *freed = true; }
    void onEvent(uint32_t) override {
        ++*calls;
        if (victim)
            loop->bury(victim);
    }
};

} // namespace

class TunEventLoopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buriedHandlerGetsNoMoreEvents() {
        EventLoop loop;
        QVERIFY(loop.valid());
        int fds[2] = {eventfd(1, EFD_CLOEXEC), eventfd(1, EFD_CLOEXEC)}; // both readable at once
        int calls[2] = {0, 0};
        bool freed[2] = {false, false};
        auto* a = new Counted(&calls[0], &freed[0]);
        auto* b = new Counted(&calls[1], &freed[1]);
        a->loop = b->loop = &loop;
        a->victim = b;
        b->victim = a;
        loop.watch(fds[0], a, EPOLLIN, EPOLL_CTL_ADD);
        loop.watch(fds[1], b, EPOLLIN, EPOLL_CTL_ADD);
        QVERIFY(loop.runOnce(1000));
        // Whichever came first buried the other: one call in all, and only the buried one freed.
        QCOMPARE(calls[0] + calls[1], 1);
        QCOMPARE(freed[0], calls[0] == 0);
        QCOMPARE(freed[1], calls[1] == 0);
        Counted* survivor = calls[0] ? a : b;
        survivor->victim = nullptr;
        loop.watch(calls[0] ? fds[1] : fds[0], nullptr, 0, EPOLL_CTL_DEL);
        QVERIFY(loop.runOnce(1000));
        QCOMPARE(calls[0] + calls[1], 2); // the survivor goes on
        delete survivor;
        close(fds[0]);
        close(fds[1]);
    }
};

QTEST_GUILESS_MAIN(TunEventLoopTest)
#include "tst_tun_event_loop.moc"
