#pragma once

// The plan purchase dialog, never two at a time in the process (the settings
// screen's plan dialog shares the one slot, SingleModalPage.h).

#include <QCoroTask>
#include <functional>

namespace quolva {

// Shows the plan purchase sheet and waits until it closes, then runs onClosed (the
// opener redraws with what the sheet may have changed). While a plan dialog is
// open, returns at once without showing anything.
QCoro::Task<> showSingleDialog(std::function<void()> onClosed = {});
bool planDialogOpen();

} // namespace quolva
