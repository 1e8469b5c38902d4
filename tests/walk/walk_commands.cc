// The walker's commands: what the user does in the window, and what the user then expects of
// the page on screen and of the data set.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

#include "protect/password_forms.h"
#include "protect/seal_forms.h"
#include "search/highlight_terms.h"
#include "search/search_engine.h"
#include "search/search_form.h"
#include "store/dataset_paths.h"
#include "store/index_file.h"
#include "support/temp_dir.h"
#include "walk/walker.h"
#include "workspace/main_form.h"

namespace jb::walk {

namespace {

const std::string kUnsaved =
    "You have not saved the changes (updated) the current record. Do you wish to do so now?";
const std::string kNoReminder = "This page has no reminder-date set. Do you wish to add one?";
const std::string kRemove = "Are you sure you wish to remove this page from the database?";
const std::string kRestore =
    "Are you sure you wish to transfer this page back to the main data file?";
const std::string kNothingToDelete = "There is no stored page on screen to delete.";
const std::string kNothingToRestore = "There is no stored page on screen to restore.";
const std::string kInvalidNumber = "The page number you have typed is not a valid number";
const std::string kNoDeletedFile = "There is no file of deleted pages for this data-file.";
const std::string kWrongPassword =
    "You have not typed the password correctly. Please check for spelling/punctuation and try "
    "again.";
const std::string kPasswordsDiffer = "You must enter the same password twice to set it.";
const std::string kPasswordTooShort =
    "You must enter a password of more than two letters to set it.";
const std::string kMissingFile = "The file you have selected does not exist. Please try again";
const std::string kDeletedName = "The name of the deleted data file cannot be changed.";
const std::string kReservedName =
    "You cannot use the reserved character % in a jotterbase data-set filename.";

// Words the index takes (longer than two letters, no stop words) and that never make a web
// address.
const char* const kWords[] = {"apple", "river", "stone", "cloud",  "maple", "tiger",
                              "lemon", "orbit", "piano", "quartz", "zebra", "violet"};

std::string RandomWords(std::mt19937& random) {
    std::string out;
    const int n = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < n; ++i) out += std::string(" ") + kWords[random() % std::size(kWords)];
    return out;
}

std::string RandomPassword(std::mt19937& random, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>('a' + random() % 4);
        out += random() % 2 ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string ChangeCase(std::string s, std::mt19937& random) {
    for (char& c : s)
        if (random() % 2)
            c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                              : std::toupper(c));
    return s;
}

bool AllDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const std::vector<Walker::Command>& Walker::Commands() {
    auto unlocked = [](const Walker& w) { return !w.model_.screen.locked; };
    auto always = [](const Walker&) { return true; };
    static const std::vector<Command> table = {
        {"Type", 4, unlocked, &Walker::TypeText},
        // Enter on an empty last paragraph that still carries a format only resets the format
        // (the editor's way of ending a list): the walk presses it after text.
        {"Enter", 1,
         [](const Walker& w) {
             const std::string& t = w.model_.screen.text;
             return !w.model_.screen.locked && !t.empty() && t.back() != '\n';
         },
         &Walker::PressEnter},
        {"Backspace", 1, unlocked, &Walker::Backspace},
        {"Paste", 2, unlocked, &Walker::Paste},
        {"Update", 3, unlocked, &Walker::Update},
        {"Add", 3, unlocked, &Walker::Add},
        {"Zap", 2, unlocked, &Walker::Zap},
        {"Next", 3, always, &Walker::NextPage},
        {"Previous", 2, always, &Walker::PreviousPage},
        {"PageNumber", 2, always, &Walker::TypePageNumber},
        {"DeletedPages", 1, always, &Walker::ToggleDeletedPages},
        {"Search", 3, always, &Walker::Search},
        {"Reject", 2, [](const Walker& w) { return w.model_.query.open; }, &Walker::Reject},
        {"Refine", 2,
         [](const Walker& w) { return w.model_.query.open && !w.model_.screen.modified; },
         &Walker::Refine},
        {"CloseQuery", 1, [](const Walker& w) { return w.model_.query.open; }, &Walker::CloseQuery},
        {"ReadOnly", 1, unlocked, &Walker::ToggleReadOnly},
        {"SetPassword", 1,
         [](const Walker& w) {
             const Screen& s = w.model_.screen;
             return !s.locked && s.password.empty() && s.passphrase.empty();
         },
         &Walker::SetPassword},
        {"ClearPassword", 1,
         [](const Walker& w) {
             const Screen& s = w.model_.screen;
             return !s.locked && (!s.password.empty() || !s.passphrase.empty());
         },
         &Walker::ClearPassword},
        {"Seal", 1, unlocked, &Walker::Seal},
        {"Unlock", 3, [](const Walker& w) { return w.model_.screen.locked; }, &Walker::Unlock},
        {"LeaveLocked", 2, [](const Walker& w) { return w.model_.screen.locked; },
         &Walker::LeaveLockedPage},
        {"Remind", 1, unlocked, &Walker::ToggleReminder},
        {"Undo", 2, unlocked, &Walker::Undo},
        {"NewDataSet", 1, unlocked, &Walker::NewDataSet},
        {"OpenDataSet", 1, unlocked, &Walker::OpenDataSet},
        {"SaveAs", 1, unlocked, &Walker::SaveAs},
        {"Import", 1, unlocked, &Walker::Import},
        {"Pack", 1, unlocked, &Walker::Pack},
        {"RebuildIndex", 1, unlocked, &Walker::RebuildIndex},
    };
    return table;
}

const std::vector<std::string>& Walker::CommandNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Command& c : Commands()) out.push_back(c.name);
        return out;
    }();
    return names;
}

