#pragma once

namespace quolva {

class AppSettingsModel;

// The app's one settings model, created at its first lookup (the root view's
// first build, or the first C++ caller) from its defaults and the stored values.
// From then on it drives the theme, the app's language and the first-run
// screens' language for the rest of the process.
AppSettingsModel* readSettingsModel();

// The app's model when something has looked it up already; null before (views
// and tests that run without the app read the stored settings instead).
AppSettingsModel* settingsModelIfCreated();

// Whether the desktop's palette is a dark one.
bool platformIsDark();

} // namespace quolva
