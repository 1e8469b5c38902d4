/*
 * Shows the program's dialog requests with Qt widgets: message boxes built from the program's own
 * button flags, file and printer dialogs, and the program's own forms for remind dates, fonts,
 * passwords, seals and passphrases. The password and remind-date forms are kept in fields and
 * reused; every other dialog is built for one call and destroyed on return. Each Ask method
 * reports a dialog that was not accepted as an empty optional, an empty string, a default answer
 * or false, so the caller can tell it from a choice.
 */
#include "workspace/qt_dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "editor/font_form.h"
#include "protect/password_forms.h"
#include "protect/seal_forms.h"
#include "remind/remind_date_form.h"

namespace jb::ui {

QtDialogs::QtDialogs() = default;
QtDialogs::~QtDialogs() = default;

// Both forms get the main window as parent, so Qt deletes them with it; the fields only point at
// them.
void QtDialogs::CreateForms(QWidget* mainWindow) {
    // TPwForm (the main window's own), TExportForm1, TExportForm2, TOptionsForm, TPrintForm1,
    // TSearchForm and TProgressForm come before these as their subsystems add them.
    EnterPasswordForm = new protect::TEnterPasswordForm(*this, mainWindow);
    GetRemindDateForm = new remind::TGetRemindDateForm(mainWindow);
    // TAddNewDictionaryForm and TListForm follow.
}

MessageButton QtDialogs::ShowMessage(QWidget* parent, const MessageRequest& request) {
    QMessageBox box(parent);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.icon) {
        case MessageIcon::kInformation: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::kWarning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::kError: box.setIcon(QMessageBox::Critical); break;
        case MessageIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
    }
    // One table serves three steps: building the button set, choosing the default button, and
    // turning the pressed Qt button back into the program's own value.
    const std::pair<MessageButton, QMessageBox::StandardButton> kinds[] = {{kButtonOk, QMessageBox::Ok},
                                                                          {kButtonCancel, QMessageBox::Cancel},
                                                                          {kButtonYes, QMessageBox::Yes},
                                                                          {kButtonNo, QMessageBox::No}};
    QMessageBox::StandardButtons buttons;
    // The request's buttons are a bit mask, so kButtonYes | kButtonNo shows exactly Yes and No.
    for (auto [ours, qt] : kinds)
        if (request.buttons & ours) buttons |= qt;
    box.setStandardButtons(buttons);
    for (auto [ours, qt] : kinds)
        if (request.defaultButton == ours) box.setDefaultButton(qt);
    // exec returns the standard button that was pressed, which the loop below matches against the
    // table.
    const int pressed = box.exec();
    for (auto [ours, qt] : kinds)
        if (pressed == qt) return ours;
    // Closed without a button: the answer of Escape.
    return (request.buttons & kButtonNo) ? kButtonNo : (request.buttons & kButtonCancel) ? kButtonCancel : kButtonOk;
}

std::optional<double> QtDialogs::AskRemindDate(QWidget* parent, double proposedDate) {
    // Without CreateForms the form is made here, parented to the caller's widget, and kept for
    // later calls.
    if (!GetRemindDateForm) GetRemindDateForm = new remind::TGetRemindDateForm(parent);
    GetRemindDateForm->Propose(proposedDate);
    // Cancelling returns no date and leaves the form holding the proposed one.
    if (GetRemindDateForm->exec() != QDialog::Accepted) return std::nullopt;
    return GetRemindDateForm->Chosen();
}

std::optional<FontChoice> QtDialogs::AskFont(QWidget* parent, const QFont& font, const QColor& colour) {
    editor::TFontForm form(parent);
    form.Propose(font, colour);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return FontChoice{form.ChosenFont(), form.ChosenColour()};
}

QString QtDialogs::AskOpenFile(QWidget* parent, const QString& caption, const QString& filter,
                               const QString& folder) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

std::optional<SavedFile> QtDialogs::AskSaveFileOfType(QWidget* parent, const QString& caption, const QString& folder,
                                                      const QStringList& filters, int selected) {
    QFileDialog dialog(parent, caption, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog asks nothing when the chosen file already exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(filters);
    // An index outside the filter list leaves the dialog on its own first filter.
    if (selected >= 0 && selected < filters.size()) dialog.selectNameFilter(filters[selected]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // indexOf gives -1 when the chosen filter is not in the list; max turns that into 0, the first
    // filter.
    return SavedFile{dialog.selectedFiles().front(),
                     std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
}

std::optional<OpenedFiles> QtDialogs::AskOpenFilesOfType(QWidget* parent, const QString& caption,
                                                         const QString& folder, const QStringList& filters,
                                                         int selected) {
    QFileDialog dialog(parent, caption, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    if (selected >= 0 && selected < filters.size()) dialog.selectNameFilter(filters[selected]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Every chosen file is returned, together with the filter index clamped in the same way as for
    // saving.
    return OpenedFiles{dialog.selectedFiles(), std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
}

bool QtDialogs::AskPrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString QtDialogs::AskSaveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                               const QString& defaultSuffix) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDefaultSuffix(defaultSuffix);
    // Cancelling, or accepting with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

bool QtDialogs::AskPagePassword(QWidget* parent, const QString& pageLabel, const std::string& expectedPassword) {
    // The shared form is used when it exists; otherwise a temporary one lives only for this call
    // and is freed on return through own.
    protect::TEnterPasswordForm* form = EnterPasswordForm;
    std::unique_ptr<protect::TEnterPasswordForm> own;
    if (!form) {
        own = std::make_unique<protect::TEnterPasswordForm>(*this, parent);
        form = own.get();
    }
    form->PNLabel->setText(pageLabel);
    // The expected password is cut to kMaxPassword characters; a shorter one is kept whole by
    // substr.
    form->ExpectedPassword = expectedPassword.substr(0, protect::kMaxPassword);
    return form->exec() == QDialog::Accepted;
}

SealAnswer QtDialogs::AskSeal(QWidget* parent, bool sealed) {
    protect::TSealForm form(*this, parent, sealed);
    // A cancelled seal dialog gives a default-constructed answer.
    if (form.exec() != QDialog::Accepted) return {};
    return form.Answer();
}

bool QtDialogs::AskPagePassphrase(QWidget* parent, const QString& pageLabel,
                                  const std::function<bool(const std::string&)>& tryOpen) {
    // The form is handed tryOpen for the entered passphrase, and only acceptance of the dialog is
    // reported back.
    protect::TEnterPassphraseForm form(*this, parent, tryOpen);
    form.PNLabel->setText(pageLabel);
    return form.exec() == QDialog::Accepted;
}

}  // namespace jb::ui
