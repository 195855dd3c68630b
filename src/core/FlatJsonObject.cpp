/*
 * Reads a flat JSON object in one pass from left to right and gives up with none at the first
 * thing outside its narrow shape. read() drives the pass, and the small readers each move m_pos
 * past what they accept. A reader that returns none may already have moved m_pos, so none has to
 * end the whole read; take() and word() leave it alone when they return false.
 */
#include "FlatJsonObject.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

class FlatReader {
public:
    explicit FlatReader(std::string_view text) : m_text(text) {}

    std::optional<Json> read() {
        skipBlanks();
        if (!take('{'))
            return std::nullopt;
        std::vector<std::pair<std::string, Json>> members;
        // These are views into the input text, which stays put; views into the strings in members
        // could dangle when that vector grows.
        std::unordered_set<std::string_view> keys;
        skipBlanks();
        if (!take('}')) {
            for (;;) {
                // After a comma a key is required, so {"a":1,} ends with none at the closing
                // brace.
                skipBlanks();
                const auto key = string();
                // A repeated key has its own rule in the general parser.
                if (!key || !keys.insert(*key).second)
                    return std::nullopt;
                skipBlanks();
                if (!take(':'))
                    return std::nullopt;
                skipBlanks();
                auto value = scalar();
                if (!value)
                    return std::nullopt;
                members.emplace_back(std::string(*key), std::move(*value));
                skipBlanks();
                if (take('}'))
                    break;
                if (!take(','))
                    return std::nullopt;
            }
        }
        skipBlanks();
        // Text after the closing brace, other than blanks, makes the whole input unfit.
        if (m_pos != m_text.size())
            return std::nullopt;
        // Reserved first: a growing object copies its members, long strings and all.
        Json object = Json::object();
        auto& target = object.get_ref<Json::object_t&>();
        target.reserve(members.size());
        // Appends straight to the underlying vector and so skips the search for an equal key that
        // ordered_json makes on normal insertion. This is right only because the keys set has
        // already ruled out repeats.
        for (auto& [key, value] : members)
            target.emplace_back(std::move(key), std::move(value));
        return object;
    }

private:
    bool take(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void skipBlanks() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    // A string of printable ASCII without escapes, its contents.
    std::optional<std::string_view> string() {
        if (!take('"'))
            return std::nullopt;
        const char* start = m_text.data() + m_pos;
        // Taking the first quote as the end is correct only because backslashes are refused below:
        // "a\"b" is cut after the backslash and then rejected.
        const void* quote = std::memchr(start, '"', m_text.size() - m_pos);
        if (!quote)
            return std::nullopt;
        const std::size_t length = std::size_t(static_cast<const char*>(quote) - start);
        for (std::size_t i = 0; i < length; ++i) {
            // Unsigned, so that bytes from 0x80 up compare as large values and are refused. UTF-8
            // text is thus left to the general parser.
            const auto c = static_cast<unsigned char>(start[i]);
            if (c < 0x20 || c >= 0x7f || c == '\\')
                return std::nullopt;
        }
        m_pos += length + 1;
        return std::string_view(start, length);
    }

    // Does not look at what follows the word. In truex the word is accepted, but the x is then
    // neither "}" nor "," and read() gives up.
    bool word(std::string_view text) {
        if (m_text.substr(m_pos, text.size()) != text)
            return false;
        m_pos += text.size();
        return true;
    }

    // Integers of up to 18 digits (they fit without overflow), without a leading
    // zero or "-0".
    std::optional<Json> integer() {
        constexpr std::size_t kMaxDigits = 18;
        const bool negative = take('-');
        const std::size_t start = m_pos;
        std::int64_t value = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // Eighteen nines are just under 10^18, well inside the int64 range of about 9.2 *
            // 10^18; a nineteenth digit gives none.
            if (m_pos - start == kMaxDigits)
                return std::nullopt;
            value = value * 10 + (m_text[m_pos] - '0');
            ++m_pos;
        }
        const std::size_t digits = m_pos - start;
        // 0 passes, while 05, -0 and a bare "-" do not. The test for no digits comes first because
        // m_text[start] might lie past the end.
        if (digits == 0 || (m_text[start] == '0' && (digits > 1 || negative)))
            return std::nullopt;
        if (m_pos < m_text.size() && (m_text[m_pos] == '.' || m_text[m_pos] == 'e' || m_text[m_pos] == 'E'))
            return std::nullopt;
        // The general parser also stores negative integers as signed and the others as unsigned,
        // so both routes give the same number type.
        if (negative)
            return Json(-value);
        return Json(std::uint64_t(value));
    }

    std::optional<Json> scalar() {
        // This check lets the line below read a character, and input that ends after the ":" gives
        // none.
        if (m_pos >= m_text.size())
            return std::nullopt;
        const char c = m_text[m_pos];
        if (c == '"') {
            const auto text = string();
            if (!text)
                return std::nullopt;
            return Json(std::string(*text));
        }
        if (word("true"))
            return Json(true);
        if (word("false"))
            return Json(false);
        if (word("null"))
            return Json(nullptr);
        return integer();
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<nlohmann::ordered_json> parseFlatJsonObject(std::string_view text) {
    return FlatReader(text).read();
}

} // namespace quolva
