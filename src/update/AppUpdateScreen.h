#pragma once

// Opening the update screen: a dialog over the current page that a tap on the barrier does
// not close.

#include "AppUpdateCheck.h"

#include <QUrl>

namespace quolva {

QUrl appUpdateScreenPage();

// Opens the screen with the offered update and the step to run before the install; not
// awaited by the check.
void openAppUpdateScreen(const AppUpdateInfo& info, BeforeInstall onBeforeInstall);

} // namespace quolva
