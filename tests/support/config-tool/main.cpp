// quolva-config: reads share links or custom JSON configurations, one per line,
// from standard input and prints each line's node document or its error. With
// --balanced it prints the load-balanced connection document of all lines instead.

#include "ConnectionConfig.h"
#include "NodeConfigDocument.h"
#include "RoutingRules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace quolva;

namespace {

// The added newline makes the file's content equal to what the same document looks like on
// standard output.
void writeFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(text.toUtf8());
    file.write("\n");
}

} // namespace

// The exit code is 2 for an unknown strategy or an unreadable rules file, both found before any
// input is read, and 1 when a line fails or a ConfigBuildError ends the run. Links skipped in a
// balanced document are only reported and still give 0.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the core configuration document of each share link or custom JSON configuration read from "
        "standard input, one per line; blank lines are skipped."));
    parser.addHelpOption();
    const QCommandLineOption balanced(
        QStringLiteral("balanced"),
        QStringLiteral("Print the load-balanced connection document of all lines."));
    const QCommandLineOption single(QStringLiteral("single"),
                                    QStringLiteral("Print the single connection document of each line."));
    const QCommandLineOption strategy(
        QStringLiteral("strategy"), QStringLiteral("leastPing, leastLoad or roundRobin (default leastPing)."),
        QStringLiteral("name"), QStringLiteral("leastPing"));
    const QCommandLineOption optimize(QStringLiteral("optimize"),
                                      QStringLiteral("Turn on Optimize Routing."));
    const QCommandLineOption rules(QStringLiteral("rules"),
                                   QStringLiteral("A routing rule set in its stored JSON form."),
                                   QStringLiteral("file"));
    const QCommandLineOption dns(QStringLiteral("dns"), QStringLiteral("DNS preset 0 to 3 (default 0)."),
                                 QStringLiteral("preset"), QStringLiteral("0"));
    const QCommandLineOption outDir(QStringLiteral("out-dir"),
                                    QStringLiteral("Also write each document to <dir>/node-<line>.json "
                                                   "(or balanced.json); <line> is the input line."),
                                    QStringLiteral("dir"));
    parser.addOptions({balanced, single, strategy, optimize, rules, dns, outDir});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // The name is checked in every mode, although plain node documents do not use it. Without the
    // option, value() returns the default leastPing.
    const auto chosenStrategy = loadBalancingStrategyByName(parser.value(strategy));
    if (!chosenStrategy) {
        err << "unknown strategy: " << parser.value(strategy) << "\n";
        return 2;
    }
    // Without --rules the default-constructed set goes to the builder.
    RoutingRuleSet ruleSet;
    if (parser.isSet(rules)) {
        QFile file(parser.value(rules));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << "\n";
            return 2;
        }
        ruleSet = parseRoutingRuleSet(QString::fromUtf8(file.readAll()));
    }
    // Only the DNS section of the current context is replaced. toInt() gives 0 for text that is
    // not a number, which is also the default preset.
    ConnectionConfigContext context = currentConnectionConfigContext();
    context.dnsSection = dnsSectionForPreset(parser.value(dns).toInt());
    const QString dir = parser.value(outDir);
    if (!dir.isEmpty())
        QDir().mkpath(dir);

    QStringList links;
    QList<int> lineNumbers; // of each link in the input, counted from 1
    QTextStream in(stdin);
    int lineNumber = 0;
    for (QString line; in.readLineInto(&line);) {
        ++lineNumber;
        if (!line.trimmed().isEmpty()) {
            links.append(line);
            lineNumbers.append(lineNumber);
        }
    }

    int failures = 0;
    try {
        if (parser.isSet(balanced)) {
            // Balanced and single mode share this builder: here it gets true and all links at
            // once, below it gets false and a list of one link.
            const ConfigBuildResult result = buildConnectionConfigNow(
                *chosenStrategy, true, parser.isSet(optimize), ruleSet, {}, links, context);
            // Parsing and printing again only changes the layout, to an indent of 2. ordered_json
            // keeps the builder's key order, where plain nlohmann::json would sort the keys.
            const QString text = jsonText(nlohmann::ordered_json::parse(result.configJson.toStdString()), 2);
            out << text << "\n";
            // These messages go to standard error so that standard output holds nothing but the
            // document.
            for (const QString& message : result.skippedMessages)
                err << "skipped: " << message << "\n";
            if (!dir.isEmpty())
                writeFile(dir + QStringLiteral("/balanced.json"), text);
            return 0;
        }
        for (int i = 0; i < links.size(); ++i) {
            QString text;
            // Each line has its own try, so a bad line prints its error in place of a document and
            // the loop goes on with the next one. The handler accepts any exception type and lets
            // describeConfigError turn it into text.
            try {
                if (parser.isSet(single)) {
                    const ConfigBuildResult result = buildConnectionConfigNow(
                        *chosenStrategy, false, parser.isSet(optimize), ruleSet, {}, {links.at(i)}, context);
                    text = jsonText(nlohmann::ordered_json::parse(result.configJson.toStdString()), 2);
                } else {
                    text = buildNodeConfig(links.at(i).trimmed(), context.dnsSection);
                }
            } catch (...) {
                ++failures;
                out << "error: line " << lineNumbers.at(i) << ": "
                    << describeConfigError(std::current_exception()) << "\n";
                continue;
            }
            out << text << "\n";
            if (!dir.isEmpty())
                writeFile(dir + QStringLiteral("/node-%1.json").arg(lineNumbers.at(i)), text);
        }
    } catch (const ConfigBuildError& e) {
        // Build errors of single lines are handled inside the loop, so this mainly serves the
        // balanced build, where one failure leaves no document to print.
        out << "error: " << e.message() << "\n";
        return 1;
    }
    out.flush();
    return failures == 0 ? 0 : 1;
}
