#pragma once

// The one way in for JSON that comes from outside the program: backend answers,
// stored entries, subscription info, custom configurations, share links. Documents
// nested deeper than the limit are refused before parsing, so the recursive copy,
// comparison and writer code that handles the result can never run out of stack.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <string_view>

namespace quolva {

constexpr int kMaxOutsideJsonDepth = 256;

// Whether no array or object in text lies deeper than maxDepth (strings are skipped).
bool jsonNestsWithin(std::string_view text, int maxDepth);

// The document, or a discarded value when text is not JSON or nests too deep.
nlohmann::ordered_json parseOutsideJson(std::string_view text, int maxDepth = kMaxOutsideJsonDepth);
nlohmann::ordered_json parseOutsideJson(const QByteArray& text, int maxDepth = kMaxOutsideJsonDepth);
nlohmann::ordered_json parseOutsideJson(const QString& text, int maxDepth = kMaxOutsideJsonDepth);

} // namespace quolva
