#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// Stand-in for the message lookup until it is part of the build: the English text
// of the keys the frame's own screens show, the key itself otherwise.
class AppTextsStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeNameChanged)
public:
    static AppTextsStandIn* instance();
    QString localeName() const { return m_localeName; }
    Q_INVOKABLE void setLocaleName(const QString& name);
    Q_INVOKABLE QString text(const QString& key, const QVariantList& args = {}) const;

Q_SIGNALS:
    void localeNameChanged();

private:
    QString m_localeName = QStringLiteral("vi_VN");
};

// The lookup as QML sees it. Views use the `Texts` singleton (Texts.qml), which
// reads localeName in each call so that bindings follow a language switch.
struct AppTextsForeign {
    Q_GADGET
    QML_FOREIGN(quolva::AppTextsStandIn)
    QML_NAMED_ELEMENT(AppTextsNative)
    QML_SINGLETON
public:
    static AppTextsStandIn* create(QQmlEngine*, QJSEngine*);
};

// Switches the app's language: "en", "vi", "zh", or empty for the default (vi_VN).
void setAppTextsLanguage(const QString& languageCode);

} // namespace quolva
