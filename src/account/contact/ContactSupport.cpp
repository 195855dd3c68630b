/*
 * Supplies QML with the support channels and hotline numbers and carries out the user's choice.
 * The look and text keys of the channels come from a fixed table, while links and numbers come
 * from the deployment settings. A choice closes its own sheet first, then opens either a link or
 * the hotline picker, handing on the object that asked.
 */
#include "ContactSupport.h"

#include "AccountServices.h"
#include "AppStrings.h"
#include "DeploymentSettings.h"
#include "MessageTable.h"
#include "Navigator.h"
#include "ToastService.h"

#include <QQmlEngine>

namespace quolva {

namespace {

const QUrl kContactSheet(QStringLiteral("qrc:/Quolva/Account/ContactSheet.qml"));
const QUrl kHotlinePicker(QStringLiteral("qrc:/Quolva/Account/HotlinePicker.qml"));

struct Channel {
    const char* key;
    const char* accent;
    const char* icon;
    const char* titleKey;
    const char* subtitleKey;
};

// The key ties a row to its action: chooseChannel opens the picker for "hotline" and asks
// contactChannelLink about the others. A new row needs a branch there too, or its link is empty.
constexpr Channel kChannels[] = {
    {"zalo", "#0068FF", "chatBubble", "contactZalo", "contactZaloSub"},
    {"telegram", "#0088CC", "send", "contactTelegram", "contactTelegramSub"},
    {"whatsapp", "#25D366", "chat", "contactWhatsApp", "contactWhatsAppSub"},
    {"hotline", "#E50914", "phoneInTalk", "contactHotline", "contactHotlineSub"},
};

// Whether the view is still inside a shown route (a closing sheet is not).
bool inShownRoute(QObject* view) {
    // A null view counts as not shown, and so does a negative route token.
    return view && Navigator::instance()->routeTokenOf(view) >= 0;
}

void openOver(const QUrl& page, QObject* context) {
    QVariantMap properties;
    properties.insert(QStringLiteral("opener"), QVariant::fromValue(context));
    Navigator::instance()->openSheet(page, properties);
}

} // namespace

void openContactSheet(QObject* context) {
    openOver(kContactSheet, context);
}

void openHotlinePicker(QObject* context) {
    openOver(kHotlinePicker, context);
}

void openExternalLink(const QString& link, QObject* context) {
    // The desktop's opener answers at once, while the screen that asked is still there.
    Q_UNUSED(context);
    if (!openExternalUrl(QUrl(link)))
        showToast(ToastType::info, AppStrings().contactCannotOpenLink() + link);
}

QString contactChannelLink(const QString& key) {
    const DeploymentSettings& settings = deployment();
    if (key == QLatin1String("zalo"))
        return settings.contactZaloUrl;
    if (key == QLatin1String("telegram"))
        return settings.contactTelegramUrl;
    if (key == QLatin1String("whatsapp"))
        return settings.contactWhatsAppUrl;
    // Reached for "hotline", which has no link of its own, and for unknown keys.
    return {};
}

ContactSupport::ContactSupport() {
    // The Telegram row shows the handle before its languages.
    if (supportChannelHandle().isEmpty())
        setSupportChannelHandle(deployment().contactTelegramHandle);
}

ContactSupport* ContactSupport::instance() {
    // Created on first use and never deleted, so the pointer stays valid until the process ends.
    static ContactSupport* support = new ContactSupport();
    return support;
}

ContactSupport* ContactSupport::create(QQmlEngine*, QJSEngine*) {
    ContactSupport* support = instance();
    // Without this the QML engine would take ownership and delete the object on its own shutdown,
    // while instance() would still return it.
    QQmlEngine::setObjectOwnership(support, QQmlEngine::CppOwnership);
    return support;
}

QVariantList ContactSupport::channels() const {
    QVariantList list;
    for (const Channel& channel : kChannels) {
        list.append(QVariantMap{
            {QStringLiteral("key"), QString::fromLatin1(channel.key)},
            {QStringLiteral("accent"), QString::fromLatin1(channel.accent)},
            {QStringLiteral("icon"), QString::fromLatin1(channel.icon)},
            {QStringLiteral("titleKey"), QString::fromLatin1(channel.titleKey)},
            {QStringLiteral("subtitleKey"), QString::fromLatin1(channel.subtitleKey)},
        });
    }
    return list;
}

QVariantList ContactSupport::hotlines() const {
    QVariantList list;
    for (const HotlineNumber& number : deployment().hotlines) {
        list.append(QVariantMap{
            {QStringLiteral("display"), number.display},
            {QStringLiteral("dial"), number.dial},
            {QStringLiteral("flag"), number.flag},
        });
    }
    return list;
}

void ContactSupport::chooseChannel(const QString& key, QObject* sheet, QObject* context) {
    // A second tap while the sheet is closing stops here, so one choice does not pop or open
    // twice.
    if (!inShownRoute(sheet))
        return;
    // Closed before the next page opens, so the hotline picker does not come up on top of this
    // sheet.
    Navigator::instance()->popSafely(sheet);
    if (key == QLatin1String("hotline"))
        quolva::openHotlinePicker(context);
    else
        quolva::openExternalLink(contactChannelLink(key), context);
}

void ContactSupport::chooseHotline(int index, QObject* picker, QObject* context) {
    const QList<HotlineNumber>& numbers = deployment().hotlines;
    // The index comes from the caller and may not fit the list: with 3 numbers, 0 to 2 pass, while
    // -1 and 3 do nothing and leave the picker open.
    if (index < 0 || index >= numbers.size() || !inShownRoute(picker))
        return;
    const QString dial = numbers.at(index).dial;
    Navigator::instance()->popSafely(picker);
    // The tel: scheme passes the number to whatever the system uses for calls; a dial value of
    // "123" becomes "tel:123".
    quolva::openExternalLink(QStringLiteral("tel:") + dial, context);
}

} // namespace quolva
