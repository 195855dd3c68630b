// The sudo password dialog as the app shows it: the real QML page in the root view's modal layer,
// driven by clicks and keys, first against a password check the test decides, then through the
// app's shared tunnel helper with pkexec refused and a fake sudo.

#include "../ui/QuickTestSupport.h"
#include "AppFrame.h"
#include "AppTexts.h"
#include "Fonts.h"
#include "ModalSudoPasswordPrompt.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "SudoPasswordPrompt.h"
#include "TextsBridge.h"
#include "TunnelHelper.h"
#include "support/FakeTools.h"
#include "support/TestFiles.h"

#include <QAccessible>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quolva;
using namespace quolva::testing;
using namespace std::chrono_literals;

// A failed QVERIFY only returns from the function it stands in, so after a failure in openDialog()
// the test itself would run on without a page. The macro checks for that and returns from the
// test; the do/while makes it a single statement.
#define OPEN_DIALOG()                                                                                        \
    do {                                                                                                     \
        openDialog();                                                                                        \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (0)

namespace {

// The password check of a test: counts its calls and answers when the test says so.
class CheckGate : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    QString checked;
    // Nothing is queued: an answer given while no check is waiting is lost, so a test starts a
    // check first.
    void answer(bool passed) { Q_EMIT decided(passed); }
Q_SIGNALS:
    void decided(bool passed);
};

// A QCoro task runs at once up to its first co_await, so calls and checked are up to date before
// the caller gets the task. The text is taken by value because the coroutine outlives the caller's
// argument; the gate is a plain pointer and has to stay alive until the check has ended.
QCoro::Task<bool> gatedCheck(CheckGate* gate, QString text) {
    ++gate->calls;
    gate->checked = text;
    const bool passed = co_await qCoro(gate, &CheckGate::decided);
    co_return passed;
}

// Every message of the process, to show that no password reaches the debug output.
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;
// Keeps a copy and passes the message on to the handler installed before, so the normal test
// output is not lost.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_messages << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// Runs the whole app once per test: init() starts a fresh engine with its root window, cleanup()
// takes it down. Engine, gate and dialog belong to one test, while m_prompt, the temporary folder
// and the app's shared objects live on across tests.
class TestSudoPrompt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dialogShowsTheTextsAndAnObscuredField();
    void allowChecksOnceAndShowsTheRingWhileBusy();
    void wrongPasswordKeepsTheDialogForAnotherTry();
    void submitNeedsText();
    void cancelClosesWithNoPassword();
    void pageClosedElsewhereEndsThePrompt_data();
    void pageClosedElsewhereEndsThePrompt();
    void noModalLayerMeansNoPrompt();
    void tunnelLaunchAsksForThePasswordWhenPkexecIsRefused();
    void cancelledDialogCancelsTheLaunch();

private:
    void start();
    // A new dialog handed to the app's prompt; false when it was not shown.
    bool presentDialog();
    // Presents a dialog and waits until its page has faded in (use through OPEN_DIALOG).
    void openDialog();
    // The page is looked up anew on each call; null means no window or no dialog page, which is
    // how tests notice that it has gone.
    QQuickItem* page() const {
        return window() ? findItem(window()->contentItem(), QStringLiteral("sudo-dialog")) : nullptr;
    }
    QQuickItem* item(const char* name) const { return findItem(page(), QString::fromLatin1(name)); }
    QQuickWindow* window() const {
        return m_engine && !m_engine->rootObjects().isEmpty()
                   ? qobject_cast<QQuickWindow*>(m_engine->rootObjects().first())
                   : nullptr;
    }
    // Key events go to the item with the focus, so typing waits until the field has it. typeKeys()
    // skips this step and relies on the focus already being right.
    void typeText(const QString& text) {
        QQuickItem* field = item("sudo-password");
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        typeKeys(text);
    }
    void typeKeys(const QString& text) {
        // toLatin1() gives 0 for characters outside Latin-1, so the text must stay within that
        // set.
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }
    QString text(const char* name) const {
        QQuickItem* it = item(name);
        return it ? it->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    QString storeFile() const {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/quolva/preferences.json");
    }
    QString writeScript(const QString& name, const QByteArray& body) {
        return test::writeTestFile(m_dir, name, "#!/bin/sh\n" + body, true);
    }
    QStringList toolLog() const { return test::fakeToolLog(m_dir.filePath(QStringLiteral("tools.log"))); }
    void useFakeTools();

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // QPointer turns null when the object is deleted elsewhere, so the deletes in cleanup() cannot
    // hit an object twice.
    QPointer<CheckGate> m_gate;
    QPointer<SudoPasswordDialog> m_dialog;
    ModalSudoPasswordPrompt m_prompt;
    QTemporaryDir m_dir;
};

void TestSudoPrompt::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The style has to be set before any QML that uses Qt Quick Controls is loaded, so it comes
    // ahead of start().
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadAppFonts();
    g_previousHandler = qInstallMessageHandler(&keepMessage);
}