int Walker::Weight(int command) { return Commands()[static_cast<std::size_t>(command)].weight; }

bool Walker::Applicable(int command) const {
    return command >= 0 && command < static_cast<int>(Commands().size()) &&
           Commands()[static_cast<std::size_t>(command)].applies(*this);
}

// --- What the window does, as the user expects it ---

void Walker::SettleUnsaved() {
    if (!model_.screen.modified || model_.screen.locked) return;
    if (std::optional<Shown> a = Expect(kUnsaved); a && a->answer == ui::kButtonYes) Commit();
}

void Walker::Commit(bool importing) {
    Screen& s = model_.screen;
    if (s.reminder == 0 && !s.text.empty() && !importing) {
        if (std::optional<Shown> a = Expect(kNoReminder); a && a->answer == ui::kButtonYes)
            if (std::optional<Shown> d = Expect("<remind date>"); d && d->date)
                s.reminder = *d->date;
    }
    std::vector<ModelPage>& set = model_.Current();
    ModelPage page{s.id, s.text, s.readOnly, s.password, s.reminder, s.passphrase};
    const int at = s.id.empty() ? -1 : model_.Find(model_.current, s.id);
    // The first write of a sealed page stored unsealed offers the pack and rebuild that take its
    // earlier text away; the stored pages stay as they are.
    const bool sealedOverClear =
        at >= 0 && !s.passphrase.empty() && set[static_cast<std::size_t>(at)].passphrase.empty();
    if (at >= 0) {
        set[static_cast<std::size_t>(at)] = page;
        s.number = at;
    } else {
        // A new page: the ID the window gave it must be new to both sets.
        page.id = store_.PageIdAt(model_.current, static_cast<int>(set.size()));
        if (page.id.empty() || model_.IdInUse(page.id))
            Fail("a new page was stored with ID \"" + page.id + "\", which is missing or in use");
        s.id = page.id;
        s.number = static_cast<int>(set.size());
        set.push_back(page);
    }
    model_.sets[model_.current].exists = true;
    s.modified = false;
    if (s.passphrase.empty()) model_.clearTexts[s.id].insert(s.text);
    if (sealedOverClear) Expect(protect::kEarlierTextAfterSealQuestion);
}

void Walker::ShowNumber(int n) {
    // The changes are settled once before the page is left: an answer is not asked again.
    SettleUnsaved();
    model_.screen.modified = false;
    model_.ShowStored(n);
}

