// The update screen as real QML against the fake HTTPS backend serving a package: both
// kinds, the download with and without a content length, the size floor, the checksum in
// its written forms, a missing checksum, a stalled answer, cancel, Retry and "Download
// Again", a disk that fills or refuses the package, the install's outcomes, and a barrier tap that does not
// close the screen.

#include "ApiErrorMessages.h"
#include "AppStrings.h"
#include "PackageFile.h"
#include "PackageInstall.h"
#include "SignalWait.h"
#include "UpdateScreenFixture.h"
#include "UpdateTexts.h"
#include "support/FakeTools.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskWait.h"
#include "support/TinyFileSystem.h"

#include <QFileInfo>
#include <sys/stat.h>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;

namespace {

// Serves package bodies from m_backend, opens the screen with an AppUpdateInfo from packageInfo,
// taps items by their object names, and compares the model with the texts and buttons shown. The
// backend's answer must be in place before the tap that requests it, so serveSized is called again
// between taps to change what the next request gets. waitDownloadEnded runs the event loop until
// the model stops downloading; only then are the error text and the files in the temporary folder
// checked. Replaced services and timings are set after the UpdateScreenUi is built and before the
// screen opens.
const QString kSizedPath = QStringLiteral("download/sized/quolva.DEB");

// Uses lstat, so a symbolic link is judged itself and not its target. The mask drops the file
// type: a regular file with st_mode 0100600 gives 0600. A path that cannot be read gives -1, which
// equals no real mode.
int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Prefixes of one shared body, so two sizes have different checksums although one content starts
// with the other. A size beyond the body gives the whole body.
QByteArray bodyOf(int size) {
    return FakeBackend::downloadBody().left(size);
}

} // namespace

// Lets the type travel through a QVariant, which the data columns and QFETCH need.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(quolva::test::FakeAnswer)

class TestUpdateScreen : public QObject {
    Q_OBJECT

    FakeBackend m_backend;

    // The version code 2 comes back in the screen's "1.0.1 (2)" and in the file name's
    // "update_2_". The sha256 must belong to the body served at path: packageSha() for the default
    // one, the hash of bodyOf(size) for kSizedPath.
    AppUpdateInfo packageInfo(const std::optional<QString>& sha256,
                              const QString& path = FakeBackend::downloadPath()) const {
        AppUpdateInfo info;
        info.versionName = QStringLiteral("1.0.1");
        info.versionCode = 2;
        info.link = m_backend.url(path);
        info.sha256 = sha256;
        info.page = m_backend.url(QStringLiteral("download"));
        return info;
    }
    QString packageSha() const { return sha256Hex(FakeBackend::downloadBody()); }

    // Replaces the answer for kSizedPath. With stallAfter left at -1 the whole body is sent; a
    // positive value makes the server hold on after that many bytes, which freezes a download at a
    // known point.
    void serveSized(int size, bool withLength = true, int stallAfter = -1) {
        FakeAnswer answer = FakeAnswer::text(bodyOf(size), "application/vnd.debian.binary-package");
        answer.withoutContentLength = !withLength;
        answer.stallAfterBytes = stallAfter;
        m_backend.setAnswer(kSizedPath, answer);
    }

    // Relies on the tap having set downloading already; called before that, it would return at
    // once.
    static void waitDownloadEnded(AppUpdateScreenModel* model) {
        QTRY_VERIFY_WITH_TIMEOUT(!model->downloading(), 10000);
    }

private Q_SLOTS:
    void initTestCase() { UpdateScreenUi::setUpProgram(m_backend); }

    // Clearing the request log lets a test claim that no request was made, since what it finds
    // there is its own.
    void init() {
        m_backend.clearSwitches();
        m_backend.clearRequests();
    }