void TestSudoPrompt::init() {
    // The shared store and navigator are reset and the file is removed before start() opens the
    // store again, so that settings and modal pages of the last test do not reach this one.
    resetPreferenceStoreForTesting();
    Navigator::instance()->resetForTesting();
    QFile::remove(storeFile());
    m_gate = new CheckGate;
    start();
}

void TestSudoPrompt::cleanup() {
    // The engine goes first, so the QML page is gone before the dialog it shows. The short wait
    // lets deferred deletions run, and the gate goes last because a check started by the dialog
    // holds a plain pointer to it.
    m_engine.reset();
    QTest::qWait(50);
    delete m_dialog.data();
    delete m_gate.data();
    // These objects outlive the test: empty seams remove the fakes, and a password that passed
    // must not carry over to the next launch.
    sharedTunnelHelper()->setSeams({});
    sharedPrivilegedLauncher()->forgetSudoPassword();
}

// The order matters: the store has to be open to take the locale, and the locale has to be stored
// before the app starts, so that the English texts compared here do not depend on the machine. The
// code en comes out as the locale en_US.
void TestSudoPrompt::start() {
    QVERIFY(QCoro::waitFor(openPreferenceStore()));
    QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kLocale, QStringLiteral("en"))));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    QVERIFY(QCoro::waitFor(startApp(*m_engine)));
    QVERIFY(window());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QCOMPARE(AppTexts::instance()->localeName(), QStringLiteral("en_US"));
}

bool TestSudoPrompt::presentDialog() {
    CheckGate* gate = m_gate;
    m_dialog = new SudoPasswordDialog(
        QStringLiteral("Quolva needs administrator (sudo) permission to set up RoruZed. Please enter your "
                       "Linux account password to continue."),
        [gate](QString text) { return gatedCheck(gate, std::move(text)); }, &sudoPromptText);
    return m_prompt.present(m_dialog);
}

void TestSudoPrompt::openDialog() {
    QVERIFY(presentDialog());
    QVERIFY(page());
    QVERIFY(page()->parentItem());
    // The modal page fades in over 220 ms; clicks land where the items end up.
    QTRY_COMPARE(page()->parentItem()->opacity(), 1.0);
}

void TestSudoPrompt::dialogShowsTheTextsAndAnObscuredField() {
    OPEN_DIALOG();
    QCOMPARE(Navigator::instance()->modalCount(), 1);
    QCOMPARE(text("sudo-title"), QStringLiteral("Access Permission Required"));
    QCOMPARE(text("sudo-body"), m_dialog->body());
    QCOMPARE(text("sudo-notice"),
             QStringLiteral("The password is used once to grant permission and is automatically cleared when "
                            "you close the app."));
    QCOMPARE(text("sudo-allow-label"), QStringLiteral("Allow"));
    // Interactive items are named for assistive technology.
    const std::pair<const char*, const char*> named[] = {
        {"sudo-password", "Password"}, {"sudo-cancel", "Cancel"}, {"sudo-allow", "Allow"}};
    for (const auto& [name, accessible] : named) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item(name));
        QVERIFY2(face, name);
        QCOMPARE(face->text(QAccessible::Name), QString::fromLatin1(accessible));
    }
    QQuickItem* field = item("sudo-password");
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Password"));
    QCOMPARE(field->property("echoMode").toInt(), 2); // TextInput.Password
    QCOMPARE(field->property("passwordCharacter").toString(), QStringLiteral("\u2022"));
    QVERIFY(field->hasActiveFocus());
    QVERIFY(!isShown(item("sudo-error")));
    QVERIFY(isShown(item("sudo-allow-label")));
    QVERIFY(!isShown(item("sudo-allow-ring")));

    // The field shows dots, never the text; the dialog holds what was typed.
    typeText(QStringLiteral("s3cr3t"));
    QCOMPARE(m_dialog->text(), QStringLiteral("s3cr3t"));
    QCOMPARE(field->property("displayText").toString(), QString(6, QChar(0x2022)));
    QVERIFY(QAccessible::queryAccessibleInterface(field)->state().passwordEdit);

    // A tap beside the card, on the dimmed barrier, leaves the dialog open.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // Gives a dismissal time to take effect, so that the checks below would notice one.
    QTest::qWait(300);
    QVERIFY(m_dialog->isOpen());
    QCOMPARE(Navigator::instance()->modalCount(), 1);
    QVERIFY(page());
    QCOMPARE(m_gate->calls, 0);
}

