/*
 * Ties a screen context to a QObject, with mounted() as the gate in front of toasts and refresh
 * stamps.
 */
#include "ScreenContext.h"

#include <QPointer>

namespace quolva {

namespace {

class ObjectScreenContext : public ScreenContext {
public:
    ObjectScreenContext(QObject* screen, std::function<bool()> isShown, std::function<void()> onRefreshed)
        : m_screen(screen), m_isShown(std::move(isShown)), m_onRefreshed(std::move(onRefreshed)) {}

    // The pointer is tested first, so isShown, which may use the screen, does not run after the
    // screen is destroyed.
    bool mounted() const override { return m_screen && (!m_isShown || m_isShown()); }
    void markRefreshedNow() override {
        if (m_onRefreshed && mounted())
            m_onRefreshed();
    }

private:
    QPointer<QObject> m_screen;
    std::function<bool()> m_isShown;
    std::function<void()> m_onRefreshed;
};

} // namespace

void ScreenContext::showToast(ToastType type, const QString& text) {
    if (mounted())
        quolva::showToast(type, text);
}

ScreenContextPtr screenContextOf(QObject* screen, std::function<bool()> isShown,
                                 std::function<void()> onRefreshed) {
    return std::make_shared<ObjectScreenContext>(screen, std::move(isShown), std::move(onRefreshed));
}

} // namespace quolva
