#include "PlanDialog.h"

#include "DashboardServices.h"
#include "Navigator.h"

namespace quolva {

namespace {

bool g_planDialogOpen = false;

} // namespace

bool planDialogOpen() {
    return g_planDialogOpen;
}

QCoro::Task<> showSingleDialog(std::function<void()> onClosed) {
    if (g_planDialogOpen)
        co_return;
    g_planDialogOpen = true;
    const QUrl sheet = dashboardServices().planPurchaseSheet;
    Navigator* nav = Navigator::instance();
    if (sheet.isEmpty()) {
        co_await nav->showMessagePage(missingScreenTitle(QStringLiteral("Plans")),
                                      missingScreenText(QStringLiteral("plan purchase sheet")));
    } else {
        // A dialog over the screen, not a bottom sheet.
        QCoro::Task<QVariant> closed = nav->showModalPage(sheet, QVariantMap(), Navigator::ModalKind::page);
        co_await closed;
        if (onClosed)
            onClosed();
    }
    g_planDialogOpen = false;
}

} // namespace quolva
