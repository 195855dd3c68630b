// One direction of a relay between two stream sockets: the kernel moves the bytes from one
// socket through a pipe into the other (splice), so they never pass through this program.
#pragma once

#include <cstddef>

namespace quolva::tun {

class SplicePump {
public:
    enum class Status {
        Waiting, // one of the sockets would block: call again once either is ready
        Ended,   // the source has ended and everything has reached the destination, whose
                 // sending side is shut down now
        Failed,  // a socket failed (reset), or no pipe could be had
    };

    SplicePump() = default;
    ~SplicePump();
    SplicePump(const SplicePump&) = delete;
    SplicePump& operator=(const SplicePump&) = delete;

    // Moves what src has to dst until either would block or src ends. Suits edge-triggered
    // readiness: it stops only at a socket that will report again.
    Status pump(int src, int dst);
    bool ended() const { return m_shut; }
    // Bytes read from src that dst has not taken yet.
    size_t pending() const { return m_pending; }

private:
    int m_pipe[2] = {-1, -1}; // made on first use
    size_t m_pending = 0;
    bool m_eof = false, m_shut = false;
};

} // namespace quolva::tun
