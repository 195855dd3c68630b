#pragma once

#include "SudoPasswordPrompt.h"

#include <QString>

namespace quolva {

// Shows the privileged launcher's sudo password dialog as a modal page of the root view
// (SudoPasswordPage.qml). The dialog's own actions close the page; a page closed by
// other means ends the prompt as cancelled, once a running check has finished.
class ModalSudoPasswordPrompt : public SudoPasswordPrompt {
public:
    static const char* const kPageUrl;

    // False when the root view has no modal layer (no window yet) or the page
    // could not be created.
    bool present(SudoPasswordDialog* dialog) override;
};

// The dialog's texts in the app's current language; the English text for a key
// that no table knows.
QString sudoPromptText(const QString& key, const QString& english);

// Gives the app's shared privileged launcher this prompt and the app's texts. Called by
// the start-up once the root view runs; calling it again changes nothing.
void installSudoPasswordPrompt();

} // namespace quolva
