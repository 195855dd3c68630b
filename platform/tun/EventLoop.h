// One thread's events: its epoll set, and the handlers that ended during a round, freed only
// after it (a later event of the same round may still name them).
#pragma once

#include <cstdint>
#include <vector>

namespace quolva::tun {

struct Handler {
    bool dead = false;
    virtual ~Handler() = default;
    virtual void onEvent(uint32_t events) = 0;
};

class EventLoop {
public:
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool valid() const { return m_ep >= 0; }
    // epoll_ctl for fd with h as its data; EPOLL_CTL_DEL needs no handler.
    void watch(int fd, Handler* h, uint32_t events, int op);
    void bury(Handler* h);
    // Waits up to timeoutMs and hands each event to its handler. False when the wait failed
    // (not when a signal ended it).
    bool runOnce(int timeoutMs);

private:
    int m_ep = -1;
    std::vector<Handler*> m_graveyard;
};

} // namespace quolva::tun