void TestSudoPrompt::allowChecksOnceAndShowsTheRingWhileBusy() {
    OPEN_DIALOG();
    typeText(QStringLiteral("hunter2"));
    click(item("sudo-allow"));
    // The check has already counted itself here, since it runs up to its wait within the click; it
    // stays pending until answer().
    QCOMPARE(m_gate->calls, 1);
    QCOMPARE(m_gate->checked, QStringLiteral("hunter2"));
    QVERIFY(m_dialog->busy());
    QTRY_VERIFY(isShown(item("sudo-allow-ring")));
    QVERIFY(!isShown(item("sudo-allow-label")));
    QVERIFY(!item("sudo-allow")->isEnabled());
    QVERIFY(!item("sudo-cancel")->isEnabled());
    QVERIFY(item("sudo-password")->property("readOnly").toBool());

    // While the check runs, neither action nor the Enter key does anything.
    click(item("sudo-allow"));
    click(item("sudo-cancel"));
    QTest::keyClick(window(), Qt::Key_Return);
    QCOMPARE(m_gate->calls, 1);
    QVERIFY(m_dialog->isOpen());

    // The right password closes the dialog with it, and the page goes away.
    m_gate->answer(true);
    QTRY_VERIFY(!m_dialog->isOpen());
    QCOMPARE(m_dialog->result(), std::optional<QString>(QStringLiteral("hunter2")));
    QCOMPARE(Navigator::instance()->modalCount(), 0);
    QTRY_VERIFY(!page());
}

void TestSudoPrompt::wrongPasswordKeepsTheDialogForAnotherTry() {
    OPEN_DIALOG();
    typeText(QStringLiteral("wrong"));
    // The keyboard's submit key checks as Allow does.
    QTest::keyClick(window(), Qt::Key_Return);
    QCOMPARE(m_gate->calls, 1);
    m_gate->answer(false);
    QTRY_VERIFY(!m_dialog->busy());
    QVERIFY(m_dialog->isOpen());
    QCOMPARE(Navigator::instance()->modalCount(), 1);
    QTRY_VERIFY(isShown(item("sudo-error")));
    QCOMPARE(text("sudo-error"), QStringLiteral("Incorrect password"));
    QVERIFY(isShown(item("sudo-allow-label")));
    QVERIFY(!isShown(item("sudo-allow-ring")));
    QVERIFY(item("sudo-allow")->isEnabled());
    QVERIFY(item("sudo-cancel")->isEnabled());
    QQuickItem* field = item("sudo-password");
    QVERIFY(!field->property("readOnly").toBool());
    QCOMPARE(field->property("text").toString(), QStringLiteral("wrong"));
    QVERIFY(field->hasActiveFocus());

    // Typing clears the error; the next try goes with the corrected text.
    QTest::keyClick(window(), Qt::Key_Backspace);
    QTRY_VERIFY(!isShown(item("sudo-error")));
    QCOMPARE(m_dialog->errorText(), QString());
    // Backspace left wron, so these keys make wronER. typeKeys() does not set the focus, which
    // shows that the field kept it.
    typeKeys(QStringLiteral("ER"));
    click(item("sudo-allow"));
    QCOMPARE(m_gate->calls, 2);
    QCOMPARE(m_gate->checked, QStringLiteral("wronER"));
    m_gate->answer(true);
    QTRY_COMPARE(m_dialog->result(), std::optional<QString>(QStringLiteral("wronER")));
    QTRY_COMPARE(Navigator::instance()->modalCount(), 0);
}

// With an empty field neither Allow nor Return may start a check, so the gate stays at zero and
// the dialog stays idle and open.
void TestSudoPrompt::submitNeedsText() {
    OPEN_DIALOG();
    click(item("sudo-allow"));
    QTest::keyClick(window(), Qt::Key_Return);
    QCOMPARE(m_gate->calls, 0);
    QVERIFY(!m_dialog->busy());
    QVERIFY(!isShown(item("sudo-allow-ring")));
    QVERIFY(m_dialog->isOpen());
}

