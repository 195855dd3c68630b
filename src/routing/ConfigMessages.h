#pragma once

// The texts the configuration builder reports. Each has a lookup key; the text
// given here is the one shown when no translation table supplies another.

#include <QString>

namespace quolva::configmsg {

QString noServers();       // no link given
QString missingLink();     // a link empty after trimming
QString invalidXrayJson(); // a custom configuration that is not a JSON object
QString invalidNodeJson(); // a node's text is not a JSON object
QString noProxyOutbound(); // a node's document has no proxy outbound
QString outboundMissingProtocol();
QString outboundMissingAddress();
QString outboundMissingSettings();
QString missingUserId(const QString& protocol); // vmess / vless
QString trojanMissingPassword();
QString shadowsocksMissingMethodOrPassword();
QString wireguardMissingKeys();
QString missingRequiredField();
QString invalidLink();
QString unreadableConfig();
QString unnamedServer(int position); // position counted from 1
QString noValidServer(const QString& skippedSummary);
QString emptySkippedSummary();
QString moreSkipped(int others); // appended after the first two messages
QString groupNodeWithoutProxy(int position);
QString singleWithoutProxy();

} // namespace quolva::configmsg
