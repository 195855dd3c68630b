// Runs the fake backend on its own, for the demo:
//   fake-backend [--port 8443] [--out <folder>] [--links <file>] [--second-links <file>]
//                [--email <e>] [--password <p>]
// The folder (by default share/fake-backend beside the program) keeps the test CA
// (ca.pem, ca-key.pem) between runs, so a client that trusts ca.pem keeps trusting the
// server. With the default folder, the deployment setting
//   "caCertificateFile": "fake-backend/ca.pem"
// in share/deployment.json names it (relative paths start at that file's folder).
#include "AccountAnswers.h"
#include "FakeBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A fake Quolva backend over HTTPS on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."),
                                        QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Folder for the CA certificate (ca.pem) and its key."),
                                       QStringLiteral("folder"));
    const QCommandLineOption linksOption(
        QStringLiteral("links"),
        QStringLiteral("File of share links (one per line) the subscription serves."),
        QStringLiteral("file"));
    const QCommandLineOption secondLinksOption(
        QStringLiteral("second-links"),
        QStringLiteral("File of share links the account's second subscription serves."),
        QStringLiteral("file"));
    const QCommandLineOption emailOption(QStringLiteral("email"), QStringLiteral("The account's e-mail."),
                                         QStringLiteral("email"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"), QStringLiteral("The account's password."), QStringLiteral("password"));
    parser.addOption(portOption);
    parser.addOption(outOption);
    parser.addOption(linksOption);
    parser.addOption(secondLinksOption);
    parser.addOption(emailOption);
    parser.addOption(passwordOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "fake-backend: bad port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    const QString folder =
        parser.isSet(outOption)
            ? QDir(parser.value(outOption)).absolutePath()
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("share/fake-backend"));
    const auto authority = quolva::test::TestCertificateAuthority::loadOrCreate(folder);
    if (authority.isNull()) {
        std::fprintf(stderr, "fake-backend: cannot create or read the CA in %s\n", qPrintable(folder));
        return 1;
    }
    quolva::test::FakeBackend::Options options;
    options.authority = &authority;
    quolva::test::FakeBackend backend(options);
    const auto readLinks = [&parser](const QCommandLineOption& option, QString& list) {
        QFile links(parser.value(option));
        if (!links.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fake-backend: cannot read %s\n", qPrintable(links.fileName()));
            return false;
        }
        list = QString::fromUtf8(links.readAll());
        return true;
    };
    if (parser.isSet(linksOption) && !readLinks(linksOption, backend.account().subscriptionList))
        return 2;
    if (parser.isSet(secondLinksOption)) {
        if (!readLinks(secondLinksOption, backend.account().secondSubscriptionList))
            return 2;
        backend.account().secondSubscriptionToken =
            backend.account().subscriptionToken + QStringLiteral("-2");
    }
    if (parser.isSet(emailOption))
        backend.account().email = parser.value(emailOption);
    if (parser.isSet(passwordOption))
        backend.account().password = parser.value(passwordOption);
    // The demo machine appears in the account's device list once it signs in.
    backend.account().registerCallingDevices = true;
    // Password reset codes: Send issues a fixed code that the reset then accepts.
    const quolva::test::AccountAnswers accountAnswers(backend);
    if (!backend.start(static_cast<quint16>(port))) {
        std::fprintf(stderr, "fake-backend: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(backend.errorString()));
        return 1;
    }
    std::printf("fake-backend listening on %s\nCA certificate: %s\n", qPrintable(backend.baseUrl()),
                qPrintable(QDir(folder).filePath(QStringLiteral("ca.pem"))));
    std::fflush(stdout);
    return app.exec();
}
