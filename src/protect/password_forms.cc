/*
 * Turns typed page passwords into stored Windows-1252 bytes, compares them ignoring the case of
 * ASCII letters, and builds the two password dialogs that use these checks. TPwForm is non-modal
 * and stays on top: OK checks both fields, then emits PasswordSet and hides, while Cancel, Escape
 * or closing emits Cancelled and hides. TEnterPasswordForm is modal and accepts only when the
 * typed text matches ExpectedPassword. Both clear their fields on every show, cap typing at
 * kMaxPassword characters, and use buttons that never take Enter from the default OK.
 */
#include "protect/password_forms.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "richtext/code_page.h"

namespace jb::protect {

// Each code point maps on its own to one byte, so the result has one byte per character. The loop
// stops at the first unmapped character (negative result) or space, e.g. "ab c" gives nothing. An
// empty QString gives an empty string, not nothing.
std::optional<std::string> PasswordBytes(const QString& typed) {
    std::string bytes;
    for (char32_t cp : typed.toUcs4()) {
        const int b = richtext::ToCp1252(cp);
        if (b < 0 || b == ' ') return std::nullopt;
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// Bytes above 0x7F are left alone, so Windows-1252 accented letters keep their case: "é" and "É"
// stay different.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Both sides are upper-cased, so typed "abc" matches stored "ABC" or "abc". Typed text that
// PasswordBytes refuses never matches, whatever is stored.
bool PasswordMatches(const QString& typed, const std::string& stored) {
    const std::optional<std::string> bytes = PasswordBytes(typed);
    return bytes && UpperAscii(*bytes) == UpperAscii(stored);
}

namespace {

QLineEdit* PasswordField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(kMaxPassword);
    return e;
}

// adjustSize runs first so that width() and height() are the laid-out size used for centring. With
// no primary screen, the dialog stays where it is.
void CentreOnScreen(QWidget& w) {
    w.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        w.move(area.center() - QPoint(w.width() / 2, w.height() / 2));
    }
}

}  // namespace

QPushButton* FormButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// OK is the default button, so Enter in either field runs Button1Click. Centring happens once,
// here, not on each show.
TPwForm::TPwForm(ui::Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    setObjectName("PwForm");
    setWindowTitle("Quorvane Set Password");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    Pw1 = PasswordField(this, "Pw1");
    Pw1->setAccessibleName("Type password");
    Pw2 = PasswordField(this, "Pw2");
    Pw2->setAccessibleName("Type password again");
    Button1 = FormButton(this, "Button1", "&OK");
    Button1->setDefault(true);
    Button2 = FormButton(this, "Button2", "C&ancel");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Set the password for this record", this), 0, 0, 1, 2);
    grid->addWidget(new QLabel("Type password:", this), 1, 0);
    grid->addWidget(Pw1, 1, 1);
    grid->addWidget(new QLabel("Type again:", this), 2, 0);
    grid->addWidget(Pw2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    CentreOnScreen(*this);
}

// FormShow runs after the base handler on every show, so a form that was hidden and shown again
// never keeps the text typed last time.
void TPwForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TPwForm::FormShow() {
    Pw1->clear();
    Pw2->clear();
    Pw1->setFocus();
}

// The typed text stays in the fields. Only the focus goes back to Pw1.
void TPwForm::Refuse(const QString& text) {
    ui::ShowInformation(dialogs_, this, text);
    Pw1->setFocus();
}

// The checks run in order: the fields match, the text fits the code page, then the length. For
// example, "ab"/"ab" is refused as too short, while "abc"/"abc" emits "abc" in the case it was
// typed. substr caps the emitted bytes at kMaxPassword.
void TPwForm::Button1Click() {
    if (Pw1->text() != Pw2->text())
        return Refuse("You must enter the same password twice to set it.");
    const std::optional<std::string> bytes = PasswordBytes(Pw1->text());
    if (!bytes)
        return Refuse(
            "A password cannot contain a space or a character outside the Western European "
            "(Windows-1252) character set.");
    // This counts bytes, which here is the same as characters because PasswordBytes gives one byte
    // per character.
    if (bytes->size() <= 2)
        return Refuse("You must enter a password of more than two letters to set it.");
    emit PasswordSet(bytes->substr(0, kMaxPassword));
    hide();
}

// The form only hides, so the same object can be shown again. Its answer goes out through the
// signals, not a dialog result.
void TPwForm::Button2Click() {
    emit Cancelled();
    hide();
}

// Escape and closing the window lead here, so every way out other than a valid OK emits Cancelled.
void TPwForm::reject() { Button2Click(); }

// Cancel is wired straight to QDialog::reject, so the caller's exec() returns Rejected. Only
// Button1Click can return Accepted.
TEnterPasswordForm::TEnterPasswordForm(ui::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName("EnterPasswordForm");
    setWindowTitle("Quorvane Security");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    PNLabel = new QLabel(this);
    PNLabel->setObjectName("PNLabel");
    EditPassword = PasswordField(this, "EditPassword");
    EditPassword->setAccessibleName("Page password");
    Button1 = FormButton(this, "Button1", "&OK");
    Button1->setDefault(true);
    Button2 = FormButton(this, "Button2", "C&ancel");
    Button2->setToolTip("Pressing this button will leave this page out of the export/print");
    auto* box = new QVBoxLayout(this);
    box->addWidget(PNLabel);
    box->addWidget(new QLabel("Enter page password:", this));
    box->addWidget(EditPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    box->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnScreen(*this);
}

void TEnterPasswordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TEnterPasswordForm::FormShow() {
    EditPassword->clear();
    // A dialog shown again would give the focus back to the button that closed it last time.
    EditPassword->setFocus();
}

// On a wrong password, the dialog shows the message, empties the field and stays open for another
// try. On a match, the field is emptied before accept() so that no text is left for the next
// showing.
void TEnterPasswordForm::Button1Click() {
    if (!PasswordMatches(EditPassword->text(), ExpectedPassword)) {
        ui::ShowInformation(
            dialogs_, this,
            "You have not entered the correct password. Please check for spelling/punctuation "
            "errors and try again");
        EditPassword->clear();
        EditPassword->setFocus();
        return;
    }
    EditPassword->clear();
    accept();
}

}  // namespace jb::protect
