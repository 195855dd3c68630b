#pragma once

#include "AppTexts.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// The message lookup as QML sees it. Views use the `Texts` singleton (Texts.qml),
// which reads localeName in each call so that bindings follow a language switch.
struct AppTextsForeign {
    Q_GADGET
    QML_FOREIGN(quolva::AppTexts)
    QML_NAMED_ELEMENT(AppTextsNative)
    QML_SINGLETON
public:
    static AppTexts* create(QQmlEngine*, QJSEngine*);
};

// The locale name of a language code of the settings model: "en" en_US, "zh"
// zh_CN, anything else (none chosen) vi_VN.
QString localeNameForLanguage(const QString& languageCode);
// Switches the app's texts to that language.
void setAppTextsLanguage(const QString& languageCode);

} // namespace quolva
