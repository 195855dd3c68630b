/*
 * Keeps one process-wide flag up from the request for a modal page until that page closes.
 */
#include "SingleModalPage.h"

#include "Navigator.h"

namespace quolva {

namespace {
bool g_open = false;
} // namespace

bool singleModalPageOpen() {
    return g_open;
}

QCoro::Task<> showSingleModalPage(QUrl page, QVariantMap properties, std::function<void()> onClosed) {
    if (g_open)
        co_return;
    g_open = true;
    QCoro::Task<QVariant> closed = Navigator::instance()->showModalPage(
        std::move(page), std::move(properties), Navigator::ModalKind::page);
    co_await closed;
    // Lowered before onClosed runs, so that callback can show the next page.
    g_open = false;
    if (onClosed)
        onClosed();
}

} // namespace quolva
