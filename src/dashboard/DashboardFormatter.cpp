/*
 * Serves QML and C++ the same formatter object, made at the first request.
 */
#include "DashboardFormatter.h"

#include "DashboardFormat.h"

#include <QQmlEngine>

namespace quolva {

DashboardFormatter* DashboardFormatter::instance() {
    static DashboardFormatter* formatter = new DashboardFormatter();
    return formatter;
}

DashboardFormatter* DashboardFormatter::create(QQmlEngine*, QJSEngine*) {
    DashboardFormatter* formatter = instance();
    // Keeps the QML engine from deleting the object, which instance() goes on handing out.
    QQmlEngine::setObjectOwnership(formatter, QQmlEngine::CppOwnership);
    return formatter;
}

QString DashboardFormatter::formatBytes(double count) const {
    return quolva::formatBytes(count);
}

} // namespace quolva
