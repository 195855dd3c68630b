#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quolva {

// Enumerations stored by value name: `names` lists them in the enum's order.
template <typename Enum, std::size_t N>
QString valueName(const std::array<const char*, N>& names, Enum value) {
    return QString::fromLatin1(names[std::size_t(value)]);
}

// The value whose name equals the text exactly; none for any other text.
template <typename Enum, std::size_t N>
std::optional<Enum> valueByName(const std::array<const char*, N>& names, const QString& text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(names[i]))
            return Enum(i);
    }
    return std::nullopt;
}

} // namespace quolva
