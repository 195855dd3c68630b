#pragma once

#include <QObject>

namespace quolva {

// Announces a stored subscription switch to the whole process, so that a view showing
// the active subscription redraws even when the sheet that started the switch has
// been closed before the switch ended.
class SubscriptionSwitchNotice : public QObject {
    Q_OBJECT

public:
    static SubscriptionSwitchNotice* instance();

Q_SIGNALS:
    // SUBSCRIBE_INFO and ACTIVE_SUB_ID now name this subscription.
    void switched(qint64 subscriptionId);

private:
    SubscriptionSwitchNotice() = default;
};

} // namespace quolva
