#pragma once

// Watching the toasts that a screen shows: the callback runs once for every toast
// that appears (visible with a new serial), while `context` lives.

#include "ToastService.h"

#include <QObject>
#include <functional>

namespace quolva::test {

inline void onEveryToast(QObject* context, std::function<void(const ToastService&)> shown) {
    QObject::connect(ToastService::instance(), &ToastService::toastChanged, context,
                     [shown = std::move(shown), lastSerial = -1]() mutable {
                         const ToastService* toasts = ToastService::instance();
                         if (toasts->isVisible() && toasts->serial() != lastSerial) {
                             lastSerial = toasts->serial();
                             shown(*toasts);
                         }
                     });
}

} // namespace quolva::test
