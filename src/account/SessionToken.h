#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// The session token of a login answer: `auth_data` inside `data`, a non-empty text.
std::optional<QString> sessionTokenFromLoginAnswer(const nlohmann::ordered_json& answer);

} // namespace quolva
