/*
 * Keeps the installed store in a QPointer, so once that store is deleted purchaseStore() falls
 * back to the static desktop one.
 */
#include "PurchaseStore.h"

#include <QPointer>

namespace quolva {

namespace {
QPointer<PurchaseStore>& installedStore() {
    static QPointer<PurchaseStore> store;
    return store;
}
} // namespace

PurchaseStore* purchaseStore() {
    if (PurchaseStore* store = installedStore())
        return store;
    static PurchaseStore desktopStore;
    return &desktopStore;
}

void setPurchaseStore(PurchaseStore* store) {
    installedStore() = store;
}

} // namespace quolva
