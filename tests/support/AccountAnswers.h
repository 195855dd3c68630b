#pragma once

#include "FakeBackend.h"

#include <QMap>
#include <QString>
#include <memory>

namespace quolva::test {

// Answers of the fake backend for the password reset that keep state: Send
// (api/v3/passport/comm/sendEmailVerify) issues a code for the e-mail, and the
// reset (api/v3/passport/auth/forget) takes only that code and then changes the
// account's password, so a later login must use the new one. Installed over the
// backend's plain answers; the backend must outlive this object's routes' use.
class AccountAnswers {
public:
    explicit AccountAnswers(FakeBackend& backend);

    // The code that every Send issues.
    static QString issuedCode() { return QStringLiteral("246810"); }
    // The code issued to the e-mail, empty when none was asked for.
    QString codeFor(const QString& email) const;
    void forgetCodes();

private:
    struct State {
        QMap<QString, QString> codes; // e-mail -> code
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quolva::test
