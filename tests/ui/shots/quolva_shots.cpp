// quolva-shots: renders every screen and shared view offscreen to PNG, in the
// light and dark themes and in Vietnamese, English and Chinese.
//
//   quolva-shots [--out DIR] [--only TEXT] [--themes light,dark] [--locales vi,en,zh]
//
// The views come from the shot files tests/<area>/shots/*.qml of the source tree:
// each is a QML document whose root item is drawn in a window of its size (420 x
// 760 unless it sets width and height). A root property `settleMs` sets how long
// to wait before the picture is taken (700 ms by default). Pictures are written as
// <area>-<file>-<theme>-<locale>.png.

#include "AppFrame.h"
#include "AppTexts.h"
#include "Fonts.h"
#include "Navigator.h"
#include "TextsBridge.h"
#include "Theme.h"
#include "ToastService.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

namespace {

struct ShotFile {
    QString area;
    QString name;
    QString path;
};

QList<ShotFile> findShotFiles(const QString& sourceDir, const QString& only) {
    QList<ShotFile> files;
    const QDir tests(sourceDir + QStringLiteral("/tests"));
    for (const QString& area : tests.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir shots(tests.filePath(area + QStringLiteral("/shots")));
        for (const QString& file : shots.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
            // Capitalised files are components that the shots of the folder share.
            if (file.at(0).isUpper())
                continue;
            ShotFile shot{area, QFileInfo(file).completeBaseName(), shots.filePath(file)};
            if (only.isEmpty() || (shot.area + QLatin1Char('-') + shot.name).contains(only))
                files << shot;
        }
    }
    return files;
}

bool renderShot(QQmlEngine& engine, const ShotFile& shot, const QString& theme, const QString& locale,
                const QString& outDir) {
    quolva::Theme::instance()->setDark(theme == QLatin1String("dark"));
    quolva::setAppTextsLanguage(locale);
    quolva::ToastService::instance()->dismissAll();

    QQuickWindow window;
    window.setColor(quolva::Theme::instance()->palette()->page);
    QQmlComponent component(&engine, QUrl::fromLocalFile(shot.path));
    QObject* object = component.create();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        qWarning().noquote() << shot.path << component.errorString();
        delete object;
        return false;
    }
    const int width = item->width() > 0 ? int(item->width()) : 420;
    const int height = item->height() > 0 ? int(item->height()) : 760;
    item->setSize(QSizeF(width, height));
    window.resize(width, height);
    item->setParentItem(window.contentItem());
    window.show();
    const QVariant settle = item->property("settleMs");
    QTest::qWait(settle.isValid() ? settle.toInt() : 700);
    const QImage image = window.grabWindow();
    delete item;
    engine.clearComponentCache();
    const QString file =
        QStringLiteral("%1/%2-%3-%4-%5.png").arg(outDir, shot.area, shot.name, theme, locale);
    if (image.isNull() || !image.save(file)) {
        qWarning().noquote() << "could not write" << file;
        return false;
    }
    qInfo().noquote() << file;
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the app's screens and shared views to PNG."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                      QStringLiteral("dir"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/../shots")});
    parser.addOption({QStringLiteral("only"),
                      QStringLiteral("Only shots whose <area>-<name> holds this text."),
                      QStringLiteral("text")});
    parser.addOption({QStringLiteral("themes"), QStringLiteral("Themes, comma-separated."),
                      QStringLiteral("list"), QStringLiteral("light,dark")});
    parser.addOption({QStringLiteral("locales"), QStringLiteral("Languages, comma-separated."),
                      QStringLiteral("list"), QStringLiteral("vi,en,zh")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("The source tree."), QStringLiteral("dir"),
                      QStringLiteral(QUOLVA_SOURCE_DIR)});
    parser.process(app);

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quolva::loadAppFonts();
    const QString outDir = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    QDir().mkpath(outDir);
    const auto files =
        findShotFiles(parser.value(QStringLiteral("source")), parser.value(QStringLiteral("only")));
    if (files.isEmpty()) {
        qWarning("quolva-shots: no shot files found");
        return 1;
    }
    QQmlEngine engine;
    quolva::prepareQmlEngine(engine);
    int failures = 0;
    int written = 0;
    for (const ShotFile& shot : files) {
        for (const QString& theme : parser.value(QStringLiteral("themes")).split(QLatin1Char(','))) {
            for (const QString& locale : parser.value(QStringLiteral("locales")).split(QLatin1Char(','))) {
                if (renderShot(engine, shot, theme, locale, outDir))
                    ++written;
                else
                    ++failures;
            }
        }
    }
    qInfo("quolva-shots: %d pictures in %s, %d failed", written, qPrintable(outDir), failures);
    return failures == 0 ? 0 : 1;
}