void TestSudoPrompt::cancelClosesWithNoPassword() {
    OPEN_DIALOG();
    typeText(QStringLiteral("half"));
    click(item("sudo-cancel"));
    QVERIFY(!m_dialog->isOpen());
    QCOMPARE(m_dialog->result(), std::nullopt);
    QCOMPARE(m_gate->calls, 0);
    QCOMPARE(Navigator::instance()->modalCount(), 0);
    QTRY_VERIFY(!page());
}

// The check column says whether a check is started before the page closes, passes how it is
// answered afterwards. The idle row gets no answer, so its false only selects the expected empty
// result.
void TestSudoPrompt::pageClosedElsewhereEndsThePrompt_data() {
    QTest::addColumn<int>("check"); // 0 none running, 1 running and fails, 2 running and passes
    QTest::addColumn<bool>("passes");
    QTest::newRow("idle") << 0 << false;
    QTest::newRow("check running, wrong password") << 1 << false;
    QTest::newRow("check running, right password") << 1 << true;
}

// Another route closing the modal (a navigation, the window going) must not leave the launch
// waiting for a dialog that nobody sees.
void TestSudoPrompt::pageClosedElsewhereEndsThePrompt() {
    QFETCH(int, check);
    QFETCH(bool, passes);
    OPEN_DIALOG();
    typeText(QStringLiteral("hunter2"));
    if (check)
        click(item("sudo-allow"));
    // The spy is attached before the pop, since an idle dialog may close during that very call.
    QSignalSpy closed(m_dialog.data(), &SudoPasswordDialog::closed);
    QVERIFY(Navigator::instance()->pop());
    QTRY_VERIFY(!page());
    if (check) {
        QVERIFY(m_dialog->isOpen()); // the answer is still to come
        m_gate->answer(passes);
    }
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!m_dialog->isOpen());
    // A right password counts even after its page has gone: hunter2 is still delivered.
    QCOMPARE(m_dialog->result(), passes ? std::optional<QString>(QStringLiteral("hunter2")) : std::nullopt);
}

void TestSudoPrompt::noModalLayerMeansNoPrompt() {
    // The root view makes its modal layer after the first frame; then it is forgotten.
    QTRY_VERIFY(window()->property("firstFrameShown").toBool());
    // The wait above has to come first: a layer registered after this reset could give the prompt
    // a host again, and presentDialog() would succeed.
    Navigator::instance()->resetForTesting(); // the hosts of the root view are forgotten
    QVERIFY(!presentDialog());
    QVERIFY(!page());
    QCOMPARE(m_gate->calls, 0);
}

// Points the shared tunnel helper at scripts instead of the real tools, so it has to run before
// startTunnelHelper(). The fake pkexec is told to exit with 127, which the launcher is expected to
// treat as refused, and the fake sudo is given hunter2 as its password.
void TestSudoPrompt::useFakeTools() {
    const QString fakeTools = test::fakeToolsFolder();
    QVERIFY(QFileInfo(fakeTools + QStringLiteral("/sudo")).isExecutable());
    QFile::remove(m_dir.filePath(QStringLiteral("tools.log")));
    test::logFakeToolsTo(m_dir.filePath(QStringLiteral("tools.log")));
    qputenv("QUOLVA_FAKE_PKEXEC_EXIT", "127");
    qputenv("QUOLVA_FAKE_SUDO_PASSWORD", "hunter2");
    TunnelHelper::Seams seams;
    // fakeTools is captured by value because the helper keeps this function after useFakeTools()
    // has returned.
    seams.findPrivilegeTool = [fakeTools](const QString& name) -> std::optional<QString> {
        return fakeTools + QLatin1Char('/') + name;
    };
    seams.checkOwnership = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    // Ready at once; ends when its input closes.
    seams.scriptPath =
        writeScript(QStringLiteral("helper.sh"), "echo READY\nwhile read -r line; do :; done\n");
    seams.readyTimeout = 5s;
    seams.stopTimeout = 2s;
    seams.termWait = 2s;
    sharedTunnelHelper()->setSeams(seams);
}

