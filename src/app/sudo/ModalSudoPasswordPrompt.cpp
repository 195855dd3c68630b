#include "ModalSudoPasswordPrompt.h"

#include "AppTexts.h"
#include "Navigator.h"
#include "PrivilegedLauncher.h"

#include <QPointer>
#include <QQmlEngine>
#include <memory>

namespace quolva {

const char* const ModalSudoPasswordPrompt::kPageUrl = "qrc:/Quolva/Sudo/SudoPasswordPage.qml";

namespace {

// Cancels the dialog now, or, while a check runs, once it has finished without
// closing the dialog. Cancel is refused while busy, and the check's outcome has to
// land somewhere: a password that passed is still taken.
void cancelWhenIdle(QPointer<SudoPasswordDialog> dialog) {
    if (!dialog || !dialog->isOpen())
        return;
    if (!dialog->busy()) {
        dialog->cancel();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dialog, &SudoPasswordDialog::busyChanged, dialog, [dialog, connection] {
        if (!dialog || dialog->busy())
            return;
        QObject::disconnect(*connection);
        if (dialog->isOpen())
            dialog->cancel();
    });
}

} // namespace

bool ModalSudoPasswordPrompt::present(SudoPasswordDialog* dialog) {
    if (!dialog || !dialog->isOpen())
        return false;
    Navigator* navigator = Navigator::instance();
    // The view only borrows the dialog; its owner deletes it after it closed.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    const int before = navigator->modalCount();
    QCoro::Task<QVariant> shown = navigator->showModalPage(
        QUrl(QString::fromLatin1(kPageUrl)),
        QVariantMap{{QStringLiteral("dialog"), QVariant::fromValue<QObject*>(dialog)}});
    if (navigator->modalCount() <= before)
        return false; // no modal layer, or no page: showModalPage has already finished
    QPointer<QObject> frame = navigator->topModal();
    QPointer<SudoPasswordDialog> guard(dialog);
    QObject::connect(dialog, &SudoPasswordDialog::closed, navigator, [frame] {
        if (frame)
            Navigator::instance()->modalDismissed(frame);
    });
    QCoro::connect(std::move(shown), dialog, [guard](const QVariant&) { cancelWhenIdle(guard); });
    return true;
}

QString sudoPromptText(const QString& key, const QString& english) {
    const QString text = AppTexts::instance()->text(key);
    return text.isEmpty() || text == key ? english : text;
}

void installSudoPasswordPrompt() {
    static ModalSudoPasswordPrompt prompt;
    PrivilegedLauncher* launcher = sharedPrivilegedLauncher();
    launcher->setTextLookup(&sudoPromptText);
    launcher->setPasswordPrompt(&prompt);
}

} // namespace quolva
