// Writes, one per line, every text a first start can show before a language is chosen:
// the names and second lines of the language choices (the same in every language) and,
// in the language the app starts in, the texts of the keys given (those the first
// screens name). The build makes the language choice's small CJK face from them.

#include "FirstRun.h"
#include "LocaleMessages.h"
#include "MessageCatalog.h"
#include "TextsBridge.h"

#include <QFile>
#include <QVariantMap>

#include <cstdio>

using namespace quolva;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: quolva-first-start-texts OUTPUT [KEY...]\n", stderr);
        return 2;
    }
    QStringList texts;
    for (const QVariant& choice : FirstRun::languages()) {
        const QVariantMap entry = choice.toMap();
        texts << entry.value(QStringLiteral("name")).toString()
              << entry.value(QStringLiteral("secondLine")).toString();
    }
    const QString startTable = resolveLocaleName(
        localeNameForLanguage({}), [](const QString& name) { return localeMessagesNames().contains(name); });
    const LocaleMessages* table = findLocaleMessages(startTable);
    if (!table) {
        std::fputs("quolva-first-start-texts: no table for the start language\n", stderr);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const Message* message = table->message(QString::fromLatin1(argv[i]));
        if (!message) {
            std::fprintf(stderr, "quolva-first-start-texts: no text %s\n", argv[i]);
            return 1;
        }
        texts << (*message)();
    }

    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(texts.join(u'\n').toUtf8() + '\n') < 0) {
        std::fprintf(stderr, "quolva-first-start-texts: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
