/*
 * Hands out the single process-wide notifier, built on first use.
 */
#include "SubscriptionSwitchNotice.h"

namespace quolva {

SubscriptionSwitchNotice* SubscriptionSwitchNotice::instance() {
    static SubscriptionSwitchNotice notice;
    return &notice;
}

} // namespace quolva
