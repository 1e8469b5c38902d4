/*
 * Answers each dialog the walker's window opens and records it. ShowMessage picks at random among
 * the OK, Cancel, Yes and No buttons the request offers. The reminder-date dialog gives a random
 * date two times in three. The file and seal dialogs take the next answer the walker queued. Every
 * call adds one entry to log, which the walker reads to check what the window asked.
 */
#include "walk/random_dialogs.h"

#include <cstdio>
#include <cstdlib>

namespace jb::walk {

namespace {

// An empty queue gives an empty QString, which counts as Cancel.
QString Take(std::deque<QString>& queue) {
    if (queue.empty()) return {};
    QString next = queue.front();
    queue.pop_front();
    return next;
}

}  // namespace

ui::MessageButton RandomDialogs::ShowMessage(QWidget*, const ui::MessageRequest& request) {
    std::vector<ui::MessageButton> offered;
    // Only these four buttons are looked for in the request's bit mask; any other bit is not
    // offered.
    for (ui::MessageButton b : {ui::kButtonOk, ui::kButtonCancel, ui::kButtonYes, ui::kButtonNo})
        if (request.buttons & b) offered.push_back(b);
    // With none of the four offered, the request's own default button is the answer.
    const ui::MessageButton answer =
        offered.empty()
            ? request.defaultButton
            : offered[std::uniform_int_distribution<std::size_t>(0, offered.size() - 1)(random_)];
    log.push_back({request.text.toStdString(), answer, std::nullopt});
    // Setting WALK_TRACE in the environment prints each message with the number of its answer to
    // stderr.
    if (std::getenv("WALK_TRACE"))
        std::fprintf(stderr, "    \"%s\" -> %u\n", request.text.toStdString().c_str(),
                     static_cast<unsigned>(answer));
    return answer;
}

std::optional<double> RandomDialogs::AskRemindDate(QWidget*, double) {
    std::optional<double> chosen;
    // Days well after the walk's today, at a whole quarter of a day: never due while it runs,
    // and exact in the time box.
    if (random_() % 3 != 0)
        chosen = 45100.0 + static_cast<double>(random_() % 400) + 0.25 * (random_() % 4);
    log.push_back({"<remind date>", ui::kButtonNone, chosen});
    return chosen;
}

QString RandomDialogs::AskOpenFile(QWidget*, const QString&, const QString&, const QString&) {
    log.push_back({"<open file>", ui::kButtonNone, std::nullopt});
    return Take(openFiles);
}

QString RandomDialogs::AskSaveFile(QWidget*, const QString&, const QString&, const QString&,
                                   const QString&) {
    log.push_back({"<save file>", ui::kButtonNone, std::nullopt});
    return Take(saveFiles);
}

ui::SealAnswer RandomDialogs::AskSeal(QWidget*, bool) {
    log.push_back({"<seal>", ui::kButtonNone, std::nullopt});
    // A default-constructed SealAnswer when nothing is queued, which the header calls Cancel.
    if (seals.empty()) return {};
    ui::SealAnswer answer = seals.front();
    seals.pop_front();
    return answer;
}

std::optional<ui::OpenedFiles> RandomDialogs::AskOpenFilesOfType(QWidget*, const QString&,
                                                                 const QString&, const QStringList&,
                                                                 int) {
    log.push_back({"<import files>", ui::kButtonNone, std::nullopt});
    if (importFiles.empty()) return std::nullopt;
    ui::OpenedFiles files{importFiles.front(), 0};
    importFiles.pop_front();
    // A queued empty list is Cancel too, the same as an empty queue.
    if (files.paths.isEmpty()) return std::nullopt;
    return files;
}

}  // namespace jb::walk
