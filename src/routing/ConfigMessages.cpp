/*
 * Supplies the user-visible texts of the configuration builder. Every function hands a key and a
 * Vietnamese default to one helper, which fills in the argument and, when the build has a message
 * catalog, lets the catalog decide the final text. Texts that begin in lower case are mostly
 * reasons that buildConnectionConfigNow puts after a server name and a colon.
 */
#include "ConfigMessages.h"

#include <QStringList>
#include <QVariantList>
#include <optional>

#ifdef QUOLVA_HAVE_I18N
#include "MessageCatalog.h"
#endif

namespace quolva::configmsg {

namespace {
// The one place the texts pass through. The text given is the default, already
// carrying its argument (`%1`); a translation table with the key may replace it.
QString text(const char* key, const char* fallback, const std::optional<QString>& arg = std::nullopt) {
    QString result = QString::fromUtf8(fallback);
    QVariantList args;
    if (arg) {
        // Only texts with a %1 pass an argument. It is filled in by a single arg() call, so a
        // percent sequence inside a server name is not expanded again.
        result = result.arg(*arg);
        args.append(*arg);
    }
#ifdef QUOLVA_HAVE_I18N
    // The catalog gets the finished default and also the bare argument, which a translated
    // template needs in order to place it itself.
    return localizedMessage(result, QString::fromLatin1(key), args);
#else
    Q_UNUSED(key);
    return result;
#endif
}
} // namespace

QString noServers() {
    return text("configNoServers", "Không có máy chủ để tạo cấu hình Xray");
}
QString missingLink() {
    return text("configMissingLink", "thiếu link cấu hình");
}
QString invalidXrayJson() {
    return text("configInvalidXrayJson", "JSON cấu hình Xray không hợp lệ");
}
QString invalidNodeJson() {
    return text("configInvalidNodeJson", "JSON cấu hình không hợp lệ");
}
QString noProxyOutbound() {
    return text("configNoProxyOutbound", "không tìm thấy outbound proxy");
}
QString outboundMissingProtocol() {
    return text("configOutboundNoProtocol", "outbound proxy thiếu protocol");
}
QString outboundMissingAddress() {
    return text("configOutboundNoAddress", "outbound proxy thiếu địa chỉ máy chủ");
}
QString outboundMissingSettings() {
    return text("configOutboundNoSettings", "outbound proxy thiếu settings");
}
// The protocol is inserted as passed; validateProxyOutbound passes it in lower case, giving "vless
// thiếu user ID".
QString missingUserId(const QString& protocol) {
    return text("configMissingUserId", "%1 thiếu user ID", protocol);
}
QString trojanMissingPassword() {
    return text("configTrojanNoPassword", "trojan thiếu password");
}
QString shadowsocksMissingMethodOrPassword() {
    return text("configShadowsocksNoMethod", "shadowsocks thiếu method hoặc password");
}
QString wireguardMissingKeys() {
    return text("configWireguardNoKeys", "wireguard thiếu private/public key");
}
QString missingRequiredField() {
    return text("configMissingRequiredField", "link cấu hình thiếu trường bắt buộc");
}
QString invalidLink() {
    return text("configInvalidLink", "link cấu hình không hợp lệ");
}
QString unreadableConfig() {
    return text("configUnreadable", "không thể đọc cấu hình");
}
QString unnamedServer(int position) {
    return text("configUnnamedServer", "Máy chủ %1", QString::number(position));
}
QString noValidServer(const QString& skippedSummary) {
    return text("configNoValidServer", "Không có máy chủ hợp lệ. %1", skippedSummary);
}
QString emptySkippedSummary() {
    return text("configEmptySkipped", "Không thể đọc cấu hình máy chủ.");
}
// The text starts with its own separator because summarizeSkippedNodes appends it directly to the
// joined messages.
QString moreSkipped(int others) {
    return text("configMoreSkipped", "; và %1 máy chủ khác", QString::number(others));
}
QString groupNodeWithoutProxy(int position) {
    return text("configGroupNodeNoProxy", "Máy chủ %1 không có outbound proxy", QString::number(position));
}
QString singleWithoutProxy() {
    return text("configSingleNoProxy", "Không tìm thấy outbound proxy");
}

} // namespace quolva::configmsg
