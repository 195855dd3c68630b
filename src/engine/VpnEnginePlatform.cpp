// The engine's real surroundings: the port probe, the resolver, the routing
// table, the core library, the tunnel helper and the desktop proxy.

#include "VpnEngine.h"

#include "CoreLibrary.h"
#include "PortProbe.h"

namespace quolva {

namespace {

QCoro::Task<bool> tunnelHelperUnavailable(bool, std::function<void()>, int, QStringList) {
    co_return false;
}

QCoro::Task<> nothingToStop() {
    co_return;
}

} // namespace

VpnEnginePlatform defaultVpnEnginePlatform() {
    VpnEnginePlatform platform;
    platform.pickFreePort = [](int preferred) { return pickFreePort(preferred); };
    platform.resolveIpv4 = resolveIpv4;
    platform.detectPhysicalInterface = detectPhysicalInterface;
    platform.startCore = [](const QString& configJson) { return startCoreNative(configJson); };
    platform.stopCore = [] { stopCoreNative(); };
    platform.readTraffic = [] { return readTraffic(); };
    platform.startTunnelHelper = tunnelHelperUnavailable;
    platform.tunnelHelperLastError = []() -> std::optional<QString> {
        return QStringLiteral("the tunnel helper is not part of this build");
    };
    platform.stopTunnelHelper = nothingToStop;
    platform.applySystemProxy = applySystemProxy;
    platform.clearSystemProxy = clearSystemProxy;
    return platform;
}

} // namespace quolva
