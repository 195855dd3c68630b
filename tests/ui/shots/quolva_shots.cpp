// quolva-shots: renders every screen and shared view offscreen to PNG, in the
// light and dark themes and in Vietnamese, English and Chinese.
//
//   quolva-shots [--out DIR] [--only TEXT,...] [--exact] [--themes light,dark] [--locales vi,en,zh]
//                [--sizes WxH,...] [--window] [--list]
//
// The views come from the shot files tests/<area>/shots/*.qml of the source tree:
// each is a QML document whose root item is drawn in a window of its size (420 x
// 760 unless it sets width and height), or of each size that --sizes names. A root
// property `settleMs` sets how long to wait before the picture is taken (700 ms by
// default). Pictures are written as <area>-<file>-<theme>-<locale>.png, with
// --sizes as <area>-<file>-<W>x<H>[@<ratio>x]-<theme>-<locale>.png.
//
// Without --window the tool draws offscreen with the software renderer; with it,
// in a real window of the platform that the environment names (xcb under X) with
// the renderer the app gets there.
//
// A shot fails when the files of its folder give QML warnings. Every shot starts
// with an empty preference store in a private folder; a scene stores what it
// needs through Quolva.Shots (ShotStore, ShotBackend, DashboardShotServices).

#include "AppFrame.h"
#include "AppTexts.h"
#include "DashboardShotServices.h"
#include "Fonts.h"
#include "Navigator.h"
#include "SettingsProvider.h"
#include "ShotBackend.h"
#include "ShotStore.h"
#include "TextsBridge.h"
#include "Theme.h"
#include "ToastService.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct ShotFile {
    QString area;
    QString name;
    QString path;
};

QList<ShotFile> findShotFiles(const QString& sourceDir, const QStringList& only, bool exact) {
    QList<ShotFile> files;
    const QDir tests(sourceDir + QStringLiteral("/tests"));
    for (const QString& area : tests.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir shots(tests.filePath(area + QStringLiteral("/shots")));
        for (const QString& file : shots.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
            // Capitalised files are components that the shots of the folder share.
            if (file.at(0).isUpper())
                continue;
            ShotFile shot{area, QFileInfo(file).completeBaseName(), shots.filePath(file)};
            const QString id = shot.area + QLatin1Char('-') + shot.name;
            const auto matches = [&](const QString& part) { return exact ? id == part : id.contains(part); };
            if (only.isEmpty() || std::any_of(only.begin(), only.end(), matches))
                files << shot;
        }
    }
    return files;
}

// A window size asked for with --sizes; none draws each shot at its own size.
using ShotSize = std::optional<QSize>;

QList<ShotSize> parseSizes(const QString& text, bool* ok) {
    QList<ShotSize> sizes;
    *ok = true;
    if (text.isEmpty())
        return {std::nullopt};
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList wh = part.split(QLatin1Char('x'));
        const int width = wh.value(0).toInt();
        const int height = wh.value(1).toInt();
        if (wh.size() != 2 || width <= 0 || height <= 0) {
            *ok = false;
            return {};
        }
        sizes << QSize(width, height);
    }
    return sizes;
}

QString pictureName(const ShotFile& shot, const ShotSize& size, qreal ratio, const QString& theme,
                    const QString& locale) {
    QString sizeText;
    if (size) {
        sizeText = QStringLiteral("-%1x%2").arg(size->width()).arg(size->height());
        if (!qFuzzyCompare(ratio, 1.0))
            sizeText += QStringLiteral("@%1x").arg(ratio);
    }
    return QStringLiteral("%1-%2%3-%4-%5.png").arg(shot.area, shot.name, sizeText, theme, locale);
}

bool renderShot(QQmlEngine& engine, const ShotFile& shot, const ShotSize& size, const QString& theme,
                const QString& locale, const QString& outDir) {
    quolva::Theme::instance()->setDark(theme == QLatin1String("dark"));
    quolva::setAppTextsLanguage(locale);
    quolva::ToastService::instance()->dismissAll();
    quolva::shots::ShotStore::clear();

    // A warning from the scene's own files (a call the screen no longer has, say)
    // means the picture may not show the state the scene asks for.
    const QString sceneFolder =
        QUrl::fromLocalFile(QFileInfo(shot.path).absolutePath() + QLatin1Char('/')).toString();
    int sceneWarnings = 0;
    const QMetaObject::Connection watch =
        QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& warnings) {
            for (const QQmlError& warning : warnings)
                sceneWarnings += warning.url().toString().startsWith(sceneFolder) ? 1 : 0;
        });
    const auto stopWatching = qScopeGuard([&] { QObject::disconnect(watch); });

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
    const int width = size ? size->width() : (item->width() > 0 ? int(item->width()) : 420);
    const int height = size ? size->height() : (item->height() > 0 ? int(item->height()) : 760);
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
        outDir + QLatin1Char('/') + pictureName(shot, size, window.devicePixelRatio(), theme, locale);
    if (image.isNull() || !image.save(file)) {
        qWarning().noquote() << "could not write" << file;
        return false;
    }
    qInfo().noquote() << file;
    if (sceneWarnings > 0) {
        qWarning().noquote() << shot.path << "gave" << sceneWarnings << "warnings";
        return false;
    }
    return true;
}

