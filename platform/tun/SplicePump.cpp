#include "SplicePump.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quolva::tun {

namespace {
// What one splice call asks for: as much as the pipe holds.
constexpr size_t kPipeBytes = 1 << 18;
} // namespace

SplicePump::~SplicePump() {
    for (int fd : m_pipe)
        if (fd >= 0)
            close(fd);
}

SplicePump::Status SplicePump::pump(int src, int dst) {
    if (m_shut)
        return Status::Ended;
    if (m_pipe[0] < 0) {
        if (pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) < 0)
            return Status::Failed;
        fcntl(m_pipe[1], F_SETPIPE_SZ, int(kPipeBytes)); // a smaller pipe works too, only slower
    }
    for (;;) {
        if (m_pending > 0) {
            ssize_t n =
                splice(m_pipe[0], nullptr, dst, nullptr, m_pending, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno == EAGAIN ? Status::Waiting : Status::Failed;
            }
            m_pending -= size_t(n);
            continue;
        }
        if (m_eof) {
            shutdown(dst, SHUT_WR);
            m_shut = true;
            return Status::Ended;
        }
        ssize_t n = splice(src, nullptr, m_pipe[1], nullptr, kPipeBytes, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? Status::Waiting : Status::Failed;
        }
        if (n == 0)
            m_eof = true;
        m_pending += size_t(n);
    }
}

} // namespace quolva::tun
