// Custom JSON configurations (a server entry that is a whole core configuration)
// through the node document builder, as a connection builds them.

#include "NodeConfigDocument.h"
#include "ShareLink.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

using namespace quolva;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const nlohmann::ordered_json dns = dnsSectionForPreset(0);
    try {
        const nlohmann::ordered_json document = buildNodeDocument(text, dns);
        (void)jsonText(dropNullValues(document), 2);
        (void)buildNodeConfig(text, dns);
    } catch (const ConfigFormatError&) {
    } catch (const InvalidShareLink&) {
    }
    return 0;
}