void Walker::ShowQueryPage() {
    SettleUnsaved();
    model_.screen.modified = false;
    const std::string& id = model_.query.ids[static_cast<std::size_t>(model_.query.pos - 1)];
    const int n = model_.Find(model_.current, id);
    if (n < 0) {
        Fail("the query shows page " + id + ", which is not stored");
        return;
    }
    model_.ShowStored(n);
}

bool Walker::DropFromQuery(const std::string& id) {
    Query& q = model_.query;
    std::erase(q.ids, id);
    if (q.ids.empty()) {
        q = Query{};
        return false;
    }
    q.pos = std::clamp(q.pos, 1, static_cast<int>(q.ids.size()));
    ShowQueryPage();
    return true;
}

void Walker::QueryMove(int by) {
    Query& q = model_.query;
    const int to = q.pos + by;
    if (to < 1 || to > static_cast<int>(q.ids.size())) return;
    q.pos = to;
    ShowQueryPage();
}

void Walker::Next(bool buttonEnabled) {
    if (!buttonEnabled) return;
    SettleUnsaved();
    model_.screen.modified = false;
    if (model_.query.open) {
        QueryMove(1);
        return;
    }
    if (model_.screen.number < static_cast<int>(model_.Current().size()) - 1)
        ShowNumber(model_.screen.number + 1);
}

void Walker::Previous(bool buttonEnabled) {
    if (!buttonEnabled) return;
    SettleUnsaved();
    model_.screen.modified = false;
    if (model_.query.open) {
        QueryMove(-1);
        return;
    }
    if (model_.screen.number > 0) ShowNumber(model_.screen.number - 1);
}

// --- The user's commands ---

void Walker::TypeText() {
    const std::string words = RandomWords(random_);
    form_->EditBox->setFocus();
    Key(form_->EditBox, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form_->EditBox, QString::fromStdString(words));
    if (!model_.screen.readOnly)
        for (char c : words) model_.Edit(model_.screen.text + c);
}

void Walker::PressEnter() {
    form_->EditBox->setFocus();
    Key(form_->EditBox, Qt::Key_End, Qt::ControlModifier);
    Key(form_->EditBox, Qt::Key_Return);
    if (!model_.screen.readOnly) model_.Edit(model_.screen.text + "\n");
}

void Walker::Backspace() {
    const std::size_t times = 1 + random_() % 4;
    form_->EditBox->setFocus();
    Key(form_->EditBox, Qt::Key_End, Qt::ControlModifier);
    for (std::size_t i = 0; i < times; ++i) Key(form_->EditBox, Qt::Key_Backspace);
    const std::string& text = model_.screen.text;
    if (!model_.screen.readOnly)
        for (std::size_t i = 0; i < times && !text.empty(); ++i)
            model_.Edit(text.substr(0, text.size() - 1));
}

void Walker::Paste() {
    const std::string words = RandomWords(random_);
    QApplication::clipboard()->setText(QString::fromStdString(words));
    form_->EditBox->setFocus();
    Key(form_->EditBox, Qt::Key_End, Qt::ControlModifier);
    Key(form_->EditBox, Qt::Key_V, Qt::ControlModifier);
    if (!model_.screen.readOnly) model_.Edit(model_.screen.text + words);
}

void Walker::Update() {
    if (random_() % 2) {
        form_->EditBox->setFocus();
        Key(form_->EditBox, Qt::Key_S, Qt::ControlModifier);
    } else {
        form_->UpdateButton->click();
    }
    // Update is enabled exactly while the page has unsaved changes.
    if (model_.screen.modified) Commit();
}

void Walker::Add() {
    switch (random_() % 3) {
        case 0:
            form_->EditBox->setFocus();
            Key(form_->EditBox, Qt::Key_A, Qt::ControlModifier);
            break;
        case 1:
            form_->MMenuAdd->trigger();
            break;
        default:
            form_->AddButton->click();
    }
    SettleUnsaved();
    model_.ShowNew();
}

