#include "EventLoop.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

namespace quolva::tun {

EventLoop::EventLoop() : m_ep(epoll_create1(EPOLL_CLOEXEC)) {}

EventLoop::~EventLoop() {
    if (m_ep >= 0)
        close(m_ep);
}

void EventLoop::watch(int fd, Handler* h, uint32_t events, int op) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = h;
    epoll_ctl(m_ep, op, fd, &ev);
}

void EventLoop::bury(Handler* h) {
    if (!h->dead) {
        h->dead = true;
        m_graveyard.push_back(h);
    }
}

bool EventLoop::runOnce(int timeoutMs) {
    epoll_event events[128];
    int n = epoll_wait(m_ep, events, 128, timeoutMs);
    if (n < 0)
        return errno == EINTR;
    for (int i = 0; i < n; ++i) {
        auto* h = static_cast<Handler*>(events[i].data.ptr);
        if (!h->dead)
            h->onEvent(events[i].events);
    }
    for (Handler* h : m_graveyard)
        delete h;
    m_graveyard.clear();
    return true;
}

} // namespace quolva::tun
