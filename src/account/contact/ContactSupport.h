#pragma once

// The ways to reach support: the contact sheet with its four channels, the hotline
// picker and opening a link outside the app. The channel links, the hotline numbers
// and the Telegram handle are deployment settings.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// The contact sheet as a bottom sheet over the screen `context` (the one that gets the
// toast when a link cannot be opened).
void openContactSheet(QObject* context);
// The hotline picker, the same way.
void openHotlinePicker(QObject* context);
// Opens the link in the desktop's application for it (through the app's URL opener);
// when that fails toasts "Cannot open link: " and the link over `context`, the screen
// that asked (the opener answers at once, so that screen is still shown).
void openExternalLink(const QString& link, QObject* context);

// The contact sheet's channel: the link a channel key opens ("zalo", "telegram",
// "whatsapp"); empty for "hotline", which opens the picker.
QString contactChannelLink(const QString& key);

// For views: the channel table, the hotline numbers and the actions of a tap.
class ContactSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // {key, accent, icon, titleKey, subtitleKey} in the order shown.
    Q_PROPERTY(QVariantList channels READ channels CONSTANT)
    // {display, dial, flag} in the order shown.
    Q_PROPERTY(QVariantList hotlines READ hotlines CONSTANT)

public:
    static ContactSupport* instance();
    static ContactSupport* create(QQmlEngine*, QJSEngine*);

    QVariantList channels() const;
    QVariantList hotlines() const;

    Q_INVOKABLE void openContactSheet(QObject* context) { quolva::openContactSheet(context); }
    Q_INVOKABLE void openHotlinePicker(QObject* context) { quolva::openHotlinePicker(context); }
    Q_INVOKABLE void openExternalLink(const QString& link, QObject* context) {
        quolva::openExternalLink(link, context);
    }
    // A tap on a channel of the contact sheet `sheet`: closes the sheet first, then
    // opens the channel. Nothing when the sheet is already closing.
    Q_INVOKABLE void chooseChannel(const QString& key, QObject* sheet, QObject* context);
    // A tap on a number of the hotline picker: closes it, then dials "tel:" + the dial form.
    Q_INVOKABLE void chooseHotline(int index, QObject* picker, QObject* context);

private:
    ContactSupport();
};

} // namespace quolva
