#pragma once

// The platform's in-app store, as far as the plan sheet uses it: a stream of purchase
// updates and the operations that complete a purchase. Linux desktops have no store:
// the default never reports a purchase. Tests install a store of their own.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quolva {

enum class PurchaseStatus { pending, error, purchased, restored, canceled };

// One purchase update as the store reports it.
struct PurchaseUpdate {
    PurchaseStatus status = PurchaseStatus::pending;
    QString productId;
    std::optional<QString> errorMessage; // for `error`
    QString verificationData;            // the receipt, for server-side checks
    QString purchaseId;
    bool pendingCompletePurchase = false; // still waits to be completed with the store
};

class PurchaseStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Stores whose transactions are finished by a numeric transaction id
    // (finishTransaction) rather than by completePurchase.
    virtual bool finishesByTransactionId() const { return false; }
    virtual void completePurchase(const PurchaseUpdate& purchase) { Q_UNUSED(purchase); }
    virtual void finishTransaction(qint64 transactionId) { Q_UNUSED(transactionId); }

Q_SIGNALS:
    // One batch of updates, in the store's order.
    void purchaseUpdates(const QList<quolva::PurchaseUpdate>& purchases);
    // The stream has ended; listeners cancel their subscription.
    void streamDone();
};

// The process's store: the one installed, else the desktop's, which never reports.
PurchaseStore* purchaseStore();
// Installs a store (tests); null restores the desktop's. The caller keeps ownership.
void setPurchaseStore(PurchaseStore* store);

} // namespace quolva
