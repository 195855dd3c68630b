/*
 * Runs the stored step and waits for its end, or finishes at once when it is empty.
 */
#include "BeforeInstallStep.h"

namespace quolva {

QCoro::Task<> BeforeInstallStep::run() const {
    if (m_step) {
        // The coroutine's own copy keeps the callable and its captures alive through the wait,
        // even if this object goes.
        const Step step = m_step;
        co_await step();
    }
}

} // namespace quolva