// The start-up gave the shared launcher the QML dialog: with pkexec refused, the tunnel launch asks
// in the app's window and goes through sudo with the password that passed.
void TestSudoPrompt::tunnelLaunchAsksForThePasswordWhenPkexecIsRefused() {
    useFakeTools();
    g_messages.clear();
    // The task is kept, not awaited: the launch goes on in the event loop that the QTRY macros
    // run, while the test works the dialog.
    auto launch = sharedTunnelHelper()->startTunnelHelper(true, {}, 10809, {QStringLiteral("192.0.2.9")});
    QTRY_VERIFY(page());
    QTRY_COMPARE(page()->parentItem()->opacity(), 1.0);
    QVERIFY(!launch.isReady());
    QVERIFY(sharedPrivilegedLauncher()->pkexecRefused());
    QCOMPARE(text("sudo-title"), QStringLiteral("Access Permission Required"));
    QCOMPARE(
        text("sudo-body"),
        QStringLiteral("Quolva needs administrator (sudo) permission to set up RoruZed. Please enter your "
                       "Linux account password to continue."));

    // letmein differs from the password set in useFakeTools(), so the first try has to fail. The
    // answer comes from a separate sudo process, hence the longer limit of 10 seconds below.
    typeText(QStringLiteral("letmein"));
    click(item("sudo-allow"));
    QVERIFY(isShown(item("sudo-allow-ring")));
    QTRY_COMPARE_WITH_TIMEOUT(text("sudo-error"), QStringLiteral("Incorrect password"), 10000);
    QTRY_VERIFY(isShown(item("sudo-error")));
    QVERIFY(!launch.isReady());

    QQuickItem* field = item("sudo-password");
    field->forceActiveFocus();
    // Ctrl+A selects the rejected text so that typing replaces it; otherwise the field would hold
    // letmeinhunter2.
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("hunter2"));
    click(item("sudo-allow"));
    // Waiting for isReady() with a limit first means a stuck launch fails the test here; waitFor()
    // alone would block without end.
    QTRY_VERIFY_WITH_TIMEOUT(launch.isReady(), 10000);
    QVERIFY(QCoro::waitFor(std::move(launch)));
    QTRY_VERIFY(!page());
    QCOMPARE(Navigator::instance()->modalCount(), 0);
    QVERIFY(sharedTunnelHelper()->isRunning());

    const QStringList log = toolLog();
    QCOMPARE(log.filter(QStringLiteral("pkexec\t")).size(), 1);
    // One line per check, for letmein and for hunter2. -S reads the password from standard input,
    // -k ignores cached credentials, so an earlier success cannot let a wrong password through,
    // and -v validates without running a command. The double tab is the empty prompt given to -p
    // in the tab-separated log.
    QCOMPARE(log.filter(QStringLiteral("sudo\t-S\t-k\t-p\t\t-v")).size(), 2);
    // The launch itself has no -v: after -- come the script and its up argument, and one such line
    // is expected because only the password that passed leads to a run.
    QCOMPARE(log.filter(QStringLiteral("sudo\t-S\t-p\t\t--\t") + m_dir.filePath(QStringLiteral("helper.sh")) +
                        QStringLiteral("\tup\t"))
                 .size(),
             1);
    for (const QString& message : std::as_const(g_messages)) {
        QVERIFY2(!message.contains(QStringLiteral("hunter2")) && !message.contains(QStringLiteral("letmein")),
                 qPrintable(message));
    }
    // Without this the helper would still be running in cleanup(), where its seams are emptied.
    QCoro::waitFor(sharedTunnelHelper()->stopTunnelHelper());
    QVERIFY(!sharedTunnelHelper()->isRunning());
}

// The pending launch must finish with false instead of waiting on; an empty lastError() is what
// sets a cancel apart from a failure.
void TestSudoPrompt::cancelledDialogCancelsTheLaunch() {
    useFakeTools();
    auto launch = sharedTunnelHelper()->startTunnelHelper(false, {}, 10809, {});
    QTRY_VERIFY(page());
    QTRY_COMPARE(page()->parentItem()->opacity(), 1.0);
    click(item("sudo-cancel"));
    QTRY_VERIFY(launch.isReady());
    QVERIFY(!QCoro::waitFor(std::move(launch)));
    QCOMPARE(sharedTunnelHelper()->lastError(), std::nullopt); // cancelled, not failed
    QVERIFY(!sharedTunnelHelper()->isRunning());
    QTRY_VERIFY(!page());
    QCOMPARE(toolLog().filter(QStringLiteral("\t--\t")).size(), 0); // the helper never ran
}

// Creates a GUI application, which the window, its focus and the key events need.
QTEST_MAIN(TestSudoPrompt)
#include "tst_sudo_prompt.moc"
