/*
 * Brings up an X server, the demo service and the app, in that order, then drives the app with
 * JSON requests over its inspector socket. start() clears the previous run's folders, prepares the
 * environment and ends in relaunch(), which also serves later starts. Commands go through ask(),
 * and waits through waitFor(), which builds on it; both leave the reason of a failure in m_why, so
 * why() is read straight after a false result. start(), startXServer() and relaunch() return the
 * reason as text instead, empty on success. stop() ends the X server last.
 */
#include "E2eSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

using namespace std::chrono_literals;

namespace quolva::e2e {

namespace {

// Turns a JSON value into text for a failure message. QJsonDocument takes an array or an object
// but no bare value, so what is not a string is wrapped in an array: 3 prints as [3] and true as
// [true].
QString compact(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    // Keeps a reply without a value apart from one that holds JSON null, which prints as [null].
    if (value.isUndefined())
        return QStringLiteral("(none)");
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

// insert() replaces the value of a key that is already there, so a field named cmd would override
// the command, and of two equal keys the later one wins.
QJsonObject inspectorRequest(const char* cmd, std::initializer_list<std::pair<QString, QJsonValue>> fields) {
    QJsonObject object{{QStringLiteral("cmd"), QString::fromLatin1(cmd)}};
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

QString AppSession::start(const QString& shotsFolder) {
    if (!m_temp.isValid())
        return QStringLiteral("no temporary folder");
    const QString binDir = QCoreApplication::applicationDirPath();
    // The build folder is the parent of the folder that holds the test binary: /b/bin gives /b.
    m_buildDir = QDir::cleanPath(binDir + QStringLiteral("/.."));
    const QString sourceDir = qEnvironmentVariable("QUOLVA_SOURCE_DIR");
    const QString app = binDir + QStringLiteral("/quolva-inspectable");
    if (!QFile::exists(app))
        return QStringLiteral("the inspectable app is not built");
    if (!QFile::exists(sourceDir + QStringLiteral("/scripts/demo-service.sh")))
        return QStringLiteral("no demo service script");

    m_shotsDir = m_buildDir + QLatin1Char('/') + shotsFolder;
    m_runDir = m_shotsDir + QStringLiteral("-run");
    // Both folders are emptied first, so what is found there afterwards belongs to this run. The X
    // server's and the app's logs are opened for appending and would otherwise grow on from the
    // last run.
    QDir(m_runDir).removeRecursively();
    QDir(m_shotsDir).removeRecursively();
    if (!QDir().mkpath(m_runDir) || !QDir().mkpath(m_shotsDir))
        return QStringLiteral("cannot create %1").arg(m_shotsDir);

    // Needs m_runDir to exist, since the server's log goes there, and has to come before the
    // environment is put together below, which takes DISPLAY from what this call leaves in
    // m_appEnvironment.
    const QString xFailure = startXServer();
    if (!xFailure.isEmpty())
        return xFailure;

    const QString state = m_runDir + QStringLiteral("/demo");
    m_demo.process().setStandardErrorFile(m_runDir + QStringLiteral("/demo-service.err"));
    m_demo.start(QStringLiteral("bash"),
                 {sourceDir + QStringLiteral("/scripts/demo-service.sh"), m_buildDir, state});
    QByteArray demoOutput;
    const std::optional<QString> ready =
        waitForLine(m_demo, QStringLiteral("demo service ready"), 90s, &demoOutput);
    if (!ready)
        return QStringLiteral("the demo service did not come up: ") + QString::fromUtf8(demoOutput) +
               tailOfFile(m_runDir + QStringLiteral("/demo-service.err"));
    qInfo("%s", qPrintable(*ready));
    if (!QFile::exists(state + QStringLiteral("/deployment.json")))
        return QStringLiteral("the demo service wrote no deployment file");

    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty value would turn the path removed below into /quolva at the root of the file
    // system, so the start ends here.
    if (configHome.isEmpty())
        return QStringLiteral("no XDG_CONFIG_HOME");
    QDir(configHome + QStringLiteral("/quolva")).removeRecursively();
    const QString runtime = m_temp.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // The XDG rules want a runtime folder that its owner alone can use, while mkpath() leaves the
    // rights to the umask.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_appEnvironment.value(QStringLiteral("DISPLAY")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND")); // the scene graph's default, as on a desktop
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QUOLVA_DEPLOYMENT_FILE"), state + QStringLiteral("/deployment.json"));
    env.insert(QStringLiteral("SSL_CERT_FILE"), state + QStringLiteral("/ca/ca.pem"));
    // From here on m_appEnvironment is the app's full environment and no longer just the carrier
    // of DISPLAY. Both members have to be set before relaunch(), which reads them.
    m_appProgram = app;
    m_appEnvironment = env;
    return relaunch();
}

// Changes nothing but DISPLAY in m_appEnvironment, so an app that is running keeps its old display
// and the next relaunch() uses the new one.
QString AppSession::startXServer() {
    // The X server picks a free display and names it on its standard output.
    m_xvfb.process().setStandardErrorFile(m_runDir + QStringLiteral("/xvfb.log"), QIODevice::Append);
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x900x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!m_xvfb.running())
        return QStringLiteral("Xvfb did not start");
    // Every line contains the empty marker, so this returns the first line the server prints. A
    // line reading 99 becomes the display :99 below.
    const std::optional<QString> display = waitForLine(m_xvfb, QString(), 20s);
    if (!display || display->isEmpty())
        return QStringLiteral("Xvfb named no display");
    qInfo("X display :%s", qPrintable(*display));
    m_appEnvironment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + *display);
    return {};
}

// Expects the app to have ended, since a QProcess that still runs cannot be started again. The
// socket's path goes into a copy of the environment, so an app that a caller starts from
// appEnvironment() is not handed the session's socket.
QString AppSession::relaunch() {
    m_inspector.close();
    const QString socket = m_temp.filePath(QStringLiteral("inspector.sock"));
    QProcessEnvironment env = m_appEnvironment;
    env.insert(QStringLiteral("QUOLVA_INSPECTOR"), socket);
    m_app.process().setProcessEnvironment(env);
    m_app.process().setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, the error output lands in this file too; appending keeps the log
    // of the starts before a relaunch.
    m_app.process().setStandardOutputFile(m_runDir + QStringLiteral("/app.log"), QIODevice::Append);
    m_app.start(m_appProgram, {});
    if (!m_app.running())
        return QStringLiteral("the app did not start");
    // The lambda ends the wait early when the app dies, instead of using up the 30 s.
    if (!m_inspector.connectTo(socket, 30s, [this] { return m_app.running(); }))
        return QStringLiteral("no inspector: ") + tailOfFile(m_runDir + QStringLiteral("/app.log"));
    if (!waitFor(QStringLiteral("@window"), QStringLiteral("visible"), true, 30000))
        return m_why;
    return {};
}

// The app goes before the X server, because an X client loses its connection when its server ends.
// An app that has already ended, as after closeWindow(), is passed over.
bool AppSession::stop() {
    m_inspector.close();
    if (m_app.running())
        m_app.stop(10s);
    const bool demoStopped = m_demo.stop(15s);
    m_xvfb.stop(5s);
    return demoStopped;
}

// The answer is filled on failure as well, so a caller can look at the error reply. A reply
// without ok counts as a failure. A success leaves m_why as it was, so its text means nothing
// after a true result.
bool AppSession::ask(const QJsonObject& req, QJsonObject* answer) {
    const QJsonObject reply = m_inspector.call(req);
    if (answer)
        *answer = reply;
    if (reply.value(QStringLiteral("ok")).toBool())
        return true;
    m_why = QStringLiteral("%1: %2").arg(req.value(QStringLiteral("cmd")).toString(),
                                         reply.value(QStringLiteral("error")).toString());
    return false;
}

// Two results are told apart: ok in the reply says that the inspector handled the request, met
// that the condition came true in time. An empty prop and an undefined equals are left out of the
// request. call() gives up after its default 40 s, so a longer timeoutMs ends in its error and not
// in the message below. The answer stays untouched when the request itself fails, but is filled
// when the condition was not met.
bool AppSession::waitFor(const QString& name, const QString& prop, const QJsonValue& equals, int timeoutMs,
                         bool settled, QJsonObject* answer, bool shown) {
    QJsonObject req = inspectorRequest("wait", {{QStringLiteral("name"), name},
                                                {QStringLiteral("timeout"), timeoutMs},
                                                {QStringLiteral("settled"), settled},
                                                {QStringLiteral("shown"), shown}});
    if (!prop.isEmpty())
        req.insert(QStringLiteral("prop"), prop);
    if (!equals.isUndefined())
        req.insert(QStringLiteral("equals"), equals);
    QJsonObject reply;
    if (!ask(req, &reply))
        return false;
    if (answer)
        *answer = reply;
    if (reply.value(QStringLiteral("met")).toBool())
        return true;
    // With a window that stays hidden this reads: @window.visible did not become [true] within
    // 30000 ms (last: [false]).
    m_why = QStringLiteral("%1.%2 did not become %3 within %4 ms (last: %5)")
                .arg(name, prop.isEmpty() ? QStringLiteral("shown") : prop,
                     prop.isEmpty() ? compact(shown) : compact(equals))
                .arg(timeoutMs)
                .arg(compact(reply.value(QStringLiteral("value"))));
    return false;
}

bool AppSession::waitForShown(const QString& name, int timeoutMs, bool shown) {
    return waitFor(name, QString(), QJsonValue::Undefined, timeoutMs, false, nullptr, shown);
}

bool AppSession::waitForTopPage(const QString& objectName, int timeoutMs) {
    return waitFor(QStringLiteral("@top"), QStringLiteral("objectName"), objectName, timeoutMs, true);
}

// True means that the inspector reported success for the click; what the click leads to is for the
// caller to wait for.
bool AppSession::click(const QString& name) {
    return ask(inspectorRequest("click", {{QStringLiteral("name"), name}}));
}

bool AppSession::revealAndClick(const QString& name) {
    if (!ask(inspectorRequest("reveal", {{QStringLiteral("name"), name}})))
        return false;
    QTest::qWait(150);
    return click(name);
}

bool AppSession::type(const QString& name, const QString& text) {
    return ask(inspectorRequest("type", {{QStringLiteral("name"), name}, {QStringLiteral("text"), text}}));
}

// The pointer must not be null. Its target is written on success alone and becomes undefined when
// the reply has no value.
bool AppSession::read(const QString& name, const QString& prop, QJsonValue* value) {
    QJsonObject reply;
    if (!ask(inspectorRequest("get", {{QStringLiteral("name"), name}, {QStringLiteral("prop"), prop}}),
             &reply))
        return false;
    *value = reply.value(QStringLiteral("value"));
    return true;
}

bool AppSession::shot(const QString& file) {
    return ask(inspectorRequest("shot", {{QStringLiteral("path"), m_shotsDir + QLatin1Char('/') + file},
                                         {QStringLiteral("quiet"), 400}}));
}

bool AppSession::engine(QJsonObject* answer) {
    return ask(inspectorRequest("engine"), answer);
}

// The connection is dropped even when the request failed, so a further command needs a relaunch()
// first.
bool AppSession::closeWindow() {
    const bool asked = ask(inspectorRequest("close"));
    m_inspector.close();
    return asked;
}

bool AppSession::signInFromFirstStart(const QString& email, const QString& password) {
    return waitForTopPage(QStringLiteral("language-screen"), 20000) &&
           click(QStringLiteral("language-tile-en")) && click(QStringLiteral("language-continue")) &&
           waitForTopPage(QStringLiteral("welcome-screen"), 10000) &&
           click(QStringLiteral("welcome-login")) && waitForTopPage(QStringLiteral("login-screen"), 10000) &&
           waitForShown(QStringLiteral("login-email-input"), 5000) &&
           type(QStringLiteral("login-email-input"), email) &&
           type(QStringLiteral("login-password-input"), password) && click(QStringLiteral("login-submit")) &&
           waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/dashboard"), 40000,
                   true);
}

bool AppSession::dismissStartNotices(const QString& shotFile) {
    if (!waitFor(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.refreshBusy"), false, 30000))
        return false;
    // Leaves time for a notice that opens just after the refresh; a modalCount read at once could
    // still be 0 and end the method too early.
    QTest::qWait(1000);
    QJsonValue modals;
    if (!read(QStringLiteral("@nav"), QStringLiteral("modalCount"), &modals))
        return false;
    if (modals.toInt() == 0)
        return true;
    // The update screen (the demo service offers a newer build) or a message page.
    for (const auto& [page, close] :
         {std::pair{QStringLiteral("update-screen"), QStringLiteral("update-close")},
          std::pair{QStringLiteral("message-page"), QStringLiteral("message-close")}}) {
        QJsonObject found;
        if (!ask(inspectorRequest("find", {{QStringLiteral("name"), close}}), &found))
            return false;
        // The first page found shown is the one handled. The modal count then has to fall to 0, so
        // a second modal page beneath it makes the step fail.
        if (!found.value(QStringLiteral("shown")).toBool())
            continue;
        qInfo("the dashboard opened %s at start", qPrintable(page));
        if (!shot(shotFile) || !click(close))
            return false;
        // The page fades out before it goes.
        return waitFor(QStringLiteral("@nav"), QStringLiteral("modalCount"), 0, 5000, true) &&
               waitForShown(page, 5000, false);
    }
    // The requests themselves succeeded, so ask() set no reason; it is written here for the
    // caller's why().
    m_why = QStringLiteral("a modal page without a Close button stands over the dashboard");
    return false;
}

void AppSession::reportLogs() {
    if (m_logsReported)
        return;
    m_logsReported = true;
    qInfo().noquote() << "--- the app's log (end) ---\n" + tailOfFile(m_runDir + QStringLiteral("/app.log"));
    qInfo().noquote() << "--- the demo service's log (end) ---\n" +
                             tailOfFile(m_runDir + QStringLiteral("/demo/backend.log"), 15);
}

} // namespace quolva::e2e
