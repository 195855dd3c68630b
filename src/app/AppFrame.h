#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QQmlApplicationEngine;

namespace quolva {

// The start-up after the application object exists: open the preference store
// (every value in memory before any view), create the router and its routes
// (AppRoutes.h), then
// load the root view, whose first build creates the settings model (AppSettings of
// Quolva.Settings). False when the store could not be opened; nothing is shown then.
// `afterFirstFrame` runs on this thread once the first frame is shown.
QCoro::Task<bool> startApp(QQmlApplicationEngine& engine, std::function<void()> afterFirstFrame = {});

// Shows the root window over the others (a later start asked for it).
void bringRootWindowForward(QQmlApplicationEngine& engine);

} // namespace quolva
