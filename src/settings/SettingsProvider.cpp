/*
 * Creates the settings model at its first lookup and ties it to the theme, the text language and
 * the first-run screens. Each change the model notifies runs applySettings, and a change of the
 * desktop palette re-evaluates only the dark mode. The application object must exist before
 * readSettingsModel is called, as it becomes the model's parent and receives the event filter.
 */
#include "SettingsProvider.h"

#include "AppSettingsModel.h"
#include "FirstRun.h"
#include "TextsBridge.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

namespace quolva {

namespace {

AppSettingsModel* g_settings = nullptr;

// Re-applies the theme when the desktop's palette changes.
class PaletteWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange && g_settings)
            Theme::instance()->setDark(g_settings->isDarkMode(platformIsDark()));
        return QObject::eventFilter(watched, event);
    }
};

void applySettings() {
    if (!g_settings)
        return;
    Theme::instance()->setDark(g_settings->isDarkMode(platformIsDark()));
    setAppTextsLanguage(g_settings->localeCode());
}

} // namespace

bool platformIsDark() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 255, so a window colour in the darker half counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

AppSettingsModel* settingsModelIfCreated() {
    return g_settings;
}

AppSettingsModel* readSettingsModel() {
    if (g_settings)
        return g_settings;
    g_settings = AppSettingsModel::createSettingsModel(QCoreApplication::instance());
    QObject::connect(g_settings, &ViewModelBase::changed, g_settings, &applySettings);
    QCoreApplication::instance()->installEventFilter(new PaletteWatcher(g_settings));
    FirstRun::instance()->setLocaleHooks([] { return g_settings ? g_settings->localeCode() : QString(); },
                                         [](const QString& code) {
                                             if (g_settings)
                                                 g_settings->setAppLocale(code);
                                         });
    // Loading finished before the connection above was made, so the stored theme and language have
    // to be applied once here.
    applySettings();
    return g_settings;
}

} // namespace quolva
