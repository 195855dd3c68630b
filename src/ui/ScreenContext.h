#pragma once

// What an asynchronous operation needs from the screen that started it: whether
// the screen is still shown, its toasts and the stamp of the last refresh.

#include "ToastService.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace quolva {

// Held by shared pointer across the operation's asynchronous steps, so it must stay
// safe to call after its screen has gone: mounted() then answers false and the
// other calls do nothing.
class ScreenContext {
public:
    virtual ~ScreenContext() = default;

    // Whether the screen is still shown. Checked after every asynchronous step,
    // before anything the user would see.
    virtual bool mounted() const = 0;
    // A toast that replaces any toast on screen; nothing once the screen has gone.
    virtual void showToast(ToastType type, const QString& text);
    // Stamps the time of the last refresh; screens that show none ignore it.
    virtual void markRefreshedNow() {}
};

using ScreenContextPtr = std::shared_ptr<ScreenContext>;

// Whether there is a context and its screen is still shown.
inline bool isMounted(const ScreenContextPtr& screen) {
    return screen && screen->mounted();
}

// The context of a QObject screen: mounted while the object exists and, when given,
// isShown answers true. onRefreshed, when given, runs for markRefreshedNow while
// mounted. Neither function is called once the object has gone.
ScreenContextPtr screenContextOf(QObject* screen, std::function<bool()> isShown = {},
                                 std::function<void()> onRefreshed = {});

} // namespace quolva
