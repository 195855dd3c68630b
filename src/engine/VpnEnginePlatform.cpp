// The engine's real surroundings: the port probe, the resolver, the routing
// table, the core library, the tunnel helper and the desktop proxy.

#include "VpnEngine.h"

#include "CoreLibrary.h"
#include "PortProbe.h"
#include "TunnelHelper.h"

namespace quolva {

namespace {

// The app's one launcher, looked up when the engine first needs it.
QCoro::Task<bool> startSharedTunnelHelper(bool dnsThroughProxy, std::function<void()> onExit, int socksPort,
                                          QStringList bypass) {
    const bool started =
        co_await sharedTunnelHelper()->startTunnelHelper(dnsThroughProxy, onExit, socksPort, bypass);
    co_return started;
}

QCoro::Task<> stopSharedTunnelHelper() {
    co_await sharedTunnelHelper()->stopTunnelHelper();
}

} // namespace

VpnEnginePlatform defaultVpnEnginePlatform() {
    VpnEnginePlatform platform;
    platform.pickFreePort = [](int preferred, const QList<int>& avoid) {
        return pickFreePort(preferred, avoid);
    };
    platform.resolveIpv4 = resolveIpv4;
    platform.detectPhysicalInterface = detectPhysicalInterface;
    platform.startCore = [](const QString& configJson) { return startCoreNative(configJson); };
    platform.stopCore = [] { stopCoreNative(); };
    platform.readTraffic = [] { return readTraffic(); };
    platform.startTunnelHelper = startSharedTunnelHelper;
    platform.tunnelHelperLastError = [] { return sharedTunnelHelper()->lastError(); };
    platform.stopTunnelHelper = stopSharedTunnelHelper;
    platform.applySystemProxy = applySystemProxy;
    platform.clearSystemProxy = clearSystemProxy;
    return platform;
}

} // namespace quolva