    // Passing false to UpdateScreenUi selects the kind that sends the user to a web page; true
    // selects the one that downloads and installs.
    void manualKindOpensThePageAndCloses() {
        UpdateScreenUi ui(false);
        AppUpdateScreenModel* model = ui.open(packageInfo(packageSha()));
        QVERIFY(model);
        QCOMPARE(ui.textOf(QStringLiteral("update-version")), QStringLiteral("New version: 1.0.1 (2)"));
        QCOMPARE(ui.textOf(QStringLiteral("update-description")),
                 QStringLiteral("Open the download page to get the new version."));
        QVERIFY(!ui.shown(QStringLiteral("update-status")));
        QCOMPARE(ui.labelOf(QStringLiteral("update-main")), QStringLiteral("Open download page"));
        // A tap on the barrier does not close it.
        click(ui.item(QStringLiteral("modal-barrier")));
        // Leaves time for a close to take effect, so that the count below would notice it.
        QTest::qWait(300);
        QCOMPARE(ui.modalCount(), 1);
        ui.tap(QStringLiteral("update-main"));
        // The page wins over the package link when both are given, and comparing the whole list
        // also proves that it was opened once.
        QCOMPARE(ui.opened, QList<QUrl>{QUrl(m_backend.url(QStringLiteral("download")))});
        QTRY_COMPARE(ui.modalCount(), 0);
        // Escape is its Close while nothing runs.
        QTRY_VERIFY(!ui.item(QStringLiteral("update-screen")));
        ui.open(packageInfo(packageSha()));
        QTest::keyClick(&ui.view->window, Qt::Key_Escape);
        QTRY_COMPARE(ui.modalCount(), 0);
        // This kind leaves the download to the browser, so the backend must not have seen a
        // request for the package.
        QVERIFY(m_backend.requestsTo(FakeBackend::downloadPath()).isEmpty());
    }

    void manualKindWithoutPageOpensTheLinkOrSaysWhy() {
        UpdateScreenUi ui(false);
        AppUpdateInfo info = packageInfo(std::nullopt);
        // An empty page counts as no page, just like the reset one further down; both lead to the
        // link.
        info.page = QString();
        // Makes the attempt to open the browser fail, so the screen has to show the address for
        // the user to copy.
        ui.openSucceeds = false;
        ui.open(info);
        ui.tap(QStringLiteral("update-main"));
        QCOMPARE(ui.opened, QList<QUrl>{QUrl(*info.link)});
        QCOMPARE(ui.textOf(QStringLiteral("update-manual-error")),
                 QStringLiteral("Installation failed: ") + *info.link);
        QCOMPARE(ui.modalCount(), 1);
        // An address that does not parse is not handed to the browser.
        ui.opened.clear();
        // The bracket of the IPv6 host is never closed, so QUrl finds the address invalid.
        info.link = QStringLiteral("http://[::1");
        info.page.reset();
        ui.tap(QStringLiteral("update-close"));
        QTRY_VERIFY(!ui.item(QStringLiteral("update-screen")));
        // Opening would succeed now, so the error that follows can only come from the address
        // itself.
        ui.openSucceeds = true;
        ui.open(info);
        ui.tap(QStringLiteral("update-main"));
        QVERIFY(ui.opened.isEmpty());
        QCOMPARE(ui.textOf(QStringLiteral("update-manual-error")),
                 QStringLiteral("Installation failed: http://[::1"));
    }

