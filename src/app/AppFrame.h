#pragma once

#include <QCoroTask>
#include <QString>

class QQmlApplicationEngine;

namespace quolva {

class AppSettingsModel;

// Before the QGuiApplication: set up Qt WebEngine (the in-app web page), with its
// sandbox off only when the process runs as root.
void prepareWebEngine();

// The app-wide settings model, created at its first lookup (the root view's first
// build, or the first C++ caller) from its defaults and the stored values. It
// drives the theme and the app's language for the rest of the process.
AppSettingsModel* readSettingsModel();

// Registers the settings model for QML as the singleton `AppSettings` of
// `import Quolva.Settings`, created at the first lookup.
void registerSettingsProvider();

// The six routes: "/", "/dashboard", "/settings", "/about", "/login", "/web-view".
// A route whose screen is not part of the build opens a page that names the
// missing screen.
void registerAppRoutes();

// The start-up after the application object exists: open the preference store
// (every value in memory before any view), register the settings provider, create
// the router and its routes, then load the root view. False when the store could
// not be opened; nothing is shown then.
QCoro::Task<bool> startApp(QQmlApplicationEngine& engine);

// Whether the desktop's palette is a dark one.
bool platformIsDark();

} // namespace quolva
