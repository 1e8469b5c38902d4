// The password lock of the main window: the password attribute, the Set Password dialog's
// answers, and the panel that keeps a protected page's text out of the editor until its
// password is typed, or a sealed page's until its passphrase opens it. TMainForm members, built
// with the window.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "datasets/dataset_commands.h"
#include "protect/page_key.h"
#include "protect/password_forms.h"
#include "protect/decipher.h"
#include "protect/seal_forms.h"
#include "protect/sealed_page.h"
#include "search/query_files.h"
#include "store/dataset_paths.h"
#include "store/io_error.h"
#include "workspace/main_form.h"

namespace jb::workspace {

namespace {

std::string ReadWholeFile(FileSystem& files, const std::string& path) {
    std::unique_ptr<File> file = files.Open(path, OpenMode::kRead);
    if (!file) throw IoError(path, "Cannot open the file");
    std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
    file->ReadExactly(bytes.data(), bytes.size());
    return bytes;
}

// The wait cursor while a key is derived (a third of a second or so).
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void TMainForm::BuildProtection() {
    PwForm = new protect::TPwForm(dialogs, this);
    connect(PwForm, &protect::TPwForm::PasswordSet, this,
            [this](const std::string& p) { RunGuarded([this, p] { PasswordSet(p); }); });
    connect(PwForm, &protect::TPwForm::Cancelled, this,
            [this] { RunGuarded([this] { PasswordCancelled(); }); });

    PasswordPanel = new QFrame(EditBox->parentWidget());
    PasswordPanel->setObjectName("PasswordPanel");
    auto* title = new QLabel("Protected Page", PasswordPanel);
    title->setObjectName("PwTitle");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet("color: navy;");
    auto* image = new QLabel(PasswordPanel);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    EditPw = new QLineEdit(PasswordPanel);
    EditPw->setObjectName("EditPw");
    EditPw->setAccessibleName("Password");
    EditPw->setEchoMode(QLineEdit::Password);
    EditPw->setMaxLength(protect::kMaxPassword);
    PwButton = new QPushButton("&OK", PasswordPanel);
    PwButton->setObjectName("PwButton");
    PwButton->setDefault(true);
    PwCancelButton = new QPushButton("C&ancel", PasswordPanel);
    PwCancelButton->setObjectName("Button2");
    auto* rows = new QVBoxLayout(PasswordPanel);
    rows->addWidget(title);
    auto* entry = new QHBoxLayout;
    entry->addWidget(image);
    auto* field = new QVBoxLayout;
    auto* prompt = new QLabel("Enter Password:", PasswordPanel);
    prompt->setObjectName("PwPrompt");
    field->addWidget(prompt);
    field->addWidget(EditPw);
    entry->addLayout(field);
    rows->addLayout(entry);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PwButton);
    buttons->addWidget(PwCancelButton);
    rows->addLayout(buttons);
    PasswordPanel->adjustSize();
    PasswordPanel->setEnabled(false);
    PasswordPanel->hide();

    connect(PwButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { PwButtonClick(); }); });
    connect(EditPw, &QLineEdit::returnPressed, this,
            [this] { RunGuarded([this] { PwButtonClick(); }); });
    connect(PwCancelButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button2Click(); }); });

    connect(MMenuSeal, &QAction::triggered, this, [this] { RunGuarded([this] { MMenuSealClick(); }); });

    hooks.enablePassword = [](TMainForm& f) { f.EnablePw(); };
    hooks.passwordBoxClicked = [](TMainForm& f, bool ticked) { f.PasswordBoxClicked(ticked); };
}

bool TMainForm::PwLocked() const { return !PasswordPanel->isHidden(); }

void TMainForm::ReleaseLock() {
    if (!PwLocked()) return;
    DisablePw();
    store.Files().Remove(CompanionPath(ws.dataSet, ".tpm"));
}

void TMainForm::PasswordBoxClicked(bool ticked) {
    SetModified(true);
    if (ticked) {
        if (ws.password.empty()) {
            PwForm->show();
            PwForm->raise();
        }
        MMenuPassword->setChecked(true);
        return;
    }
    ws.password.clear();
    // Unticking the attribute of a sealed page removes its seal too: it is stored in clear.
    ForgetSeal();
    MMenuPassword->setChecked(false);
    SetModified(true);
}

void TMainForm::MMenuPasswordClick() {
    MMenuPassword->setChecked(CheckBoxPassword->isChecked());  // the box's handler sets it
    CheckBoxPassword->toggle();
}

void TMainForm::PasswordSet(const std::string& password) {
    ws.password = password;
    EditBox->document()->setModified(true);
    SetModified(true);
}

void TMainForm::PasswordCancelled() {
    ws.password.clear();
    CheckBoxPassword->setChecked(false);
}

namespace {

template <typename T, std::size_t N>
bool Contains(const T* const (&list)[N], const T* item) {
    return std::find(std::begin(list), std::end(list), item) != std::end(list);
}

// Every command of a menu and of its submenus.
void CollectActions(const QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            CollectActions(a->menu(), out);
        else
            out.push_back(a);
    }
}

}  // namespace