    void downloadsWithAndWithoutContentLength_data() {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("content length") << true;
        QTest::newRow("no content length") << false;
    }
    // Takes one screen through a download held halfway, a cancel, and a full download by way of
    // Retry. The two rows differ in whether the total size is known, which decides on the total,
    // the progress value and the remaining time.
    void downloadsWithAndWithoutContentLength() {
        QFETCH(bool, withLength);
        UpdateScreenUi ui(true);
        const QByteArray body = bodyOf(200 * 1024);
        AppUpdateScreenModel* model = ui.open(packageInfo(sha256Hex(body), kSizedPath));
        QCOMPARE(ui.textOf(QStringLiteral("update-status")), QStringLiteral("Not downloaded"));
        QCOMPARE(ui.labelOf(QStringLiteral("update-main")), QStringLiteral("Download update"));
        QVERIFY(!ui.shown(QStringLiteral("update-install")) && !ui.shown(QStringLiteral("update-retry")));

        // Midway: the head and half the body, then the server holds on.
        serveSized(body.size(), withLength, 100 * 1024);
        ui.tap(QStringLiteral("update-main"));
        // The server sends exactly 102400 bytes and then holds on, so this count is reached and
        // stays, and the checks below see a steady state.
        QTRY_VERIFY_WITH_TIMEOUT(model->receivedBytes() == 100 * 1024, 5000);
        QCOMPARE(ui.textOf(QStringLiteral("update-status")), QStringLiteral("Downloading..."));
        QCOMPARE(ui.labelOf(QStringLiteral("update-main")), QStringLiteral("Downloading..."));
        // Main, Close and the close icon are all off during a transfer, which leaves Cancel as the
        // way out.
        QVERIFY(!ui.enabled(QStringLiteral("update-main")) && !ui.enabled(QStringLiteral("update-close")) &&
                !ui.enabled(QStringLiteral("update-close-icon")));
        QVERIFY(ui.shown(QStringLiteral("update-cancel")));
        if (withLength) {
            QCOMPARE(ui.textOf(QStringLiteral("update-downloaded")),
                     QStringLiteral("Downloaded: 100.00 KB / 200.00 KB"));
            QCOMPARE(model->progress(), 0.5);
            // A speed needs some time to be measured, so it is waited for. The remaining time
            // varies from run to run, and only its 11 leading characters are compared.
            QTRY_VERIFY(model->speed() > 0);
            QCOMPARE(ui.textOf(QStringLiteral("update-eta")).left(11), QStringLiteral("Remaining ~"));
        } else {
            QCOMPARE(ui.textOf(QStringLiteral("update-downloaded")), QStringLiteral("Downloaded: 100.00 KB"));
            // Without a total there is no fraction to show, so the bar only signals activity.
            QVERIFY(ui.item(QStringLiteral("update-progress"))->property("indeterminate").toBool());
            // Gives a remaining time that should not be there the chance to appear.
            QTest::qWait(200);
            QVERIFY(!ui.shown(QStringLiteral("update-eta")));
        }
        // Neither a barrier tap beside the panel nor Escape closes it.
        QTest::mouseClick(&ui.view->window, Qt::LeftButton, {}, QPoint(8, 750));
        QTest::keyClick(&ui.view->window, Qt::Key_Escape);
        QTest::qWait(300);
        QCOMPARE(ui.modalCount(), 1);
        QVERIFY(model->downloading());
        ui.tap(QStringLiteral("update-cancel"));
        // The partial file goes only when the aborted transfer has ended. Waiting for that here
        // keeps it out of the later count of files.
        QTRY_VERIFY(ui.filesInTemp().isEmpty());

        // The whole body.
        serveSized(body.size(), withLength);
        ui.tap(QStringLiteral("update-retry"));
        waitDownloadEnded(model);
        // Retry has cleared the error line that the cancel left behind.
        QCOMPARE(model->errorText(), QString());
        QCOMPARE(ui.textOf(QStringLiteral("update-status")), QStringLiteral("Downloaded"));
        // Even after the end, the text without a content length shows no total.
        QCOMPARE(ui.textOf(QStringLiteral("update-downloaded")),
                 withLength ? QStringLiteral("Downloaded: 200.00 KB / 200.00 KB")
                            : QStringLiteral("Downloaded: 200.00 KB"));
        QCOMPARE(ui.labelOf(QStringLiteral("update-main")), QStringLiteral("Download Again"));
        QVERIFY(ui.shown(QStringLiteral("update-install")) && !ui.shown(QStringLiteral("update-retry")));
        QVERIFY(!ui.shown(QStringLiteral("update-cancel")) && !ui.shown(QStringLiteral("update-eta")));

        // The file: alone in a private folder of its own, named after the version code.
        const QStringList files = ui.filesInTemp();
        QCOMPARE(files.size(), 1);
        QCOMPARE(*model->downloadedFile(), files.first());
        const QFileInfo file(files.first());
        QVERIFY(file.fileName().startsWith(QStringLiteral("update_2_")));
        QVERIFY(file.fileName().endsWith(QStringLiteral(".deb")));
        // Only the owner may enter the folder or read the file, so other users cannot swap the
        // package before it is installed.
        QCOMPARE(modeOf(file.absolutePath()), 0700);
        QCOMPARE(modeOf(file.filePath()), 0600);
        QVERIFY(verifyUpdateChecksum(files.first(), sha256Hex(body)));
        // The last request is the one made by Retry, as the cancelled download had sent one before
        // it.
        QCOMPARE(m_backend.requestsTo(kSizedPath).last().header("accept"), QByteArray("*/*"));
    }

