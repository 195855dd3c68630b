/*
 * Hands out the QUOLVA_BUILD_NUMBER macro, a string literal fixed at compile time.
 */
#include "AppPackageInfo.h"

namespace quolva {

QString appBuildNumberText() {
    return QStringLiteral(QUOLVA_BUILD_NUMBER);
}

} // namespace quolva