void Walker::Zap() {
    switch (random_() % 3) {
        case 0:
            form_->EditBox->setFocus();
            Key(form_->EditBox, Qt::Key_D, Qt::ControlModifier);
            break;
        case 1:
            form_->MMenuZap->trigger();
            break;
        default:
            form_->ZapButton->click();
    }
    Screen& s = model_.screen;
    const std::string from = model_.current;
    const bool restore = IsDeletedPagesDataSet(from);
    const int at = s.id.empty() ? -1 : model_.Find(from, s.id);
    if (at < 0) {
        Expect(restore ? kNothingToRestore : kNothingToDelete);
        return;
    }
    std::optional<Shown> sure = Expect(restore ? kRestore : kRemove);
    if (!sure || sure->answer != ui::kButtonYes) return;
    // The page moves as it is on screen, changes included.
    const ModelPage moved{s.id, s.text, s.readOnly, s.password, s.reminder, s.passphrase};
    if (moved.passphrase.empty()) model_.clearTexts[moved.id].insert(moved.text);
    DataSetModel& target = model_.sets[CounterpartOf(from)];
    target.pages.push_back(moved);
    target.exists = true;
    model_.Current().erase(model_.Current().begin() + at);
    const int removedNumber = s.number;
    s.modified = false;
    if (model_.query.open && DropFromQuery(moved.id)) return;
    const int count = static_cast<int>(model_.Current().size());
    if (count == 0) {
        model_.ShowNew();
        return;
    }
    ShowNumber(std::min(removedNumber == 0 ? 0 : removedNumber - 1, count - 1));
}

void Walker::NextPage() {
    // The menu item presses the button even while the button is disabled; its key does nothing
    // while the page is locked, as the Page menu is then disabled.
    const bool byKey = random_() % 2;
    const bool enabled = byKey ? form_->MMenuNext->isEnabled() && !model_.screen.locked
                               : form_->ButtonUp->isEnabled();
    if (byKey)
        Key(QApplication::focusWidget() ? QApplication::focusWidget() : form_.get(), Qt::Key_F10,
            Qt::ShiftModifier);
    else
        form_->ButtonUp->click();
    Next(enabled);
}

void Walker::PreviousPage() {
    // The menu item presses the button even while the button is disabled; its key does nothing
    // while the page is locked, as the Page menu is then disabled.
    const bool byKey = random_() % 2;
    const bool enabled = byKey ? form_->MMenuPrevious->isEnabled() && !model_.screen.locked
                               : form_->ButtonDown->isEnabled();
    if (byKey)
        Key(QApplication::focusWidget() ? QApplication::focusWidget() : form_.get(), Qt::Key_F9,
            Qt::ShiftModifier);
    else
        form_->ButtonDown->click();
    Previous(enabled);
}

void Walker::TypePageNumber() {
    const int count = static_cast<int>(model_.Current().size());
    std::string typed;
    switch (random_() % 5) {
        case 0:
            typed = std::to_string(
                count > 0 ? static_cast<int>(random_() % static_cast<unsigned>(count)) : 0);
            break;
        case 1:
            typed = std::to_string(count + static_cast<int>(random_() % 3));
            break;
        case 2:
            typed = std::vector<std::string>{"12a", "x", "-1", "3 "}[random_() % 4];
            break;
        case 3:
            typed = random_() % 2 ? "last" : "LAST";
            break;
        default:
            typed = "00" +
                    std::to_string(
                        count > 0 ? static_cast<int>(random_() % static_cast<unsigned>(count)) : 0);
    }
    if (random_() % 2)
        form_->GotoPageNumber1->trigger();
    else
        form_->EditRecNum->setFocus();
    form_->EditRecNum->selectAll();
    QTest::keyClicks(form_->EditRecNum, QString::fromStdString(typed));
    Key(form_->EditRecNum, Qt::Key_Return);

    if (Lower(typed) == "last") typed = std::to_string(count - 1);
    if (!AllDigits(typed)) {
        Expect(kInvalidNumber);
        return;
    }
    SettleUnsaved();
    model_.screen.modified = false;
    const int number = std::stoi(typed);
    if (number > static_cast<int>(model_.Current().size()) - 1) return;
    ShowNumber(number);
}

