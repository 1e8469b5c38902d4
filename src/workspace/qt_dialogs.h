/*
 * Declares QtDialogs, the final implementation of the Dialogs interface. Each question the program
 * asks (a message, a remind date, a font, files to open or save, a printer, a page password, a
 * seal choice, a passphrase) is an override that takes the parent widget to show over. Answers
 * come back as std::optional values, QStrings or bools, depending on the call. The two forms it
 * keeps are only forward-declared, so this header can hold pointers to them without including
 * their definitions.
 */
#pragma once
// The production Dialogs: Qt message boxes and the program's own forms.

#include <memory>

#include "workspace/dialogs.h"

namespace jb::remind {
// Declared only: the header stores a pointer to this form and needs nothing more of it.
class TGetRemindDateForm;
}
namespace jb::protect {
class TEnterPasswordForm;
}

namespace jb::ui {

class QtDialogs final : public Dialogs {
public:
    QtDialogs();
    ~QtDialogs() override;

    // Creates the program's own forms, in the order the program has always created them, as
    // children of the main window.
    void CreateForms(QWidget* mainWindow);

    MessageButton ShowMessage(QWidget* parent, const MessageRequest& request) override;
    std::optional<double> AskRemindDate(QWidget* parent, double proposedDate) override;
    std::optional<FontChoice> AskFont(QWidget* parent, const QFont& font, const QColor& colour) override;
    QString AskOpenFile(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& folder) override;
    std::optional<SavedFile> AskSaveFileOfType(QWidget* parent, const QString& caption, const QString& folder,
                                               const QStringList& filters, int selected) override;
    bool AskPrinter(QWidget* parent, QPrinter& printer) override;
    std::optional<OpenedFiles> AskOpenFilesOfType(QWidget* parent, const QString& caption, const QString& folder,
                                                  const QStringList& filters, int selected) override;
    QString AskSaveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                        const QString& defaultSuffix) override;
    // The expected password is passed in, so the result is decided against what the caller already
    // holds.
    bool AskPagePassword(QWidget* parent, const QString& pageLabel, const std::string& expectedPassword) override;
    SealAnswer AskSeal(QWidget* parent, bool sealed) override;
    // The entered passphrase is handed to tryOpen rather than compared here, so what counts as a
    // right passphrase is decided by the caller.
    bool AskPagePassphrase(QWidget* parent, const QString& pageLabel,
                           const std::function<bool(const std::string&)>& tryOpen) override;

    // Both form pointers start null and stay null until something assigns them.
    protect::TEnterPasswordForm* EnterPasswordForm = nullptr;
    remind::TGetRemindDateForm* GetRemindDateForm = nullptr;
};

}  // namespace jb::ui
