#pragma once

#include "Navigator.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace quolva {

// One route of the app: its path, the page it opens, and how a request becomes
// the page's properties (empty: the page takes none).
struct AppRoute {
    QString path;
    QUrl page;
    Navigator::ServeRoute serve;
};

// Every route of the app and its page, in one table: "/", "/dashboard",
// "/settings", "/about", "/login", "/web-view".
QList<AppRoute> appRoutes();

// The pages that areas open themselves, as a page or a sheet above their own:
// the servers screen and the plan purchase sheet of the dashboard.
struct AppPages {
    QUrl serverListScreen;
    QUrl planPurchaseSheet;
};
AppPages appPages();

// Creates the router and registers every route of the table, and hands the
// dashboard its pages (registerAppPages) and the app update check
// (registerAppUpdateCheck: the dashboard's refresh runs it, and it opens the update screen).
void registerAppRoutes();
void registerAppPages();
void registerAppUpdateCheck();

} // namespace quolva
