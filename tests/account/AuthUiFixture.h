#pragma once

// The sign-in screens as real QML in an offscreen window, over a root view with
// the page stack, the modal layer and the toasts, against the fake HTTPS backend.
// Routes: "/" a blank page, "/login" the sign-in screen, "/dashboard" a stand-in.

#include "AccountServices.h"
#include "AppTexts.h"
#include "FakeBackend.h"
#include "Fonts.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Theme.h"
#include "ToastService.h"
#include "support/ToastWatch.h"
#include "ui/QuickTestSupport.h"
#include "ui/TextFit.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

namespace quolva::testing {

// Every toast shown, in order, as (type, text).
class ToastLog : public QObject {
public:
    ToastLog() {
        test::onEveryToast(this, [this](const ToastService& toast) {
            entries.append({ToastType(toast.typeIndex()), toast.text()});
        });
    }
    bool contains(ToastType type, const QString& text) const {
        return entries.contains(std::pair{type, text});
    }
    QString lastText() const { return entries.isEmpty() ? QString() : entries.last().second; }
    QList<std::pair<ToastType, QString>> entries;
};

class AuthUi {
public:
    // Once per test program: style, fonts, the store, the backend, English texts.
    static void setUpProgram(test::FakeBackend& backend) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadAppFonts();
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        QVERIFY(backend.start());
        backend.useAsDeployment();
        AppTexts::instance()->loadLocale(QStringLiteral("en_US"));
    }

    // Forgets what a test stored.
    static void clearSignInEntries() {
        PreferenceStore* store = PreferenceStore::instance();
        for (const char* key :
             {prefs::kAuthData, prefs::kEmail, prefs::kPassword, prefs::kIsLoginWeb, prefs::kTimeLogin})
            QVERIFY(QCoro::waitFor(store->remove(QString::fromLatin1(key))));
    }

    AuthUi(int width = 420, int height = 1100) {
        QVERIFY(m_pages.isValid());
        const QString blank =
            writePage(QStringLiteral("Blank.qml"), "Rectangle { objectName: \"blank-page\" }");
        const QString dashboard =
            writePage(QStringLiteral("Dashboard.qml"), "Rectangle { objectName: \"dashboard-stub\" }");
        Navigator* nav = Navigator::instance();
        nav->resetForTesting();
        nav->createRouter();
        nav->registerRoute(QStringLiteral("/"), QUrl::fromLocalFile(blank));
        nav->registerRoute(QStringLiteral("/dashboard"), QUrl::fromLocalFile(dashboard));
        nav->registerRoute(QStringLiteral("/login"),
                           QUrl(QStringLiteral("qrc:/Quolva/Account/LoginScreen.qml")));
        ToastService::instance()->dismissAll();

        view = std::make_unique<QuickView>(width, height);
        view->loadAppRoot();
        QVERIFY(view->root);
        QVERIFY(QTest::qWaitForWindowExposed(&view->window));
    }

    ~AuthUi() {
        view.reset();
        Navigator::instance()->resetForTesting();
        setUrlOpener({});
        setSubscriptionFetcher({});
    }

    // Pushes "/login" over the blank page and waits for it to settle.
    QQuickItem* openLogin() {
        Navigator::instance()->go(QStringLiteral("/login"));
        waitStackIdle();
        return item("login-screen");
    }

    void waitStackIdle() {
        QQuickItem* stack = item("navigator");
        QTRY_VERIFY(stack && !stack->property("busy").toBool());
    }

    // Waits until the modal page that holds the item has faded in.
    void waitModalShown(const QString& name) {
        QTRY_VERIFY(item(name));
        QQuickItem* holder = item(name)->parentItem();
        QTRY_VERIFY(holder && holder->opacity() >= 1.0 && holder->y() == 0.0);
    }

    QQuickItem* item(const QString& name) const { return view->item(name); }
    QString textOf(const QString& name) const { return view->textOf(name); }
    bool shown(const QString& name) const { return isShown(item(name)); }

    void tap(const QString& name) {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(QStringLiteral("no item %1").arg(name)));
        QVERIFY2(isShown(target), qPrintable(QStringLiteral("%1 is hidden").arg(name)));
        click(target);
    }

    // Types into an AuthTextField (by the field's objectName), replacing its text.
    void type(const QString& field, const QString& text) {
        QQuickItem* input = item(field + QStringLiteral("-input"));
        QVERIFY2(input, qPrintable(QStringLiteral("no field %1").arg(field)));
        click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        QMetaObject::invokeMethod(input, "selectAll");
        QTest::keyClick(&view->window, Qt::Key_Backspace);
        typeKeys(text);
        QCOMPARE(input->property("text").toString(), text);
    }

    // Types the text, key by key, into whatever has the keyboard focus.
    void typeKeys(const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(&view->window, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, &view->window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // The error text under a field, empty when none is shown.
    QString errorOf(const QString& field) const {
        QQuickItem* error = item(field + QStringLiteral("-error"));
        return error && error->isVisible() ? error->property("text").toString() : QString();
    }

    // The model of the top screen of that name.
    QObject* formOf(const QString& screen) const {
        QQuickItem* found = item(screen);
        return found ? found->property("form").value<QObject*>() : nullptr;
    }

    bool saveShot(const QString& name) const {
        const QString dir = qEnvironmentVariable("QUOLVA_TEST_SHOTS");
        if (dir.isEmpty())
            return false;
        QDir().mkpath(dir);
        return view->window.grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    std::unique_ptr<QuickView> view;

private:
    QString writePage(const QString& name, const QByteArray& body) {
        const QString path = m_pages.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("import QtQuick\n" + body + "\n");
        return path;
    }

    QTemporaryDir m_pages;
};

} // namespace quolva::testing
