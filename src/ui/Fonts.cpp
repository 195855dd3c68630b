#include "Fonts.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

namespace quolva {

QString appFontsDirectory() {
    const QString custom = qEnvironmentVariable("QUOLVA_FONTS_DIR");
    if (!custom.isEmpty())
        return custom;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/share/fonts");
}

int loadAppFonts() {
    static int loaded = -1;
    if (loaded >= 0)
        return loaded;
    loaded = 0;
    QDirIterator it(appFontsDirectory(), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (QFontDatabase::addApplicationFont(it.next()) >= 0)
            ++loaded;
    }
    if (loaded == 0)
        qWarning().noquote() << "quolva: no font files found in" << appFontsDirectory();
    // The views name the families without spaces; CJK glyphs come from Noto.
    const QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(QStringLiteral("BeVietnamPro"),
                               QStringList{QStringLiteral("Be Vietnam Pro")} + cjk);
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
    return loaded;
}

void prepareQmlEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace quolva