// The four toolbars and four menus. The page number box and the navigation buttons share the
// Database toolbar but stay usable, so the toolbars' controls are disabled one by one and the
// ones that were enabled are enabled again. A disabled menu still fires its items' shortcuts,
// and the editor's context menu is no menu of the bar: their commands are disabled one by one
// too, all but those that leave the page or do not touch it.
void TMainForm::SetLockedControls(bool enabled) {
    for (QMenu* menu : {FileMenu, PageMenu, EditMenu, FormatMenu})
        menu->menuAction()->setEnabled(enabled);
    if (enabled) {
        for (QWidget* w : pwDisabled_) w->setEnabled(true);
        pwDisabled_.clear();
        for (QAction* a : pwDisabledActions_) a->setEnabled(true);
        pwDisabledActions_.clear();
        return;
    }
    const QWidget* const keptWidgets[] = {EditRecNum, ButtonUp, ButtonDown, GoButton};
    for (QToolBar* bar : {ToolBarFormatting, ToolBarDatabase, ToolBarEditing, ToolBarAttributes}) {
        for (QAction* a : bar->actions()) {
            QWidget* w = bar->widgetForAction(a);
            if (!w || Contains(keptWidgets, static_cast<const QWidget*>(w)) || !w->isEnabled()) continue;
            w->setEnabled(false);
            pwDisabled_.push_back(w);
        }
    }
    const QAction* const keptActions[] = {MMenuNext,  MMenuPrevious, RMenuNext, RMenuPrevious,
                                          Searchpages1, RMenuSearch, Exit1,     AutomaticUpdate1};
    std::vector<QAction*> commands;
    for (QMenu* menu : {FileMenu, PageMenu, EditMenu, FormatMenu, PopupMenu1}) CollectActions(menu, commands);
    for (QAction* a : commands) {
        if (Contains(keptActions, static_cast<const QAction*>(a)) || !a->isEnabled()) continue;
        a->setEnabled(false);
        pwDisabledActions_.push_back(a);
    }
}

void TMainForm::EnablePw() {
    ClearEditor();
    // Ticking the password box on the way here marked the page modified; the locked page has
    // no text of the user's, so nothing is to be saved until it is unlocked. (This comes before
    // the controls are locked, so that unlocking does not enable Update again.)
    SetModified(false);
    SetLockedControls(false);
    PasswordPanel->setEnabled(true);
    ShowLockKind(LockedPageIsSealed());
    QPalette palette = PasswordPanel->palette();
    palette.setColor(QPalette::Window, EditBox->palette().color(QPalette::Base));
    PasswordPanel->setPalette(palette);
    PasswordPanel->setAutoFillBackground(true);
    const QRect editor = EditBox->geometry();
    PasswordPanel->move(editor.left() + editor.width() / 2 - PasswordPanel->width() / 2,
                        editor.top() + editor.height() / 2 - PasswordPanel->height() / 2);
    PasswordPanel->show();
    PasswordPanel->raise();
    ClearEditor();
    EditBox->setEnabled(true);
    EditBox->setReadOnly(true);
    EditPw->setFocus();
}

void TMainForm::DisablePw() {
    SetLockedControls(true);
    PasswordPanel->setEnabled(false);
    PasswordPanel->hide();
    // The unlocked page keeps its read-only attribute.
    EditBox->setReadOnly(CheckBoxReadOnly->isChecked());
    EditBox->setEnabled(true);
}

bool TMainForm::LockedPageIsSealed() {
    // Without its read-out file the page cannot be unlocked either way: it shows as protected.
    const std::string readOut = CompanionPath(ws.dataSet, ".tpm");
    if (!store.Files().Exists(readOut)) return false;
    return protect::IsSealedPage(ws.password, ReadWholeFile(store.Files(), readOut));
}

void TMainForm::ShowLockKind(bool sealed) {
    sealedLock_ = sealed;
    PasswordPanel->findChild<QLabel*>("PwTitle")->setText(sealed ? "Sealed Page" : "Protected Page");
    PasswordPanel->findChild<QLabel*>("PwPrompt")->setText(sealed ? "Enter Passphrase:" : "Enter Password:");
    EditPw->setAccessibleName(sealed ? "Passphrase" : "Password");
    EditPw->setMaxLength(sealed ? 32767 : protect::kMaxPassword);
    EditPw->setMinimumWidth(sealed ? 220 : 0);
    PasswordPanel->adjustSize();
}

void TMainForm::OpenSealedLock() {
    std::string passphrase = protect::PassphraseBytes(EditPw->text());
    EditPw->clear();
    const std::string readOut = CompanionPath(ws.dataSet, ".tpm");
    std::optional<protect::SealKey> key;
    std::optional<protect::SecretBytes> text;
    {
        WaitCursor wait;
        text = protect::OpenSealedPage(passphrase, ws.pageId, ws.password, ReadWholeFile(store.Files(), readOut), &key);
    }
    protect::WipeString(passphrase);
    if (!text) {
        ui::ShowInformation(dialogs, this, protect::kWrongPassphraseMessage);
        EditPw->setFocus();
        return;
    }
    DisablePw();
    ws.seal = std::move(key);
    MMenuSeal->setChecked(true);
    LoadEditor(text->View());
    text.reset();
    SetModified(false);
    EditBox->document()->setModified(false);
    store.Files().Remove(readOut);
    HighlightUnlockedPage();
}