    void sizeFloorAndChecksumForms_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("sha");
        QTest::addColumn<QString>("error");
        // The shown size is 102400 / 1024 = 100.00 KB, so the text reports the limit itself as too
        // small.
        const QString tooSmall = QStringLiteral("Update download failed: An unknown error occurred. Please "
                                                "try again. \u2014 Downloaded file is too "
                                                "small (100.00 KB), may be a bad download.");
        const QString mismatch =
            QStringLiteral("Update download failed: An unknown error occurred. Please try again. \u2014 The "
                           "downloaded file does "
                           "not match its checksum; it may be corrupted or tampered with.");
        // The checksum is right here, so the size alone causes the rejection: the floor is
        // exclusive, and 102400 bytes fail while 102401 pass.
        QTest::newRow("exactly 100 KiB") << 102400 << sha256Hex(bodyOf(102400)) << tooSmall;
        QTest::newRow("one byte more") << 102401 << sha256Hex(bodyOf(102401)) << QString();
        // Large enough to pass the floor, but hashed over one byte less than is served, so the
        // error must be the checksum's.
        QTest::newRow("one byte more, wrong checksum") << 102401 << sha256Hex(bodyOf(102400)) << mismatch;
        QTest::newRow("upper case") << 150000 << sha256Hex(bodyOf(150000)).toUpper() << QString();
        // Blanks and a line end around the digits are ignored, as is upper case in the row before.
        QTest::newRow("blank padded")
            << 150000 << QStringLiteral("  %1\n ").arg(sha256Hex(bodyOf(150000))) << QString();
    }
    void sizeFloorAndChecksumForms() {
        QFETCH(int, size);
        QFETCH(QString, sha);
        QFETCH(QString, error);
        UpdateScreenUi ui(true);
        serveSized(size);
        AppUpdateScreenModel* model = ui.open(packageInfo(sha, kSizedPath));
        ui.tap(QStringLiteral("update-main"));
        waitDownloadEnded(model);
        QCOMPARE(model->errorText(), error);
        // An accepted file is offered for installing, while a rejected one takes the screen back
        // to its state before the download, plus the error and Retry.
        if (error.isEmpty()) {
            QCOMPARE(ui.filesInTemp().size(), 1);
            QVERIFY(ui.shown(QStringLiteral("update-install")));
        } else {
            // The rejected file and its folder are gone.
            QVERIFY(ui.foldersInTemp().isEmpty());
            QVERIFY(!model->downloadedFile());
            QCOMPARE(ui.textOf(QStringLiteral("update-status")), QStringLiteral("Not downloaded"));
            QCOMPARE(ui.labelOf(QStringLiteral("update-main")), QStringLiteral("Download update"));
            QVERIFY(ui.shown(QStringLiteral("update-retry")) && !ui.shown(QStringLiteral("update-install")));
            QVERIFY(ui.enabled(QStringLiteral("update-close")));
        }
    }

    // An absent, an empty and a blank checksum must all be treated as missing.
    void missingChecksumNeverDownloads_data() {
        QTest::addColumn<std::optional<QString>>("sha");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral("   "));
    }
    void missingChecksumNeverDownloads() {
        QFETCH(std::optional<QString>, sha);
        UpdateScreenUi ui(true);
        AppUpdateScreenModel* model = ui.open(packageInfo(sha));
        ui.tap(QStringLiteral("update-main"));
        // Compared right after the tap, without waiting for a transfer, because the refusal comes
        // before any download starts.
        QCOMPARE(model->errorText(),
                 QStringLiteral("The server did not provide a checksum (sha256) for this update."));
        QVERIFY(!model->downloading());
        QVERIFY(ui.shown(QStringLiteral("update-retry")));
        // A request sent by mistake would reach the backend within this time and show up in its
        // log.
        QTest::qWait(200);
        QVERIFY(m_backend.requestsTo(FakeBackend::downloadPath()).isEmpty());
        QVERIFY(ui.foldersInTemp().isEmpty());
    }

    void failedTransfers_data() {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("reason");
        // The expected texts are built with the app's own apiErrorMessage, so this test checks
        // which error is reported and leaves its wording to that function.
        ApiError timeout;
        timeout.kind = ApiErrorKind::receiveTimeout;
        timeout.cause = ApiErrorCause::timeout;
        QTest::newRow("stalled past the limit") << FakeAnswer::stalled() << apiErrorMessage(timeout);
        QTest::newRow("HTTP 404") << FakeAnswer::error(404, QStringLiteral("gone"))
                                  << QStringLiteral(
                                         "An unknown error occurred. Please try again. \u2014 HTTP 404");
        FakeAnswer dropped;
        dropped.dropConnection = true;
        QTest::newRow("connection dropped")
            << dropped << apiErrorMessage(transportError(QNetworkReply::RemoteHostClosedError, QString()));
        // Sends 100 of 300 KiB and then nothing more. Unlike a refused request, this leaves a
        // partial file that has to be removed.
        FakeAnswer midway = FakeAnswer::text(bodyOf(300 * 1024), "application/vnd.debian.binary-package");
        midway.stallAfterBytes = 100 * 1024;
        QTest::newRow("stalled midway") << midway << apiErrorMessage(timeout);
    }
    void failedTransfers() {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, reason);
        UpdateScreenUi ui(true);
        // Shortens the allowed silence between pieces of the body to 600 ms, so the stalled rows
        // end well within the 10 seconds of waitDownloadEnded.
        appUpdateScreenServices().timings.bodyIdle = std::chrono::milliseconds(600);
        m_backend.setAnswer(FakeBackend::downloadPath(), answer);
        AppUpdateScreenModel* model = ui.open(packageInfo(packageSha()));
        ui.tap(QStringLiteral("update-main"));
        waitDownloadEnded(model);
        QCOMPARE(model->errorText(), QStringLiteral("Update download failed: ") + reason);
        // The folder made for the download has to go along with the file, whatever point the
        // transfer had reached.
        QVERIFY(ui.foldersInTemp().isEmpty());
        QVERIFY(ui.shown(QStringLiteral("update-retry")));
    }

    // A temporary folder on a disk that fills midway, or that refuses every write: the
    // download fails with the reason, keeps no file, and offers Retry, never Install.
    void aDiskThatRefusesThePackageKeepsNothing_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full midway") << false << QStringLiteral("No space left on device");
        QTest::newRow("read-only") << true << QStringLiteral("The temporary folder cannot be used");
    }
    void aDiskThatRefusesThePackageKeepsNothing() {
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        UpdateScreenUi ui(true);
        TinyFileSystem tiny(ui.tempPath(), 160);
        // Holds a mount in the read-only row alone. Being declared after tiny it is destroyed
        // first, so the upper mount is undone before the lower one, and both before the folder of
        // ui.
        std::optional<ReadOnlyFolder> refusing;
        if (readOnly)
            refusing.emplace(ui.tempPath());
        // Mounting needs rights that an ordinary test run may not have; the test is then skipped,
        // not failed.
        if (!tiny.mounted() || (refusing && !refusing->mounted()))
            QSKIP("the temporary folder cannot be mounted here (needs root)");
        // 400 KiB is more than the small file system can hold, so the write fails after the
        // transfer has begun.
        serveSized(400 * 1024);
        AppUpdateScreenModel* model = ui.open(packageInfo(sha256Hex(bodyOf(400 * 1024)), kSizedPath));
        ui.tap(QStringLiteral("update-main"));
        waitDownloadEnded(model);
        // Only the opening and the reason are compared; the text between them is left open.
        QVERIFY2(model->errorText().startsWith(QStringLiteral("Update download failed: ")) &&
                     model->errorText().contains(reason),
                 qPrintable(model->errorText()));
        QVERIFY(ui.foldersInTemp().isEmpty());
        QVERIFY(!model->downloadedFile());
        QVERIFY(ui.shown(QStringLiteral("update-retry")) && !ui.shown(QStringLiteral("update-install")));
    }

    void cancelRetryAndDownloadAgainDeleteTheOldFile() {
        UpdateScreenUi ui(true);
        serveSized(200 * 1024, true, 60 * 1024);
        AppUpdateScreenModel* model = ui.open(packageInfo(sha256Hex(bodyOf(200 * 1024)), kSizedPath));
        ui.tap(QStringLiteral("update-main"));
        // Holding the server at 60 KiB makes sure there is a running transfer and a partial file
        // to cancel.
        QTRY_VERIFY_WITH_TIMEOUT(model->receivedBytes() == 60 * 1024, 5000);
        QCOMPARE(ui.filesInTemp().size(), 1);
        ui.tap(QStringLiteral("update-cancel"));
        // The cancel shows its result at once, before the transfer has wound down; the removal of
        // the file is waited for separately.
        QCOMPARE(model->errorText(), QStringLiteral("Download cancelled."));
        QVERIFY(!model->downloading());
        // The interrupted transfer ends: its partial file goes, the cancel's line stays.
        QTRY_VERIFY(ui.foldersInTemp().isEmpty());
        // The aborted transfer ends with an error of its own, and this gives it time to overwrite
        // the cancel's line if it were let through.
        QTest::qWait(100);
        QCOMPARE(model->errorText(), QStringLiteral("Download cancelled."));
        QVERIFY(ui.shown(QStringLiteral("update-retry")) && ui.enabled(QStringLiteral("update-close")));

        serveSized(200 * 1024);
        ui.tap(QStringLiteral("update-retry"));
        waitDownloadEnded(model);
        const QString first = *model->downloadedFile();
        QVERIFY(QFile::exists(first));
        QTest::qWait(1100); // a new second, a new name
        // The main button now reads "Download Again": the former package is deleted and just the
        // new one remains.
        ui.tap(QStringLiteral("update-main"));
        waitDownloadEnded(model);
        QVERIFY(!QFile::exists(first));
        QCOMPARE(ui.filesInTemp(), QStringList{*model->downloadedFile()});
        QCOMPARE(model->errorText(), QString());
    }

    // The install through a fake pkexec whose prompt the user dismisses.
    void installOutcomes() {
        UpdateScreenUi ui(true);
        QTemporaryDir logDir;
        const QString log = logDir.filePath(QStringLiteral("tools.log"));
        logFakeToolsTo(log);
        // The fake pkexec exits with this code in place of running the tool, so the log below
        // holds a pkexec line and none from apt-get.
        qputenv("QUOLVA_FAKE_PKEXEC_EXIT", "126");
        PrivilegedLauncher launcher;
        const ToolLookup fakeTool = [](const QString& name) -> std::optional<QString> {
            return fakeToolsFolder() + u'/' + name;
        };
        launcher.setPrivilegeToolLookup(fakeTool);
        // Starts from the real tools and replaces the launcher, the lookup and the exit; the
        // detached start stays real, but a cancelled install does not get that far.
        PackageInstallTools tools = defaultPackageInstallTools();
        tools.launcher = &launcher;
        tools.findPackageTool = fakeTool;
        tools.exitApp = [] { QFAIL("the app must not exit after a cancelled install"); };
        // Copies tools, but these still point to launcher, so the install has to end before this
        // function returns.
        appUpdateScreenServices().installPackage = [tools](QString file) {
            return installLinuxPackage(file, tools);
        };
        QStringList calls;
        // Adds what the tools have logged by the time it is called. Had pkexec run earlier, its
        // line would follow "stop" in calls and the comparison below would fail.
        const BeforeInstall stop = [&]() -> QCoro::Task<> {
            calls.append(QStringLiteral("stop"));
            calls.append(fakeToolLog(log));
            co_return;
        };
        AppUpdateScreenModel* model = ui.open(packageInfo(packageSha()), stop);
        ui.tap(QStringLiteral("update-main"));
        waitDownloadEnded(model);
        const QString file = *model->downloadedFile();
        ui.tap(QStringLiteral("update-install"));
        QTRY_VERIFY(!model->installing());
        // The connection was stopped before pkexec ran.
        QCOMPARE(calls, QStringList{QStringLiteral("stop")});
        QCOMPARE(fakeToolLog(log),
                 QStringList{QStringLiteral("pkexec\t%1/apt-get\tinstall\t-y\t--allow-downgrades\t%2")
                                 .arg(fakeToolsFolder(), file)});
        // The variable belongs to the whole process and would otherwise affect later installs.
        qunsetenv("QUOLVA_FAKE_PKEXEC_EXIT");
        QCOMPARE(model->errorText(),
                 QStringLiteral("Installation failed: An unknown error occurred. Please try "
                                "again. \u2014 Cancelled"));
        // The package is still on disk, so the status stays "Downloaded" although Retry has taken
        // the place of Install.
        QCOMPARE(ui.textOf(QStringLiteral("update-status")), QStringLiteral("Downloaded"));
        QCOMPARE(ui.labelOf(QStringLiteral("update-main")), QStringLiteral("Download Again"));
        QVERIFY(ui.shown(QStringLiteral("update-retry")) && !ui.shown(QStringLiteral("update-install")));
        // The downloaded file stays after a failed install; Retry downloads a fresh one.
        QVERIFY(QFile::exists(file));
        // Over a second passes so that the new file gets a name of its own, and the check that the
        // old path is gone means something.
        QTest::qWait(1100);
        ui.tap(QStringLiteral("update-retry"));
        waitDownloadEnded(model);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(ui.filesInTemp().size(), 1);
    }

    // A small window: the panel 16 from each side; a large one: a centred column of 560.
    void windowSizes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("panelWidth");
        QTest::newRow("800x600") << 800 << 600 << qreal(560);
        // 420 - 2 * 16 = 388 is below the limit of 560, so here the margins decide the width; in
        // the other two rows the limit does.
        QTest::newRow("420x760") << 420 << 760 << qreal(388);
        QTest::newRow("1920x1080") << 1920 << 1080 << qreal(560);
    }
    void windowSizes() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qreal, panelWidth);
        UpdateScreenUi ui(true, width, height);
        // Keeps the download at 120 of 200 KiB, so the panel is measured and pictured with its
        // progress rows in view.
        serveSized(200 * 1024, true, 120 * 1024);
        AppUpdateScreenModel* model = ui.open(packageInfo(sha256Hex(bodyOf(200 * 1024)), kSizedPath));
        ui.tap(QStringLiteral("update-main"));
        QTRY_VERIFY_WITH_TIMEOUT(model->receivedBytes() == 120 * 1024, 5000);
        QQuickItem* panel = ui.item(QStringLiteral("update-title"));
        // Climbs from the title to the nearest ancestor with a radius of 26, which marks the
        // panel. Items without that property read as 0 and are passed over, and panel ends up null
        // if none matches.
        while (panel && panel->property("radius").toReal() != 26)
            panel = panel->parentItem();
        QVERIFY(panel);
        QCOMPARE(panel->width(), panelWidth);
        // The left edge is half of the free width: (420 - 388) / 2 = 16, (800 - 560) / 2 = 120 and
        // (1920 - 560) / 2 = 680. The top stays at 18 in every size.
        QCOMPARE(panel->mapToScene(QPointF(0, 0)), QPointF((width - panelWidth) / 2, 18));
        ui.saveShot(QStringLiteral("update-window-%1x%2").arg(width).arg(height));
        // Ends the transfer that the server is still holding open before the screen is taken down.
        ui.tap(QStringLiteral("update-cancel"));
    }

    void installingHoldsTheScreen() {
        UpdateScreenUi ui(true);
        // The install ends when the gate fires.
        QTimer gate;
        gate.setSingleShot(true);
        // The coroutine reaches gate through the lambda's captures, which live in the lambda and
        // not in the coroutine's frame. The service must therefore stay set until the install has
        // ended.
        appUpdateScreenServices().installPackage = [&](QString) -> QCoro::Task<std::optional<ApiError>> {
            SignalWait released(&gate, &QTimer::timeout);
            co_await released;
            co_return std::nullopt;
        };
        AppUpdateScreenModel* model = ui.open(packageInfo(packageSha()));
        ui.tap(QStringLiteral("update-main"));
        waitDownloadEnded(model);
        ui.tap(QStringLiteral("update-install"));
        QTRY_VERIFY(model->installing());
        QCOMPARE(ui.textOf(QStringLiteral("update-status")), QStringLiteral("Installing..."));
        QCOMPARE(ui.labelOf(QStringLiteral("update-main")), QStringLiteral("Download Again"));
        QVERIFY(!ui.enabled(QStringLiteral("update-main")) && !ui.enabled(QStringLiteral("update-close")));
        QVERIFY(!ui.shown(QStringLiteral("update-install")) && !ui.shown(QStringLiteral("update-retry")));
        // Calls the model directly, past the disabled button, to show that the model itself
        // refuses to close during an install.
        model->close();
        QCOMPARE(ui.modalCount(), 1);
        // A zero timeout fires on the next turn of the event loop, which the wait below runs.
        gate.start(0);
        // The install has to end here, since gate is a local that the waiting coroutine still
        // uses.
        QTRY_VERIFY(!model->installing());
    }
};

// Creates a GUI application, which the QML window of these tests needs.
QTEST_MAIN(TestUpdateScreen)
#include "tst_update_screen.moc"
