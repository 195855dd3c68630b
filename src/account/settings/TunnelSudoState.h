#pragma once

// What the settings screen knows of the tunnel helper in this run: whether it has
// gone over to sudo (pkexec was refused or missing) and whether it holds the sudo
// password in memory.

#include <functional>

namespace quolva {

struct TunnelSudoState {
    std::function<bool()> switchedToSudo;
    std::function<bool()> holdsPassword;
    std::function<void()> forgetPassword;
};

// The app's privileged launcher, which starts the tunnel helper, unless tests set their own (empty members
// restore it).
const TunnelSudoState& tunnelSudoState();
void setTunnelSudoState(TunnelSudoState state);

} // namespace quolva