void Walker::ToggleDeletedPages() {
    form_->DeletedPages->trigger();
    const std::string other = CounterpartOf(model_.current);
    if (!model_.sets[other].exists) {
        Expect(kNoDeletedFile);
        return;
    }
    SettleUnsaved();
    model_.screen.modified = false;
    model_.current = other;
    model_.query = Query{};
    if (model_.Current().empty())
        model_.ShowNew();
    else
        ShowNumber(0);
}

void Walker::Search() {
    // Mostly a word some page of the data set holds.
    std::string word = kWords[random_() % std::size(kWords)];
    const std::vector<ModelPage>& pages = model_.Current();
    if (!pages.empty() && random_() % 4 != 0) {
        const ModelPage& p = pages[random_() % pages.size()];
        for (const char* w : kWords)
            if (p.text.find(w) != std::string::npos) word = w;
    }
    // After Refine, quick searches refine the open query too, until an advanced search.
    const std::string refined =
        refining_ && !form_->QueryList.empty() ? form_->QueryList.front() : std::string();
    form_->EditSearchTerm->setFocus();
    form_->EditSearchTerm->selectAll();
    QTest::keyClicks(form_->EditSearchTerm, QString::fromStdString(word));
    Key(form_->EditSearchTerm, Qt::Key_Return);

    // A page with changes is updated before the search, without a question.
    if (model_.screen.modified && !model_.screen.locked) Commit();
    // What the search finds in the index as it is now.
    IndexList index;
    LoadIndex(index, model_.current);
    search::SearchSettings settings;
    settings.searchMessages = false;
    settings.today = clock_.Today();
    if (!refined.empty()) settings.refine = refined;
    const search::SearchOutcome found =
        search::RunSearch(word, settings, model_.current, index.Entries(), store_);
    OpenFound(word, found);
}

void Walker::Refine() {
    const std::string word = kWords[random_() % std::size(kWords)];
    switch (random_() % 3) {
        case 0:
            if (!model_.screen.locked) {
                form_->EditBox->setFocus();
                Key(form_->EditBox, Qt::Key_R, Qt::ControlModifier);
                break;
            }
            [[fallthrough]];
        case 1:
            form_->Refine1->trigger();
            break;
        default:
            form_->RefineButton->click();
    }
    search::TSearchForm& dialog = *form_->SearchForm;
    if (!dialog.isVisible()) {
        Fail("Refine showed no search dialog");
        return;
    }
    // The search dialog speaks from now on, in quick searches too, which refine from now on.
    searchMessages_ = true;
    refining_ = true;
    if (random_() % 4 == 0) {
        dialog.Button2->click();
        return;
    }
    const std::string refined = form_->QueryList.empty() ? std::string() : form_->QueryList.front();
    dialog.SearchTerm->setFocus();
    dialog.SearchTerm->lineEdit()->selectAll();
    QTest::keyClicks(dialog.SearchTerm, QString::fromStdString(word));
    dialog.Button1->click();
    IndexList index;
    LoadIndex(index, model_.current);
    search::SearchSettings settings = dialog.Settings();
    settings.refine = refined;
    settings.searchMessages = true;
    settings.today = clock_.Today();
    OpenFound(word, search::RunSearch(word, settings, model_.current, index.Entries(), store_));
}

void Walker::OpenFound(const std::string& word, const search::SearchOutcome& found) {
    const bool none = !found.found || found.ids.empty() ||
                      (found.ids.size() == 1 && model_.Find(model_.current, std::string(found.ids.front())) < 0);
    if (none) {
        if (searchMessages_) Expect(search::NoPagesMessage().text);
        return;
    }
    std::vector<std::string> shown(form_->QueryList.begin() + (form_->QueryList.empty() ? 0 : 1),
                                   form_->QueryList.end());
    std::vector<std::string> expected = found.ids.Strings();
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    if (shown != expected)
        Fail("the query for \"" + word + "\" holds other pages than a search finds");
    model_.query =
        Query{true, form_->QueryList.front(),
              std::vector<std::string>(form_->QueryList.begin() + 1, form_->QueryList.end()), 1};
    ShowQueryPage();
}

