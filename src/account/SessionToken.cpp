/*
 * Digs the token out of a login answer, checking the type at each level before going deeper, so a
 * malformed answer gives nullopt instead of a JSON exception.
 */
#include "SessionToken.h"

namespace quolva {

std::optional<QString> sessionTokenFromLoginAnswer(const nlohmann::ordered_json& answer) {
    if (!answer.is_object())
        return std::nullopt;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        return std::nullopt;
    const auto token = data->find("auth_data");
    if (token == data->end() || !token->is_string() || token->get_ref<const std::string&>().empty())
        return std::nullopt;
    return QString::fromStdString(token->get<std::string>());
}

} // namespace quolva
