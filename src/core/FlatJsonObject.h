#pragma once

// A fast reader for the preference file's own shape: one object whose members are
// ASCII strings without escapes, integers, booleans or null. The general parser
// reads such a file one character at a time, which for a stored server list of
// megabytes is most of a reload.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace quolva {

// The document nlohmann would build from text, or none when text is anything but
// that shape (the caller then parses it in full, which also gives the verdict on
// malformed text).
std::optional<nlohmann::ordered_json> parseFlatJsonObject(std::string_view text);

} // namespace quolva
