#pragma once

// SIGTERM, SIGINT and SIGHUP (a session that ends, a service manager, Ctrl+C) end the
// app the way closing its window does, through `quit` on the event loop: a running
// connection is stopped first, so the desktop is not left pointing at a core that is
// gone.

#include <functional>

namespace quolva {

void quitOnTerminationSignals(std::function<void()> quit);

} // namespace quolva
