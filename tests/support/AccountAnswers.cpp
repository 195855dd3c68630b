/*
 * Adds two routes with a memory to a fake backend: one issues a code for an e-mail, the other
 * spends that code to change the account's password. Both handlers hold the same State through a
 * shared_ptr, so the codes stay valid even if the AccountAnswers object goes first. The backend
 * searches its latest routes first, which is why these win over its own answers for the same
 * paths.
 */
#include "AccountAnswers.h"

namespace quolva::test {

namespace {
// A body that is no object, a missing member and a member that is no string all come back empty,
// so the handlers need one check for all three.
QString member(const nlohmann::ordered_json& body, const char* name) {
    if (!body.is_object() || !body.contains(name) || !body[name].is_string())
        return QString();
    return QString::fromStdString(body[name].get<std::string>());
}
} // namespace

AccountAnswers::AccountAnswers(FakeBackend& backend) {
    std::shared_ptr<State> state = m_state;
    backend.route("POST", QStringLiteral("api/v3/passport/comm/sendEmailVerify"),
                  [state](const RecordedRequest& request) {
                      const QString email = member(request.json(), "email");
                      if (email.isEmpty())
                          return FakeAnswer::error(422, QStringLiteral("The email field is required."),
                                                   {{"email", {"The email field is required."}}});
                      state->codes.insert(email, issuedCode());
                      return FakeAnswer::json({{"data", true}});
                  });
    FakeBackend* server = &backend;
    backend.route("POST", QStringLiteral("api/v3/passport/auth/forget"),
                  [state, server](const RecordedRequest& request) {
                      const nlohmann::ordered_json body = request.json();
                      const QString email = member(body, "email");
                      const QString code = member(body, "email_code");
                      const QString password = member(body, "password");
                      // The test for an empty code is needed because value() returns an empty
                      // string for an e-mail without a code, and an empty input would equal it.
                      if (email.isEmpty() || code.isEmpty() || code != state->codes.value(email))
                          return FakeAnswer::error(400, QStringLiteral("Incorrect email verification code"));
                      if (password.size() < 6)
                          return FakeAnswer::error(
                              422, QStringLiteral("The password must be at least 6 characters."));
                      // A code works once. The checks above return before this line, so a password
                      // that is too short leaves the code usable for another try.
                      state->codes.remove(email);
                      if (email == server->account().email)
                          server->account().password = password;
                      return FakeAnswer::json({{"data", true}});
                  });
}

QString AccountAnswers::codeFor(const QString& email) const {
    return m_state->codes.value(email);
}

void AccountAnswers::forgetCodes() {
    m_state->codes.clear();
}

} // namespace quolva::test