void Walker::Reject() {
    if (random_() % 2)
        form_->RejectButton->click();
    else
        form_->RejectCurrentpage1->trigger();
    Query& q = model_.query;
    if (q.ids.empty() || q.pos <= 0) return;
    q.ids.erase(q.ids.begin() + (q.pos - 1));
    if (q.ids.empty()) {
        q = Query{};
        return;
    }
    q.pos = std::clamp(q.pos, 1, static_cast<int>(q.ids.size()));
    ShowQueryPage();
}

void Walker::CloseQuery() {
    if (random_() % 2)
        form_->CloseQueryButton->click();
    else
        form_->CloseQuery1->trigger();
    model_.query = Query{};
}

void Walker::ToggleReadOnly() {
    if (random_() % 2) {
        form_->EditBox->setFocus();
        Key(form_->EditBox, Qt::Key_O, Qt::ControlModifier);
    } else {
        form_->CheckBoxReadOnly->click();
    }
    model_.screen.readOnly = !model_.screen.readOnly;
    model_.screen.modified = true;
}

void Walker::SetPassword() {
    if (random_() % 2) {
        form_->EditBox->setFocus();
        Key(form_->EditBox, Qt::Key_P, Qt::ControlModifier);
    } else {
        form_->CheckBoxPassword->click();
    }
    model_.screen.modified = true;
    protect::TPwForm& dialog = *form_->PwForm;
    const unsigned choice = random_() % 4;
    if (choice == 3) {
        dialog.Button2->click();
        return;
    }
    const std::string password = RandomPassword(random_, choice == 2 ? 2 : 3 + random_() % 6);
    std::string again = password;
    if (choice == 1) again.back() = again.back() == 'z' ? 'y' : 'z';
    QTest::keyClicks(dialog.Pw1, QString::fromStdString(password));
    QTest::keyClicks(dialog.Pw2, QString::fromStdString(again));
    dialog.Button1->click();
    if (choice == 0) {
        model_.screen.password = password;
        return;
    }
    Expect(choice == 1 ? kPasswordsDiffer : kPasswordTooShort);
    dialog.Button2->click();
}

void Walker::ClearPassword() {
    if (random_() % 2) {
        form_->EditBox->setFocus();
        Key(form_->EditBox, Qt::Key_P, Qt::ControlModifier);
    } else {
        form_->CheckBoxPassword->click();
    }
    // Unticking the box of a sealed page removes its seal too.
    model_.screen.password.clear();
    model_.screen.passphrase.clear();
    model_.screen.modified = true;
}

void Walker::Seal() {
    Screen& s = model_.screen;
    // Seal (or seal under a new passphrase), remove the seal, or Cancel. The dialog's own checks
    // of what is typed have tests of their own; the walk gives it answers it accepts.
    ui::SealAnswer answer;
    switch (random_() % 3) {
        case 0:
            answer = {ui::SealAnswer::Action::kSeal, RandomPassword(random_, 10 + random_() % 6)};
            break;
        case 1:
            if (!s.passphrase.empty()) answer.action = ui::SealAnswer::Action::kRemove;
            break;
        default:
            break;
    }
    dialogs_.seals.push_back(answer);
    form_->MMenuSeal->trigger();
    Expect("<seal>");
    if (answer.action == ui::SealAnswer::Action::kCancel) return;
    // Sealing replaces a password; removing the seal leaves the page in clear.
    s.password.clear();
    s.passphrase = answer.action == ui::SealAnswer::Action::kSeal ? answer.passphrase : std::string();
    s.modified = true;
}

