#pragma once
// The dialogs of sealed pages: TSealForm seals the current page with a passphrase (or changes
// or removes its seal), TEnterPassphraseForm asks for a sealed page's passphrase before export
// or print. Both are modal; their messages go through the Dialogs seam.

#include <QDialog>
#include <functional>
#include <string>

#include "workspace/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace jb::protect {

// The UTF-8 bytes of a typed passphrase: spaces and letter case are kept, and there is no
// length cut.
std::string PassphraseBytes(const QString& typed);

class TSealForm : public QDialog {
    Q_OBJECT
  public:
    // `sealed`: the page is sealed already; the dialog then changes its passphrase, and offers
    // "Remove Seal".
    TSealForm(ui::Dialogs& dialogs, QWidget* parent, bool sealed);
    ~TSealForm() override;

    // OK: the two fields must match and hold at least 10 characters; then accepted.
    void OkClick();
    // Remove Seal: accepted with Action::kRemove.
    void RemoveClick();
    // The answer once the dialog has closed; the fields are cleared.
    ui::SealAnswer Answer() const { return answer_; }

    QLineEdit* Passphrase1;
    QLineEdit* Passphrase2;
    QLabel* Warning;
    QPushButton* OkButton;
    QPushButton* RemoveButton;  // hidden unless the page is sealed
    QPushButton* CancelButton;

  private:
    void Refuse(const QString& text);
    ui::Dialogs& dialogs_;
    ui::SealAnswer answer_;
};

class TEnterPassphraseForm : public QDialog {
    Q_OBJECT
  public:
    TEnterPassphraseForm(ui::Dialogs& dialogs, QWidget* parent, std::function<bool(const std::string&)> tryOpen);

    // OK: hands the passphrase to tryOpen; accepted when it opens the page, otherwise the
    // message "Wrong passphrase, or the page is damaged." and the dialog stays.
    void OkClick();

    QLabel* PNLabel;
    QLineEdit* EditPassphrase;
    QPushButton* OkButton;
    QPushButton* CancelButton;

  private:
    ui::Dialogs& dialogs_;
    std::function<bool(const std::string&)> tryOpen_;
};

// What the window says when a sealed page does not open.
inline const char* const kWrongPassphraseMessage = "Wrong passphrase, or the page is damaged.";
// What the window asks after it first stores a sealed page that was stored unsealed before.
inline const char* const kEarlierTextAfterSealQuestion =
    "The page is sealed. Its earlier text is still in the data file, and its words in the search "
    "index, until the data set is packed and its index rebuilt.\n\nPack the data set and rebuild its "
    "index now?";

}  // namespace jb::protect
