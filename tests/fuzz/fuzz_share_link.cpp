// Share links into nodes and outbounds. An input starting with byte 0x01 is a
// vmess object: the rest is wrapped as "vmess://" + base64, so the fuzzer
// reaches the JSON handling without having to find valid base64 first.

#include "ProxyOutbound.h"
#include "ShareLink.h"
#include "SubscriptionDecoding.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

using namespace quolva;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString link;
    if (!bytes.isEmpty() && bytes[0] == '\x01')
        link = QStringLiteral("vmess://") + QString::fromLatin1(bytes.mid(1).toBase64());
    else
        link = QString::fromUtf8(bytes);
    try {
        const auto node = parseShareLink(link);
        const QString name = node->displayName();
        (void)node->host();
        (void)node->port();
        (void)countryCodeFromName(name);
        (void)readInsecureFlag(*node);
        // Writing the text checks that every member holds valid UTF-8.
        (void)proxyOutbound(*node).dump();
        (void)node->streamSettings.dump();
    } catch (const InvalidShareLink&) {
    }
    return 0;
}
