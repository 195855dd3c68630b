#pragma once

// The app in a real X window against the demo service, driven through its test
// inspector: starts the X server, the demo service and the inspectable app, and
// offers the inspector's commands as calls that answer whether they succeeded
// (the reason of a failure in why()).

#include "E2eHarness.h"

#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace quolva::e2e {

QJsonObject inspectorRequest(const char* cmd,
                             std::initializer_list<std::pair<QString, QJsonValue>> fields = {});

class AppSession {
public:
    // Starts everything for a first start of the app (no preferences); the shots go
    // to <build>/<shotsFolder>, the logs to <build>/<shotsFolder>-run. Empty when all
    // came up, else the reason.
    QString start(const QString& shotsFolder);
    // Starts the app again after it has ended, with the preferences it left.
    QString relaunch();
    // The X server, to end it as a session's end does; startXServer starts a new one
    // for the next relaunch (empty when it came up, else the reason).
    Child& xServer() { return m_xvfb; }
    QString startXServer();
    // How the app is started: for a start of its own beside the session's.
    const QString& appProgram() const { return m_appProgram; }
    const QProcessEnvironment& appEnvironment() const { return m_appEnvironment; }
    // Stops the app, the demo service and the X server. False when the demo service
    // did not stop on SIGTERM.
    bool stop();

    const QString& why() const { return m_why; }
    const QString& shotsDir() const { return m_shotsDir; }
    Child& app() { return m_app; }

    bool ask(const QJsonObject& req, QJsonObject* answer = nullptr);
    bool waitFor(const QString& name, const QString& prop, const QJsonValue& equals, int timeoutMs,
                 bool settled = false, QJsonObject* answer = nullptr, bool shown = true);
    bool waitForShown(const QString& name, int timeoutMs, bool shown = true);
    bool waitForTopPage(const QString& objectName, int timeoutMs);
    bool click(const QString& name);
    // Scrolls the item into view, lets a frame pass, then clicks it.
    bool revealAndClick(const QString& name);
    bool type(const QString& name, const QString& text);
    bool read(const QString& name, const QString& prop, QJsonValue* value);
    bool shot(const QString& file);
    // The engine's state: running, mode, socksPort, httpPort.
    bool engine(QJsonObject* answer);
    // Closes the app's window (the app then ends) and the inspector's connection.
    bool closeWindow();
    // From the first start through the language choice (English), the welcome
    // screen and the sign-in to the dashboard.
    bool signInFromFirstStart(const QString& email, const QString& password);
    // Once the dashboard's start-up refresh has finished, closes the message page
    // it may have opened on its own (its picture goes to `shotFile`).
    bool dismissStartNotices(const QString& shotFile);
    void reportLogs();

private:
    QString m_buildDir;
    QString m_shotsDir;
    QString m_runDir;
    QString m_appProgram;
    QProcessEnvironment m_appEnvironment;
    QTemporaryDir m_temp{QDir::tempPath() + QStringLiteral("/quolva-e2e-XXXXXX")};
    Child m_xvfb;
    Child m_demo;
    Child m_app;
    InspectorClient m_inspector;
    QString m_why;
    bool m_logsReported = false;
};

} // namespace quolva::e2e
