/*
 * Connects export and print to the main window: ProgressShown keeps the data sets' progress form
 * open for as long as it lives, and WindowAssemblyOptions routes the assembly's callbacks through
 * the window's dialogs and that progress. The lambdas hold the window and the ProgressShown by
 * reference, so the options must not outlive either. TakeQueryLines fills the query lines from the
 * current query or a saved query file, and BrowseSavedQuery lets the user pick that file.
 */
#include "transfer/transfer_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include "datasets/dataset_commands.h"
#include "datasets/progress_form.h"
#include "protect/password_forms.h"
#include "protect/sealed_page.h"
#include "search/query_files.h"
#include "workspace/main_form.h"

namespace jb::transfer {

// Begin here and End in the destructor: the form stays up exactly while this object lives, even
// when an exception leaves the scope.
ProgressShown::ProgressShown(workspace::TMainForm& window, const QString& caption) : window_(window) {
    window_.DataSets->ProgressForm->Begin(caption);
}

ProgressShown::~ProgressShown() { window_.DataSets->ProgressForm->End(); }

void ProgressShown::Set(int percent) { window_.DataSets->ProgressForm->SetProgress(percent); }

QStringList DialogFilters(const std::vector<FileType>& types) {
    QStringList filters;
    for (const FileType& t : types) {
        // The built-in plain-text entry has always read "Plain Text format" in these dialogs.
        const QString name = t.kind == FileKind::kPlainText ? QString("Plain Text format")
                                                            : QString::fromLatin1(t.name.data(), t.name.size());
        // For example, a type named "Rich Text" with patterns "*.rtf" gives "Rich Text (*.rtf)".
        filters << name + " (" + QString::fromLatin1(t.patterns.data(), t.patterns.size()) + ")";
    }
    return filters;
}

AssemblyOptions WindowAssemblyOptions(workspace::TMainForm& window, QWidget* dialog, ProgressShown& progress) {
    AssemblyOptions options;
    options.marks = window.settings.markRecsExport;
    options.unlock = [&window, dialog](int page, const std::string& password) {
        // The stored password is upper-cased first, as AskPagePassword expects it.
        return window.dialogs.AskPagePassword(dialog, QString("Page number %1 is encrypted.").arg(page),
                                              protect::UpperAscii(password));
    };
    options.openSealed = [&window, dialog](int page, const std::string& id, const std::string& password,
                                           std::string_view body) {
        std::optional<protect::SecretBytes> opened;
        // Each passphrase typed is tried at once; `opened` keeps the last attempt, so a cancel
        // after failed tries returns nothing and the page is left out.
        window.dialogs.AskPagePassphrase(dialog, QString("Page number %1 is sealed.").arg(page),
                                         [&](const std::string& passphrase) {
                                             opened = protect::OpenSealedPage(passphrase, id, password, body);
                                             return opened.has_value();
                                         });
        return opened;
    };
    options.progress = [&progress](int percent) { progress.Set(percent); };
    // The user's input waits: a second export, or a closed window, must not run inside this one.
    options.pendingEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    return options;
}

QStringList SavedQueryNames(const std::string& programFolder) {
    return QDir(QString::fromStdString(programFolder)).entryList({"*.jqr"}, QDir::Files, QDir::Name);
}

bool TakeQueryLines(workspace::TMainForm& window, QWidget* dialog, const PageChoiceBox& choice,
                    std::vector<std::string>& lines) {
    // Cleared first, so a false return or a range choice leaves no lines.
    lines.clear();
    if (choice.Chosen() == PageChoice::kCurrentQuery) {
        lines = window.QueryList.Lines();
        return true;
    }
    // Any other choice, such as a page range, needs no query and succeeds with no lines.
    if (choice.Chosen() != PageChoice::kSavedQuery) return true;
    const QString text = choice.SavedQueryText();
    // A text without '/' is a bare name, joined to the program folder as that folder stands.
    const QString path = text.contains('/') ? text : QString::fromStdString(window.programFolder) + text;
    std::optional<std::vector<std::string>> read;
    // An empty text is never read and counts as a missing file.
    if (!text.isEmpty()) read = search::ReadTextLines(path);
    if (!read) {
        ui::ShowInformation(window.dialogs, dialog, kMissingQueryText);
        return false;
    }
    lines = std::move(*read);
    return true;
}

void BrowseSavedQuery(workspace::TMainForm& window, QWidget* dialog, PageChoiceBox& choice) {
    const QString path = window.dialogs.AskOpenFile(dialog, "Select a saved query to export:",
                                                    "Jotterbase Queries (*.jqr)",
                                                    QString::fromStdString(window.programFolder));
    if (!path.isEmpty()) choice.SetSavedQueryText(path);
}

}  // namespace jb::transfer