void TMainForm::HighlightUnlockedPage() {
    // In a query the page shows its first occurrence, or gives way to the next page of the
    // query when it holds none. A query without highlighting (the reminders) keeps its page.
    if (QueryMode() && !NoHighlight) {
        HighlightPos = 0;
        if (!DoHighlight(search::TextOfBytes(QueryList.front()))) ButtonUpClick();
    }
}

void TMainForm::ForgetSeal() {
    ws.seal.reset();
    MMenuSeal->setChecked(false);
}

bool TMainForm::StoredCopyIsSealed() {
    const int n = store.FindPageById(ws.dataSet, ws.pageId, ws.pageNumber);
    if (n < 0) return true;
    PageInfo info;
    std::string body;
    if (store.ReadPageBody(ws.dataSet, n, info, body) != 0) return true;
    return protect::IsSealedPage(info.password, body);
}

void TMainForm::OfferPackAfterSeal() {
    // The data file only ever grows: the page's earlier bodies lie where they were written, and
    // the index keeps the words they were stored with, until the data set is packed and its
    // index made again from the stored pages (which leaves sealed pages out).
    if (!ui::AskYesNo(dialogs, this, protect::kEarlierTextAfterSealQuestion, ui::kButtonYes)) return;
    DataSets->Packcurrentdatabase1Click();
    DataSets->Rebuilddamagedindex1Click();
}

void TMainForm::MMenuSealClick() {
    MMenuSeal->setChecked(ws.seal.has_value());  // the mark follows the page, not the click
    if (PwLocked()) return;
    ui::SealAnswer answer = dialogs.AskSeal(this, ws.seal.has_value());
    if (answer.action == ui::SealAnswer::Action::kSeal) {
        std::optional<protect::SealKey> key;
        {
            WaitCursor wait;
            key = protect::SealKey::Derive(answer.passphrase, protect::SealParamsForNewPages());
        }
        protect::WipeString(answer.passphrase);
        // A password-protected page becomes sealed: the stored key replaces its password, and
        // being set already, keeps the Set Password dialog away when the box is ticked.
        ws.seal = std::move(key);
        ws.password = protect::RandomStoredKey();
        CheckBoxPassword->setChecked(true);
        MMenuPassword->setChecked(true);
    } else if (answer.action == ui::SealAnswer::Action::kRemove) {
        ForgetSeal();
        CheckBoxPassword->setChecked(false);  // its handler clears the password: stored in clear
        ws.password.clear();
    } else {
        return;
    }
    MMenuSeal->setChecked(ws.seal.has_value());
    EditBox->document()->setModified(true);
    SetModified(true);
}

TMainForm::StoredPage TMainForm::PageForStore() {
    std::string rtf = EditorRtf();
    if (!ws.seal) return {ws.password, std::move(rtf)};
    protect::SealedWrite sealed = protect::SealForStore(*ws.seal, ws.pageId, rtf);
    protect::WipeString(rtf);
    return {std::move(sealed.password), std::move(sealed.text)};
}

void TMainForm::PwButtonClick() {
    if (sealedLock_) {
        OpenSealedLock();
        return;
    }
    if (!protect::PasswordMatches(EditPw->text(), ws.password)) {
        ui::ShowInformation(
            dialogs, this,
            "You have not typed the password correctly. Please check for spelling/punctuation and "
            "try again.");
        EditPw->clear();
        EditPw->setFocus();
        return;
    }
    DisablePw();
    const std::string key = PageKey(*protect::PasswordBytes(EditPw->text()));
    EditPw->clear();
    const std::string readOut = CompanionPath(ws.dataSet, ".tpm");
    // Deciphered in memory: a file of the page's text in clear would stay on disk, readable,
    // whenever the program stopped before removing it.
    const std::string body = Rc4Bytes(key, ReadWholeFile(store.Files(), readOut));
    // What follows the rich text, the trailer byte, is not page text.
    if (body.size() > 1) LoadEditor(std::string_view(body).substr(0, body.size() - 1));
    SetModified(false);
    EditBox->document()->setModified(false);
    store.Files().Remove(readOut);
    HighlightUnlockedPage();
}

void TMainForm::Button2Click() {
    DisablePw();
    store.Files().Remove(CompanionPath(ws.dataSet, ".tpm"));
    const std::string left = ws.pageId;
    // In a query the neighbours are the query's.
    const bool forward = QueryMode() ? QueryPos < static_cast<int>(QueryList.size()) - 1 : ws.pageNumber == 0;
    if (PageCount() == 1)
        AddButtonClick();
    else if (forward)
        ButtonUpClick();
    else
        ButtonDownClick();
    // Nowhere to go (the only page of a query): the page shows locked again. Left open, with its
    // text never loaded, it would be written over by whatever was typed next.
    if (!left.empty() && ws.pageId == left) GotoRecord(ws.pageNumber);
}

}  // namespace jb::workspace
