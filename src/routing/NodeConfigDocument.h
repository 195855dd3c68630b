#pragma once

// The core configuration document of one node: a share link turned into the
// seven-member document, or a custom JSON configuration with its DNS section
// replaced.

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quolva {

class NodeConfig;

// A document or an outbound that is not in the shape the builder needs. Its
// message is one of the builder's own texts (ConfigMessages.h).
class ConfigFormatError : public std::runtime_error {
public:
    explicit ConfigFormatError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The document for one node as JSON text indented by two spaces. A link that is
// JSON is a custom configuration: only its `dns` member changes (replaced in its
// place, else appended), its nulls stay; JSON that is not an object throws
// ConfigFormatError. Anything else is parsed as a share link (InvalidShareLink
// passes through). Reads no preference.
QString buildNodeConfig(const QString& link, const nlohmann::ordered_json& dnsSection);
// The same document as a JSON value, before it is written out.
nlohmann::ordered_json buildNodeDocument(const QString& link, const nlohmann::ordered_json& dnsSection);
// buildNodeConfig with the user's DNS preset.
QCoro::Task<QString> buildNodeConfigAsync(QString link);

// {"servers": [two addresses]} for the DNS preset 0..3; anything else is preset 0.
nlohmann::ordered_json dnsSectionForPreset(int preset);
// The same for the stored preset (readDnsPreset).
nlohmann::ordered_json dnsSectionForPreset();

// stats, policy, log, inbounds, outbounds, dns, routing, in that order.
nlohmann::ordered_json assembleConfigRoot(const NodeConfig& node);
// assembleConfigRoot without nulls, indented by two spaces.
QString encodeNodeConfig(const NodeConfig& node);

// A copy without null members or items, at every depth; empty objects and lists stay.
nlohmann::ordered_json dropNullValues(const nlohmann::ordered_json& value);
// The same, taking the value's members instead of copying them.
nlohmann::ordered_json dropNullValues(nlohmann::ordered_json&& value);
// True when the text decodes as any JSON value.
bool isJsonText(const QString& text);

// The JSON writer of every document: two-space indentation (indent 2) or compact
// (indent -1), member order as inserted, UTF-8 as is.
QString jsonText(const nlohmann::ordered_json& value, int indent);

} // namespace quolva
