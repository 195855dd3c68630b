#pragma once

// Helpers for tests that drive real QML offscreen: load a view into a window, find
// items by objectName, click and type on them, wait for conditions.

#include "Fonts.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace quolva::testing {

inline QQuickItem* findItem(QObject* root, const QString& objectName) {
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return qobject_cast<QQuickItem*>(root);
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findItem(child, objectName))
                return found;
        }
    }
    for (QObject* child : root->children()) {
        if (qobject_cast<QQuickItem*>(child))
            continue;
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

inline bool isShown(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    }
    return item != nullptr;
}

inline void click(QQuickItem* item) {
    QVERIFY2(item, "no item to click");
    QQuickWindow* window = item->window();
    QVERIFY(window);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

inline void pressKey(QQuickItem* item, Qt::Key key) {
    QVERIFY(item);
    item->forceActiveFocus();
    QTest::keyClick(item->window(), key);
}

// A window with one QML view in it.
class QuickView {
public:
    QuickView(int width = 420, int height = 760) {
        quolva::prepareQmlEngine(engine);
        window.resize(width, height);
        window.show();
    }

    ~QuickView() {
        delete root;
        root = nullptr;
    }

    // Loads a QML document (source text) and puts its root item into the window.
    QQuickItem* load(const QByteArray& qml) {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        QObject* object = component.create();
        if (!object) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        root = qobject_cast<QQuickItem*>(object);
        if (root) {
            root->setParentItem(window.contentItem());
            if (root->width() <= 0)
                root->setWidth(window.width());
            if (root->height() <= 0)
                root->setHeight(window.height());
        }
        return root;
    }

    // The root the app's screens run under: the page colour, the navigator's stack,
    // the modal layer and the toasts.
    QQuickItem* loadAppRoot() {
        return load(R"(
            import QtQuick
            import Quolva.Ui
            Rectangle {
                color: Theme.palette.page
                NavigatorHost { anchors.fill: parent }
                ModalHost {}
                ToastOverlay {}
            })");
    }

    QQuickItem* item(const QString& name) const { return findItem(root, name); }
    // The item's text, or a marker naming the item that is missing.
    QString textOf(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }

    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = nullptr;
};

} // namespace quolva::testing