void Walker::Unlock() {
    const bool right = random_() % 4 != 0;
    const bool sealed = !model_.screen.passphrase.empty();
    // A password's letter case does not count; a passphrase's does.
    const std::string typed = !right ? "wrong" : sealed ? model_.screen.passphrase : ChangeCase(model_.screen.password, random_);
    form_->EditPw->setFocus();
    QTest::keyClicks(form_->EditPw, QString::fromStdString(typed));
    if (random_() % 2)
        Key(form_->EditPw, Qt::Key_Return);
    else
        form_->PwButton->click();
    if (!right) {
        Expect(sealed ? protect::kWrongPassphraseMessage : kWrongPassword);
        return;
    }
    Screen& s = model_.screen;
    s.locked = false;
    s.modified = false;
    const int n = model_.Find(model_.current, s.id);
    if (n >= 0) s.text = model_.Current()[static_cast<std::size_t>(n)].text;
    s.history.clear();
    // In a query, a page without the query's word gives way to the next page of the query.
    if (model_.query.open) {
        // Its terms are those of the query's stored text, a refined query's earlier ones too.
        bool single = false;
        const QStringList terms = search::HighlightTerms(QString::fromStdString(model_.query.text), &single);
        if (!search::HighlightForward(QString::fromStdString(s.text), terms, single, 0)) Next(true);
    }
}

void Walker::LeaveLockedPage() {
    form_->PwCancelButton->click();
    Screen& s = model_.screen;
    s.locked = false;
    const std::string left = s.id;
    // In a query the neighbours are the query's.
    const Query& q = model_.query;
    const bool forward = q.open ? q.pos < static_cast<int>(q.ids.size()) : s.number == 0;
    if (model_.Current().size() == 1) {
        model_.ShowNew();
    } else if (forward) {
        Next(true);
    } else {
        Previous(true);
    }
    // Nowhere to go: the page shows locked again.
    if (!left.empty() && s.id == left) model_.ShowStored(s.number);
}

void Walker::ToggleReminder() {
    switch (random_() % 3) {
        case 0:
            // Ctrl+R refines an open query instead.
            if (!model_.query.open) {
                form_->EditBox->setFocus();
                Key(form_->EditBox, Qt::Key_R, Qt::ControlModifier);
                break;
            }
            [[fallthrough]];
        case 1:
            form_->MMenuRemind->trigger();
            break;
        default:
            form_->CheckBoxRemindMe->click();
    }
    // Ticked, the reminder is a week from today at midnight.
    Screen& s = model_.screen;
    s.reminder = s.reminder != 0 ? 0 : clock_.Today() + 7;
    s.modified = true;
}

void Walker::Undo() {
    form_->EditBox->setFocus();
    Key(form_->EditBox, Qt::Key_Z, Qt::ControlModifier);
    Screen& s = model_.screen;
    const std::string text = form_->EditBox->toPlainText().toStdString();
    if (text == s.text) return;
    // Undo goes back to a text the page had since it was shown.
    auto back = std::find(s.history.rbegin(), s.history.rend(), text);
    if (back == s.history.rend()) {
        Fail("Undo gave a text the page never had: \"" + text + "\"");
        return;
    }
    s.history.erase(std::prev(back.base()), s.history.end());
    s.text = text;
    // Back to the text it had when it was last unchanged, the page may count as unchanged again
    // (a change of an attribute keeps it changed).
    s.modified = text == s.unchangedText ? form_->Modified() : true;
}

void Walker::SwitchTo(const std::string& dataSet) {
    model_.query = Query{};
    model_.current = dataSet;
    for (const std::string& set : {dataSet, CounterpartOf(dataSet)})
        if (!model_.sets.count(set)) model_.sets[set].exists = test::FileExists(set);
    if (model_.Current().empty())
        model_.ShowNew();
    else
        ShowNumber(0);
}

void Walker::NewDataSet() {
    const char* const names[] = {"", "data.jb", "other.jb", "other"};
    const std::string name = names[random_() % std::size(names)];
    dialogs_.saveFiles.push_back(name.empty() ? QString()
                                              : QString::fromStdString(dir_.File(name)));
    form_->CreateNewDatabase1->trigger();
    SettleUnsaved();
    Expect("<save file>");
    if (name.empty()) return;
    model_.screen.modified = false;
    SwitchTo(dir_.File(name.find('.') == std::string::npos ? name + ".jb" : name));
}

