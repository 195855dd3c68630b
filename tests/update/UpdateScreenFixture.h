#pragma once

// The update screen as real QML in an offscreen window, over a root view with the page
// stack and the modal layer, against the fake HTTPS backend serving the package. The
// screen's surroundings (executable path, temporary folder, browser, install) are the
// test's, and its timers are short.

#include "AppTexts.h"
#include "AppUpdateScreen.h"
#include "AppUpdateScreenModel.h"
#include "AppUpdateScreenServices.h"
#include "FakeBackend.h"
#include "Fonts.h"
#include "Navigator.h"
#include "ui/QuickTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quolva::testing {

inline QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class UpdateScreenUi {
public:
    static void setUpProgram(test::FakeBackend& backend) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadAppFonts();
        QVERIFY(backend.start());
        backend.useAsDeployment();
        AppTexts::instance()->loadLocale(QStringLiteral("en_US"));
    }

    // packaged: the app runs from /opt/quolva (the installer kind), else the manual kind.
    explicit UpdateScreenUi(bool packaged, int width = 420, int height = 760) {
        QVERIFY(m_temp.isValid());
        AppUpdateScreenServices& services = appUpdateScreenServices();
        services.executablePath = [packaged] {
            return packaged ? QStringLiteral("/opt/quolva/quolva") : QStringLiteral("/home/u/quolva/quolva");
        };
        services.temporaryFolder = [this] { return m_temp.path(); };
        services.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return openSucceeds;
        };
        services.timings = {std::chrono::milliseconds(3000), std::chrono::milliseconds(400)};
        services.speedSampleInterval = std::chrono::milliseconds(60);

        Navigator* nav = Navigator::instance();
        nav->resetForTesting();
        view = std::make_unique<QuickView>(width, height);
        view->loadAppRoot();
        QVERIFY(view->root);
        QVERIFY(QTest::qWaitForWindowExposed(&view->window));
    }

    ~UpdateScreenUi() {
        view.reset();
        Navigator::instance()->resetForTesting();
        resetAppUpdateScreenServices();
    }

    // Opens the screen for `info` and waits for it to stand.
    AppUpdateScreenModel* open(const AppUpdateInfo& info, BeforeInstall beforeInstall = {}) {
        openAppUpdateScreen(info, std::move(beforeInstall));
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("update-screen")), 3000);
            QQuickItem* holder = item(QStringLiteral("update-screen"))->parentItem();
            QTRY_VERIFY(holder && holder->opacity() >= 1.0);
        }();
        return model();
    }

    AppUpdateScreenModel* model() const {
        QQuickItem* screen = item(QStringLiteral("update-screen"));
        return screen ? qobject_cast<AppUpdateScreenModel*>(screen->property("model").value<QObject*>())
                      : nullptr;
    }

    QQuickItem* item(const QString& name) const { return view->item(name); }
    QString textOf(const QString& name) const { return view->textOf(name); }
    bool shown(const QString& name) const { return isShown(item(name)); }
    QString labelOf(const QString& button) const {
        QQuickItem* found = item(button);
        return found ? found->property("label").toString() : QString();
    }
    bool enabled(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isEnabled();
    }
    void tap(const QString& name) {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(QStringLiteral("no item %1").arg(name)));
        QVERIFY2(isShown(target), qPrintable(QStringLiteral("%1 is hidden").arg(name)));
        // A button that has just appeared is placed by its layout's next polish.
        QTest::qWait(50);
        click(target);
    }
    int modalCount() const { return Navigator::instance()->modalCount(); }

    // A picture of the window into $QUOLVA_TEST_SHOTS, when set.
    void saveShot(const QString& name) const {
        const QString dir = qEnvironmentVariable("QUOLVA_TEST_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        view->window.grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    // Every file under the temporary folder, with its path.
    QStringList filesInTemp() const {
        QStringList out;
        const QDir root(m_temp.path());
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(root.filePath(folder)).entryList(QDir::Files))
                out.append(root.filePath(folder) + u'/' + file);
        return out;
    }
    QStringList foldersInTemp() const {
        return QDir(m_temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString tempPath() const { return m_temp.path(); }

    std::unique_ptr<QuickView> view;
    QList<QUrl> opened;
    bool openSucceeds = true;

private:
    QTemporaryDir m_temp;
};

} // namespace quolva::testing