void registerShotTypes() {
    static quolva::shots::ShotStore store;
    qmlRegisterSingletonInstance("Quolva.Shots", 1, 0, "ShotStore", &store);
    qmlRegisterType<quolva::shots::ShotBackend>("Quolva.Shots", 1, 0, "ShotBackend");
    qmlRegisterType<quolva::shots::DashboardShotServices>("Quolva.Shots", 1, 0, "DashboardShotServices");
}

bool hasArgument(int argc, char* argv[], const char* name) {
    return std::any_of(argv + 1, argv + argc, [name](const char* arg) { return qstrcmp(arg, name) == 0; });
}

} // namespace

int main(int argc, char* argv[]) {
    // The platform and the renderer are chosen before the application exists.
    if (!hasArgument(argc, argv, "--window")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the app's screens and shared views to PNG."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                      QStringLiteral("dir"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/../shots")});
    parser.addOption(
        {QStringLiteral("only"),
         QStringLiteral("Only shots whose <area>-<name> holds one of these texts (comma-separated)."),
         QStringLiteral("texts")});
    parser.addOption({QStringLiteral("exact"), QStringLiteral("--only names whole <area>-<name>s.")});
    parser.addOption({QStringLiteral("themes"), QStringLiteral("Themes, comma-separated."),
                      QStringLiteral("list"), QStringLiteral("light,dark")});
    parser.addOption({QStringLiteral("locales"), QStringLiteral("Languages, comma-separated."),
                      QStringLiteral("list"), QStringLiteral("vi,en,zh")});
    parser.addOption({QStringLiteral("sizes"),
                      QStringLiteral("Window sizes, comma-separated (WxH); each shot fills the window."),
                      QStringLiteral("list")});
    parser.addOption({QStringLiteral("window"),
                      QStringLiteral("Draw in a real window of the platform, with its renderer.")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("Print the shots' <area>-<name> and stop.")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("The source tree."), QStringLiteral("dir"),
                      QStringLiteral(QUOLVA_SOURCE_DIR)});
    parser.process(app);
    bool sizesOk = false;
    const QList<ShotSize> sizes = parseSizes(parser.value(QStringLiteral("sizes")), &sizesOk);
    if (!sizesOk) {
        qWarning("quolva-shots: --sizes takes WxH,WxH,...");
        return 2;
    }

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quolva::loadAppFonts();
    const QString outDir = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    QDir().mkpath(outDir);
    const auto files =
        findShotFiles(parser.value(QStringLiteral("source")),
                      parser.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts),
                      parser.isSet(QStringLiteral("exact")));
    if (files.isEmpty()) {
        qWarning("quolva-shots: no shot files found");
        return 1;
    }
    if (parser.isSet(QStringLiteral("list"))) {
        for (const ShotFile& shot : files)
            std::printf("%s-%s\n", qPrintable(shot.area), qPrintable(shot.name));
        return 0;
    }
    // The scenes' stored values live in a private folder, never in the user's file.
    const QTemporaryDir storeFolder;
    if (!storeFolder.isValid() || !quolva::shots::ShotStore::open(storeFolder.path())) {
        qWarning("quolva-shots: cannot open a preference store in a private folder");
        return 1;
    }
    registerShotTypes();
    QQmlEngine engine;
    quolva::prepareQmlEngine(engine);
    // Made now, not at a scene's first lookup: the model applies its own theme and
    // language when it is made, over those of the shot being drawn.
    quolva::readSettingsModel();
    int failures = 0;
    int written = 0;
    for (const ShotFile& shot : files) {
        for (const ShotSize& size : sizes) {
            for (const QString& theme : parser.value(QStringLiteral("themes")).split(QLatin1Char(','))) {
                for (const QString& locale :
                     parser.value(QStringLiteral("locales")).split(QLatin1Char(','))) {
                    if (renderShot(engine, shot, size, theme, locale, outDir))
                        ++written;
                    else
                        ++failures;
                }
            }
        }
    }
    qInfo("quolva-shots: %d pictures in %s, %d failed", written, qPrintable(outDir), failures);
    return failures == 0 ? 0 : 1;
}
