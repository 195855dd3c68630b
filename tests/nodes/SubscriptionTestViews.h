#pragma once

// Recording stand-ins for the screens that the subscription operations talk to.
// Every call lands in one ordered event list, so a test sees the order of toasts,
// status lines and state changes as the user would.

#include "AccountSubscriptions.h"
#include "SubscriptionFetch.h"

#include <QString>
#include <QStringList>

namespace quolva::test {

inline QString toastTypeName(ToastType type) {
    switch (type) {
    case ToastType::err:
        return QStringLiteral("err");
    case ToastType::info:
        return QStringLiteral("info");
    case ToastType::success:
        return QStringLiteral("success");
    }
    return {};
}

// What every recording screen has: the mounted switch, the event list and the toasts.
template <typename Screen> class Recording : public Screen {
public:
    bool isMounted = true;
    QStringList events;

    bool mounted() const override { return isMounted; }
    void showToast(ToastType type, const QString& text) override {
        events << QStringLiteral("toast:%1:%2").arg(toastTypeName(type), text);
    }
};

class RecordingView : public Recording<ScreenContext> {
public:
    void markRefreshedNow() override { events << QStringLiteral("refreshed"); }

    // A status callback that records into the same list.
    StatusCallback statusRecorder() {
        return [this](const std::optional<QString>& status) {
            events << (status ? QStringLiteral("status:") + *status : QStringLiteral("status:-"));
        };
    }
};

class RecordingSheet : public Recording<SubscriptionSheet> {
public:
    bool loading = false;
    bool isBusy = false;
    nlohmann::ordered_json subscriptions = nlohmann::ordered_json::array();

    void setLoading(bool value) override {
        loading = value;
        events << QStringLiteral("loading:%1").arg(value ? "on" : "off");
    }
    bool busy() const override { return isBusy; }
    void setBusy(bool value) override {
        isBusy = value;
        events << QStringLiteral("busy:%1").arg(value ? "on" : "off");
    }
    void setSubscriptions(const nlohmann::ordered_json& list) override {
        subscriptions = list;
        events << QStringLiteral("subscriptions:%1").arg(list.size());
    }
    void onSwitched() override { events << QStringLiteral("switched"); }
    void close(bool result) override { events << QStringLiteral("close:%1").arg(result ? "true" : "false"); }
};

} // namespace quolva::test
