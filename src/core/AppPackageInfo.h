#pragma once

// The installed app's build number, from the build's project version (its version text is
// readAppVersion, DeviceIdentity.h).

#include <QString>

namespace quolva {

// The installed app's build number, as a decimal text ("1").
QString appBuildNumberText();

} // namespace quolva
