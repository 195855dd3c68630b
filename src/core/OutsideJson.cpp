/*
 * Scans the nesting depth first and hands the text to the parser only if it stays within the
 * limit. The QString form converts to UTF-8 and calls the QByteArray form, which calls the
 * string_view form, so the check sits in one place.
 */
#include "OutsideJson.h"

namespace quolva {

bool jsonNestsWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash hides the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, [[1]] passes and [[[1]]] stops at its third bracket.
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

nlohmann::ordered_json parseOutsideJson(std::string_view text, int maxDepth) {
    if (!jsonNestsWithin(text, maxDepth))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    // The null callback and false turn exceptions off, so bad syntax also gives a discarded value.
    return nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
}

nlohmann::ordered_json parseOutsideJson(const QByteArray& text, int maxDepth) {
    return parseOutsideJson(std::string_view(text.constData(), std::size_t(text.size())), maxDepth);
}

nlohmann::ordered_json parseOutsideJson(const QString& text, int maxDepth) {
    return parseOutsideJson(text.toUtf8(), maxDepth);
}

} // namespace quolva
