#pragma once

// A modal page of which the process shows at most one at a time, whoever opens it:
// the plan purchase dialog of the dashboard and of the settings screen.

#include <QCoroTask>
#include <QUrl>
#include <QVariantMap>
#include <functional>

namespace quolva {

// Shows the page as a modal dialog, waits until it closes, then runs onClosed. While
// such a page is open, returns at once without showing anything.
QCoro::Task<> showSingleModalPage(QUrl page, QVariantMap properties = {},
                                  std::function<void()> onClosed = {});
bool singleModalPageOpen();

} // namespace quolva
