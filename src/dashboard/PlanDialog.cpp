#include "PlanDialog.h"

#include "DashboardServices.h"
#include "SingleModalPage.h"

namespace quolva {

bool planDialogOpen() {
    return singleModalPageOpen();
}

QCoro::Task<> showSingleDialog(std::function<void()> onClosed) {
    const QUrl sheet = dashboardServices().planPurchaseSheet;
    if (sheet.isEmpty()) {
        const MissingScreenTexts missing = missingScreenTexts("plan purchase sheet");
        const QVariantMap texts{{QStringLiteral("title"), missing.title},
                                {QStringLiteral("message"), missing.message}};
        const QUrl messagePage(QStringLiteral("qrc:/Quolva/Ui/MessagePage.qml"));
        co_await showSingleModalPage(messagePage, texts);
        co_return;
    }
    const QVariantMap noProperties;
    co_await showSingleModalPage(sheet, noProperties, std::move(onClosed));
}

} // namespace quolva
