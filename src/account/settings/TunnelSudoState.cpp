/*
 * Keeps one set of sudo callbacks for the whole process, bound to the shared privileged launcher
 * until others are set.
 */
#include "TunnelSudoState.h"

#include "PrivilegedLauncher.h"

namespace quolva {

namespace {

// Each callback asks for the shared launcher when it runs, so no pointer to it is kept here.
TunnelSudoState appTunnelHelper() {
    return {[] { return sharedPrivilegedLauncher()->pkexecRefused(); },
            [] { return sharedPrivilegedLauncher()->holdsSudoPassword(); },
            [] { sharedPrivilegedLauncher()->forgetSudoPassword(); }};
}

TunnelSudoState& current() {
    static TunnelSudoState state = appTunnelHelper();
    return state;
}

} // namespace

const TunnelSudoState& tunnelSudoState() {
    return current();
}

void setTunnelSudoState(TunnelSudoState state) {
    const TunnelSudoState app = appTunnelHelper();
    current() = {state.switchedToSudo ? state.switchedToSudo : app.switchedToSudo,
                 state.holdsPassword ? state.holdsPassword : app.holdsPassword,
                 state.forgetPassword ? state.forgetPassword : app.forgetPassword};
}

} // namespace quolva
