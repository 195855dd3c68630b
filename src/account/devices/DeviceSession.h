#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace quolva {

// Signs out when the stored login token is still the one given: removes AUTH_DATA
// and sets isLoginWeb false (e-mail and password stay). A token replaced meanwhile
// by another sign-in is left alone (false). True when AUTH_DATA is now absent.
QCoro::Task<bool> clearSessionIfTokenUnchanged(std::optional<QString> token);

// The stored login token (AUTH_DATA), read once per operation.
std::optional<QString> readLoginToken();
bool hasLoginToken();

} // namespace quolva
