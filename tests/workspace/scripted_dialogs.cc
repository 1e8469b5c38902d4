/*
 * Answers the window's dialogs from queues the test fills in advance, and records what each dialog
 * was asked. Each Expect call pushes an answer onto the back of its own deque. Each Ask or
 * ShowMessage override first records the request, then pops the front answer. When its queue is
 * empty it reports a gtest failure and returns a Cancel-like value, or the box's default button
 * for messages. The destructor reports every answer still queued, so a dialog that was expected
 * but never came also fails the test. EnsureApplication provides the single QApplication these
 * window tests run under.
 */
#include "workspace/scripted_dialogs.h"

#include <QApplication>
#include <QPrinter>
#include <gtest/gtest.h>

namespace jb::test {

void EnsureApplication() {
    // An existing application is reused, so every test shares one.
    if (QApplication::instance()) return;
    // Window tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole life, so they are static rather
    // than locals.
    static int argc = 1;
    static char name[] = "workspace_test";
    static char* argv[] = {name, nullptr};
    // The application is never deleted and lives until the test program exits.
    new QApplication(argc, argv);
}

ScriptedDialogs::~ScriptedDialogs() {
    // Any answer still queued means a dialog the test expected never appeared, and each one is
    // reported as a separate failure.
    for (const Answer& a : messages_) ADD_FAILURE() << "expected message never shown: " << a.text.toStdString();
    if (!dates_.empty()) ADD_FAILURE() << dates_.size() << " expected reminder-date dialog(s) never shown";
    if (!fonts_.empty()) ADD_FAILURE() << fonts_.size() << " expected font dialog(s) never shown";
    for (const QString& f : openFiles_) ADD_FAILURE() << "expected file-open dialog never shown: " << f.toStdString();
    for (const QString& f : saveFiles_) ADD_FAILURE() << "expected file-save dialog never shown: " << f.toStdString();
    for (const ui::SavedFile& f : typedSaves_)
        ADD_FAILURE() << "expected typed save dialog never shown: " << f.path.toStdString();
    for (const ui::OpenedFiles& f : typedOpens_)
        ADD_FAILURE() << "expected typed open dialog never shown: " << f.paths.join(", ").toStdString();
    for (const QString& p : printers_) ADD_FAILURE() << "expected print dialog never shown: " << p.toStdString();
    if (!pagePasswords_.empty()) ADD_FAILURE() << pagePasswords_.size() << " expected Security dialog(s) never shown";
}

void ScriptedDialogs::Expect(const QString& text, ui::MessageButton answer, std::function<void()> meanwhile) {
    messages_.push_back({text, answer, std::move(meanwhile)});
}

void ScriptedDialogs::ExpectRemindDate(std::optional<double> chosen) { dates_.push_back(chosen); }

void ScriptedDialogs::ExpectFont(std::optional<ui::FontChoice> chosen) { fonts_.push_back(std::move(chosen)); }

void ScriptedDialogs::ExpectOpenFile(const QString& path) { openFiles_.push_back(path); }

void ScriptedDialogs::ExpectSaveFile(const QString& path) { saveFiles_.push_back(path); }

void ScriptedDialogs::ExpectPagePassword(bool typedRight) { pagePasswords_.push_back(typedRight); }

// The request is recorded even when unexpected. The front answer decides whether the right
// password counts as typed; an empty queue fails the test and answers false.
bool ScriptedDialogs::AskPagePassword(QWidget*, const QString& pageLabel, const std::string& expectedPassword) {
    pagePasswordRequests.push_back({pageLabel, expectedPassword});
    if (pagePasswords_.empty()) {
        ADD_FAILURE() << "unexpected Security dialog: " << pageLabel.toStdString();
        return false;
    }
    const bool answer = pagePasswords_.front();
    pagePasswords_.pop_front();
    return answer;
}

void ScriptedDialogs::ExpectSeal(ui::SealAnswer answer) { seals_.push_back(std::move(answer)); }

void ScriptedDialogs::ExpectPagePassphrase(std::optional<std::string> typed) { passphrases_.push_back(std::move(typed)); }

// An unexpected Seal dialog fails the test and returns a default-constructed SealAnswer.
ui::SealAnswer ScriptedDialogs::AskSeal(QWidget*, bool sealed) {
    sealRequests.push_back(sealed);
    if (seals_.empty()) {
        ADD_FAILURE() << "unexpected Seal dialog";
        return {};
    }
    ui::SealAnswer answer = seals_.front();
    seals_.pop_front();
    return answer;
}

bool ScriptedDialogs::AskPagePassphrase(QWidget*, const QString& pageLabel,
                                        const std::function<bool(const std::string&)>& tryOpen) {
    passphraseRequests.push_back(pageLabel);
    if (passphrases_.empty()) {
        ADD_FAILURE() << "unexpected passphrase dialog: " << pageLabel.toStdString();
        return false;
    }
    const std::optional<std::string> typed = passphrases_.front();
    passphrases_.pop_front();
    // A queued nullopt is Cancel and answers false without calling tryOpen. Otherwise the dialog
    // ends as tryOpen answers for the typed text.
    return typed && tryOpen(*typed);
}

ui::MessageButton ScriptedDialogs::ShowMessage(QWidget*, const ui::MessageRequest& request) {
    // Every message is recorded before the queue is checked, so tests can inspect even an
    // unexpected one.
    shown.push_back(request);
    if (messages_.empty()) {
        ADD_FAILURE() << "unexpected message: " << request.text.toStdString();
        // An unexpected message is answered with its own default button, so the code under test
        // goes on.
        return request.defaultButton;
    }
    Answer next = messages_.front();
    messages_.pop_front();
    // Only a null QString skips the text check: a default QString is null, but an empty "" literal
    // is not and is compared.
    if (!next.text.isNull()) {
        EXPECT_EQ(next.text.toStdString(), request.text.toStdString());
    }
    // The answer must be one of the box's buttons. For example, buttons Yes|No with answer Yes
    // give a nonzero bit test, but Ok would fail.
    EXPECT_TRUE(request.buttons & next.button) << "answer is not a button of the box: " << request.text.toStdString();
    // meanwhile runs before the answer is returned, while the caller is still waiting on the
    // message.
    if (next.meanwhile) next.meanwhile();
    return next.button;
}

std::optional<double> ScriptedDialogs::AskRemindDate(QWidget*, double proposedDate) {
    // The proposed date is recorded before answering; a queued nullopt ends the dialog with
    // Cancel.
    proposedDates.push_back(proposedDate);
    if (dates_.empty()) {
        ADD_FAILURE() << "unexpected reminder-date dialog";
        return std::nullopt;
    }
    std::optional<double> answer = dates_.front();
    dates_.pop_front();
    return answer;
}

std::optional<ui::FontChoice> ScriptedDialogs::AskFont(QWidget*, const QFont& font, const QColor& colour) {
    initialFonts.push_back({font, colour});
    if (fonts_.empty()) {
        ADD_FAILURE() << "unexpected font dialog";
        return std::nullopt;
    }
    std::optional<ui::FontChoice> answer = fonts_.front();
    fonts_.pop_front();
    return answer;
}

QString ScriptedDialogs::AskOpenFile(QWidget*, const QString& caption, const QString& filter,
                                     const QString& folder) {
    // Filter and folder are recorded before the queue check, so unexpected dialogs are recorded
    // too.
    openFilters.push_back(filter);
    openFolders.push_back(folder);
    if (openFiles_.empty()) {
        ADD_FAILURE() << "unexpected file-open dialog: " << caption.toStdString();
        return {};
    }
    QString answer = openFiles_.front();
    openFiles_.pop_front();
    return answer;
}

QString ScriptedDialogs::AskSaveFile(QWidget*, const QString& caption, const QString& folder, const QString& filter,
                                     const QString& defaultSuffix) {
    // The full request is recorded first; an empty answer path is returned as is and stands for
    // Cancel.
    saveRequests.push_back({caption, folder, filter, defaultSuffix});
    if (saveFiles_.empty()) {
        ADD_FAILURE() << "unexpected file-save dialog: " << caption.toStdString();
        return {};
    }
    QString answer = saveFiles_.front();
    saveFiles_.pop_front();
    return answer;
}

void ScriptedDialogs::ExpectSaveFileOfType(const QString& path, int typeIndex) {
    typedSaves_.push_back({path, typeIndex});
}

std::optional<ui::SavedFile> ScriptedDialogs::AskSaveFileOfType(QWidget*, const QString& caption,
                                                                const QString& folder, const QStringList& filters,
                                                                int selected) {
    typedSaveRequests.push_back({caption, folder, filters, selected});
    if (typedSaves_.empty()) {
        ADD_FAILURE() << "unexpected typed save dialog: " << caption.toStdString();
        return std::nullopt;
    }
    ui::SavedFile answer = typedSaves_.front();
    typedSaves_.pop_front();
    // A queued empty path becomes nullopt, which is Cancel for typed saves.
    if (answer.path.isEmpty()) return std::nullopt;
    return answer;
}

void ScriptedDialogs::ExpectOpenFilesOfType(const QStringList& paths, int typeIndex) {
    typedOpens_.push_back({paths, typeIndex});
}

std::optional<ui::OpenedFiles> ScriptedDialogs::AskOpenFilesOfType(QWidget*, const QString& caption,
                                                                   const QString& folder, const QStringList& filters,
                                                                   int selected) {
    typedOpenRequests.push_back({caption, folder, filters, selected});
    if (typedOpens_.empty()) {
        ADD_FAILURE() << "unexpected typed open dialog: " << caption.toStdString();
        return std::nullopt;
    }
    ui::OpenedFiles answer = typedOpens_.front();
    typedOpens_.pop_front();
    // A queued empty file list becomes nullopt, which is Cancel for typed opens.
    if (answer.paths.isEmpty()) return std::nullopt;
    return answer;
}

void ScriptedDialogs::ExpectPrinter(const QString& pdfPath) { printers_.push_back(pdfPath); }

bool ScriptedDialogs::AskPrinter(QWidget*, QPrinter& printer) {
    // The count grows for every print dialog, expected or not.
    ++printDialogs;
    if (printers_.empty()) {
        ADD_FAILURE() << "unexpected print dialog";
        return false;
    }
    const QString path = printers_.front();
    printers_.pop_front();
    // An empty queued path is Cancel. Otherwise the printer is turned into a PDF writer at that
    // path, so a print run lands in a file.
    if (path.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
}

}  // namespace jb::test
