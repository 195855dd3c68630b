#pragma once

// A JSON section that starts as a reference to a fixed default and becomes a value
// of its own on its first change. Every parsed node starts with the same sections;
// a subscription of thousands of links never edits them, so none is copied.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace quolva {

class SharedJsonSection {
public:
    using Json = nlohmann::ordered_json;

    // `fixed` outlives the section (a process-wide constant).
    explicit SharedJsonSection(const Json& fixed) : m_fixed(&fixed) {}

    SharedJsonSection& operator=(Json value) {
        m_own = std::move(value);
        m_fixed = nullptr;
        return *this;
    }

    const Json& value() const { return m_fixed ? *m_fixed : m_own; }
    operator const Json&() const { return value(); }

    // The section for changing: copied from the default the first time.
    Json& edit() {
        if (m_fixed) {
            m_own = *m_fixed;
            m_fixed = nullptr;
        }
        return m_own;
    }
    template <typename Key> Json& operator[](Key&& key) { return edit()[std::forward<Key>(key)]; }

    std::string dump(int indent = -1) const { return value().dump(indent); }

private:
    const Json* m_fixed = nullptr;
    Json m_own;
};

} // namespace quolva
