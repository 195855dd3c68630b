#pragma once

// The plan, switch and contact sheets opened over a blank page of the real root
// view (AuthUi), against the fake HTTPS backend; links go to a recording opener.

#include "AuthUiFixture.h"

#include <QStringList>

namespace quolva::testing {

inline const QUrl kPlanSheet(QStringLiteral("qrc:/Quolva/Account/PlanPurchaseSheet.qml"));
inline const QUrl kSwitchSheet(QStringLiteral("qrc:/Quolva/Account/SwitchPlanSheet.qml"));

// Records each link the app asks the desktop to open, and whether the top modal was
// already closing then (the sheet that asked has left the navigator).
struct LinkRecorder {
    QStringList links;
    QList<int> modalsAtOpen;
    bool opens = true;

    void install() {
        setUrlOpener([this](const QUrl& url) {
            links.append(url.toString());
            modalsAtOpen.append(Navigator::instance()->modalCount());
            return opens;
        });
    }
};

// Waits until the bottom sheet that holds the item has risen into place.
inline void waitSheetShown(AuthUi& ui, const QString& name) {
    QTRY_VERIFY(ui.item(name));
    QQuickItem* holder = ui.item(name)->parentItem();
    QTRY_VERIFY(holder && holder->parentItem() && holder->height() > 0 &&
                qAbs(holder->y() - (holder->parentItem()->height() - holder->height())) < 0.5);
}

// Waits until no modal is left, frames included (their close animation has run).
inline void waitNoModalFrames(AuthUi& ui) {
    QTRY_COMPARE(Navigator::instance()->modalCount(), 0);
    QTRY_VERIFY(!ui.item(QStringLiteral("modal-barrier")));
}

} // namespace quolva::testing