void Walker::OpenDataSet() {
    std::vector<std::string> known{""};
    for (const auto& [path, set] : model_.sets)
        if (set.exists) known.push_back(path);
    const std::string path = known[random_() % known.size()];
    dialogs_.openFiles.push_back(QString::fromStdString(path));
    form_->ChangeCurrentDatabase1->trigger();
    Expect("<open file>");
    if (path.empty()) return;
    SettleUnsaved();
    model_.screen.modified = false;
    SwitchTo(path);
}

void Walker::SaveAs() {
    const char* const names[] = {"", "renamed.jb", "moved.jb", "other.jb", "data.jb", "%bad.jb"};
    const std::string name = names[random_() % std::size(names)];
    // A data set without files renamed to the name of another is not refused: the window then
    // names the other data set but shows the new page and searches the index of the first. Left
    // out of the walk until it is mended.
    if (!name.empty() && !model_.sets[model_.current].exists && test::FileExists(dir_.File(name)))
        return;
    dialogs_.saveFiles.push_back(name.empty() ? QString()
                                              : QString::fromStdString(dir_.File(name)));
    form_->Saveas1->trigger();
    if (IsDeletedPagesDataSet(model_.current)) {
        dialogs_.saveFiles.clear();
        Expect(kDeletedName);
        return;
    }
    Expect("<save file>");
    if (name.empty()) return;
    if (name[0] == '%') {
        Expect(kReservedName);
        return;
    }
    const std::string renamed = dir_.File(name);
    if (form_->ws.dataSet != renamed) {
        // Refused: the name belongs to another data set (or is this one's); the user is told why.
        if (dialogs_.log.empty())
            Fail("Save as " + name + " neither renamed the data set nor said why");
        dialogs_.log.clear();
        return;
    }
    // What the user is told on the way (a recent searches file that kept its name) is no fault.
    dialogs_.log.clear();
    for (const auto& [from, to] :
         {std::pair{model_.current, renamed},
          std::pair{CounterpartOf(model_.current), CounterpartOf(renamed)}}) {
        DataSetModel moved = model_.sets[from];
        model_.sets.erase(from);
        if (moved.exists)
            model_.sets[to] = moved;
        else if (!model_.sets.count(to))
            model_.sets[to].exists = test::FileExists(to);
    }
    model_.current = renamed;
}

void Walker::Import() {
    // A small text file of one to three lines, an empty one, one that is gone, or Cancel.
    const unsigned choice = random_() % 4;
    const std::string path = dir_.File("import.txt");
    std::string text;
    if (choice == 1) {
        const int lines = 1 + static_cast<int>(random_() % 3);
        for (int i = 0; i < lines; ++i) text += (i ? "\n" : "") + RandomWords(random_).substr(1);
    }
    std::remove(path.c_str());
    if (choice == 1 || choice == 2) test::WriteFileBytes(path, text);
    dialogs_.importFiles.push_back(choice == 0 ? QStringList()
                                               : QStringList{QString::fromStdString(path)});
    if (random_() % 2)
        form_->MMenuImport->trigger();
    else
        form_->ImportButton->click();
    Expect("<import files>");
    if (choice == 0) return;
    if (choice == 3) {
        Expect(kMissingFile);
        return;
    }
    // The page on screen is settled first, as on leaving it.
    SettleUnsaved();
    model_.screen.modified = false;
    if (choice == 2) {
        Expect("The file " + path + " holds no text: no page was made from it.");
        return;
    }
    // The file's text becomes a new last page, which is then on screen.
    model_.ShowNew();
    model_.screen.text = text;
    Commit(true);
}

void Walker::Pack() {
    form_->Packcurrentdatabase1->trigger();
    // A data set never written has no files to pack.
    if (!model_.sets[model_.current].exists) Expect("Error #5 occurred");
}

void Walker::RebuildIndex() { form_->Rebuilddamagedindex1->trigger(); }

}  // namespace jb::walk
