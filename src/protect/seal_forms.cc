/*
 * Runs the two passphrase dialogs for sealed pages. TSealForm asks for a new passphrase typed
 * twice (or, on a sealed page, offers removal) and stores the result in answer_, which the caller
 * reads through Answer() after the dialog closes. TEnterPassphraseForm gives the typed passphrase
 * to the caller's tryOpen callback and accepts only when that returns true. Passphrases become
 * UTF-8 bytes with no length cap. Each field is overwritten and cleared as soon as its text is
 * taken, and the std::string copies held here are wiped with WipeString.
 */
#include "protect/seal_forms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "protect/password_forms.h"
#include "protect/sealed_page.h"

namespace jb::protect {

namespace {

// Unlike the password fields, no maximum length is set, so a passphrase can be as long as the user
// likes.
QLineEdit* PassphraseField(QWidget* parent, const char* name, const QString& accessible) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setEchoMode(QLineEdit::Password);
    e->setMinimumWidth(280);
    return e;
}

// The edit field's text gone from the field; a QString's own memory cannot be wiped.
void ClearField(QLineEdit* field) {
    field->setText(QString(field->text().size(), QChar(' ')));
    field->clear();
}

}  // namespace

// Characters outside ASCII take several bytes: "é" becomes two. The byte count can therefore
// exceed the character count that OkClick checks.
std::string PassphraseBytes(const QString& typed) { return typed.toUtf8().toStdString(); }

// `sealed` chooses the title, the prompt and whether Remove Seal is visible. Return in the second
// field runs OkClick directly.
TSealForm::TSealForm(ui::Dialogs& dialogs, QWidget* parent, bool sealed) : QDialog(parent), dialogs_(dialogs) {
    setObjectName("SealForm");
    setWindowTitle(sealed ? "Quorvane Change Seal" : "Quorvane Seal Page");
    setModal(true);
    Passphrase1 = PassphraseField(this, "Passphrase1", "Type passphrase");
    Passphrase2 = PassphraseField(this, "Passphrase2", "Type passphrase again");
    Warning = new QLabel(
        "The page's text will be enciphered under this passphrase. Nobody can recover a forgotten "
        "passphrase: without it the page can never be read again. A sealed page is not found by searches.",
        this);
    Warning->setObjectName("SealWarning");
    Warning->setWordWrap(true);
    Warning->setStyleSheet("color: maroon;");
    OkButton = FormButton(this, "OkButton", "&OK");
    OkButton->setDefault(true);
    RemoveButton = FormButton(this, "RemoveButton", "&Remove Seal");
    RemoveButton->setVisible(sealed);
    CancelButton = FormButton(this, "CancelButton", "C&ancel");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(sealed ? "A new passphrase for this sealed page (at least 10 characters)"
                                      : "Seal this page with a passphrase (at least 10 characters)",
                               this),
                    0, 0, 1, 2);
    grid->addWidget(new QLabel("Type passphrase:", this), 1, 0);
    grid->addWidget(Passphrase1, 1, 1);
    grid->addWidget(new QLabel("Type again:", this), 2, 0);
    grid->addWidget(Passphrase2, 2, 1);
    grid->addWidget(Warning, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RemoveButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(OkButton, &QPushButton::clicked, this, &TSealForm::OkClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TSealForm::RemoveClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Passphrase2, &QLineEdit::returnPressed, this, &TSealForm::OkClick);
    Passphrase1->setFocus();
}

// Wipes only the bytes held in answer_. Answer() returns a copy, so the caller must wipe its own
// copy.
TSealForm::~TSealForm() { WipeString(answer_.passphrase); }

void TSealForm::Refuse(const QString& text) {
    ui::ShowInformation(dialogs_, this, text);
    Passphrase1->setFocus();
}

// The length check counts UTF-16 units in the QString. Nine characters are refused with "at least
// 10", and a character outside the Basic Multilingual Plane counts as two.
void TSealForm::OkClick() {
    if (Passphrase1->text() != Passphrase2->text()) {
        Refuse("You must enter the same passphrase twice to seal the page.");
        return;
    }
    if (static_cast<std::size_t>(Passphrase1->text().size()) < kMinPassphrase) {
        Refuse(QString("A passphrase has at least %1 characters.").arg(kMinPassphrase));
        return;
    }
    // answer_ is filled before the fields are cleared, because PassphraseBytes reads Passphrase1's
    // text.
    answer_ = {ui::SealAnswer::Action::kSeal, PassphraseBytes(Passphrase1->text())};
    ClearField(Passphrase1);
    ClearField(Passphrase2);
    accept();
}

// The fields are not checked here. Whatever was typed is discarded, and the answer carries an
// empty passphrase.
void TSealForm::RemoveClick() {
    answer_ = {ui::SealAnswer::Action::kRemove, {}};
    ClearField(Passphrase1);
    ClearField(Passphrase2);
    accept();
}

// Only tryOpen_ decides whether a passphrase is right, so this dialog needs no knowledge of pages
// or keys.
TEnterPassphraseForm::TEnterPassphraseForm(ui::Dialogs& dialogs, QWidget* parent,
                                           std::function<bool(const std::string&)> tryOpen)
    : QDialog(parent), dialogs_(dialogs), tryOpen_(std::move(tryOpen)) {
    setObjectName("EnterPassphraseForm");
    setWindowTitle("Quorvane Security");
    setModal(true);
    PNLabel = new QLabel(this);
    PNLabel->setObjectName("PNLabel");
    EditPassphrase = PassphraseField(this, "EditPassphrase", "Passphrase");
    OkButton = FormButton(this, "OkButton", "&OK");
    OkButton->setDefault(true);
    CancelButton = FormButton(this, "CancelButton", "C&ancel");
    CancelButton->setToolTip("Pressing this button will leave this page out of the export/print");
    auto* grid = new QGridLayout(this);
    grid->addWidget(PNLabel, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Enter the page's passphrase:", this), 1, 0);
    grid->addWidget(EditPassphrase, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(OkButton, &QPushButton::clicked, this, &TEnterPassphraseForm::OkClick);
    connect(EditPassphrase, &QLineEdit::returnPressed, this, &TEnterPassphraseForm::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The field is cleared before tryOpen_ runs, and the local bytes are wiped after it returns,
// whatever the result. On failure the dialog stays open with an already empty field.
void TEnterPassphraseForm::OkClick() {
    std::string passphrase = PassphraseBytes(EditPassphrase->text());
    ClearField(EditPassphrase);
    const bool opened = tryOpen_(passphrase);
    WipeString(passphrase);
    if (opened) {
        accept();
        return;
    }
    ui::ShowInformation(dialogs_, this, kWrongPassphraseMessage);
    EditPassphrase->setFocus();
}

}  // namespace jb::protect
