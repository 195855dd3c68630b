#include "Fonts.h"

#include "Theme.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

#include <future>
#include <utility>

namespace quolva {

QString appFontsDirectory() {
    const QString custom = qEnvironmentVariable("QUOLVA_FONTS_DIR");
    if (!custom.isEmpty())
        return custom;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/share/fonts");
}

namespace {

// The faces of the start screen's texts (AppText's default weight and the title's).
bool isStartFace(const QString& fileName) {
    return fileName == QLatin1String("BeVietnamPro_400Regular.ttf") ||
           fileName == QLatin1String("BeVietnamPro_500Medium.ttf");
}

enum class Faces { start, remaining };

bool isFontFile(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive);
}

int registerFaces(Faces faces) {
    int loaded = 0;
    // No name filters: they are regular expressions, a library the start does not need.
    QDirIterator it(appFontsDirectory(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!isFontFile(it.fileName()) || isStartFace(it.fileName()) != (faces == Faces::start))
            continue;
        if (QFontDatabase::addApplicationFont(path) >= 0)
            ++loaded;
    }
    return loaded;
}

void mapAppFamilies() {
    // The views name the families without spaces; CJK glyphs come from Noto.
    const QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(Theme::appFamily(), QStringList{QStringLiteral("Be Vietnam Pro")} + cjk);
    // The language choice's "中文" from the build's copy of just those glyphs of the bold
    // face (fonts/CMakeLists.txt): a first start then never opens the whole face. The
    // copy's family is our own, so no other text ever falls back to it.
    QFont::insertSubstitutions(
        Theme::languageNamesFamily(),
        QStringList{QStringLiteral("Be Vietnam Pro"), QStringLiteral("Quolva Start CJK")} + cjk);
    QFont::insertSubstitutions(
        QStringLiteral("IBMPlexMono"),
        QStringList{QStringLiteral("IBM Plex Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Be Vietnam Pro"), cjk);
    QFont::insertSubstitutions(QStringLiteral("IBM Plex Mono"), {QStringLiteral("Noto Sans Mono CJK SC")});
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont base(QStringLiteral("BeVietnamPro"));
        base.setPixelSize(14);
        QGuiApplication::setFont(base);
    }
}

std::future<int>& startFacesOnAWorker() {
    static std::future<int> loading;
    return loading;
}

} // namespace

StartFontsLoading::StartFontsLoading() {
    startFacesOnAWorker() = std::async(std::launch::async, [] { return registerFaces(Faces::start); });
}

StartFontsLoading::~StartFontsLoading() {
    if (startFacesOnAWorker().valid())
        startFacesOnAWorker().wait();
}

int loadStartFonts() {
    static bool done = false;
    if (std::exchange(done, true))
        return 0;
    std::future<int>& onAWorker = startFacesOnAWorker();
    const int loaded = onAWorker.valid() ? onAWorker.get() : registerFaces(Faces::start);
    mapAppFamilies();
    return loaded;
}

int loadRemainingAppFonts() {
    static bool done = false;
    if (std::exchange(done, true))
        return 0;
    const int loaded = registerFaces(Faces::remaining);
    if (loaded == 0)
        qWarning().noquote() << "quolva: no font files found in" << appFontsDirectory();
    return loaded;
}

int loadAppFonts() {
    static const int loaded = loadStartFonts() + loadRemainingAppFonts();
    return loaded;
}

void prepareQmlEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace quolva
