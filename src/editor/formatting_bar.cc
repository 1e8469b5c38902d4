/*
 * Builds the formatting toolbar's controls and connects each one to a handler that merges a
 * character format into the editor's selection or sets the paragraph alignment. SyncWithSelection
 * works the other way round. It reads the format of the first selected character and the alignment
 * of its block, then sets the buttons and lists to match. While it runs, a FlagGuard holds
 * synchronising_ set, so the list handlers fired by those program changes apply nothing.
 * RowShowing caches family-to-row lookups in rowOf_, and ListFamilies empties that cache each time
 * it refills FontName, so every cached row refers to the current list.
 */
#include "editor/formatting_bar.h"

#include "editor/colour_list.h"
#include "editor/theme_icons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace jb::editor {
namespace {


// Makes a checkable, text-only button that `bar` owns and shows; an empty hint leaves the tooltip
// unset, as for the justify button.
QToolButton* Toggle(QToolBar* bar, const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (!hint.isEmpty()) b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

// Clears the flag when the synchronisation ends, however it ends.
class FlagGuard {
  public:
    // Sets the flag on construction and clears it on destruction; copying is deleted so that one
    // guard alone clears it.
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& flag_;
};

}  // namespace

// Tests justify first, then centre, then right or trailing; anything else, such as AlignLeft,
// AlignLeading or no horizontal bit, counts as left. AlignRight|AlignAbsolute keeps both bits
// under the mask and gives kRight.
Alignment AlignmentOf(Qt::Alignment a) {
    const Qt::Alignment h = a & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignJustify) return Alignment::kJustify;
    if (h & Qt::AlignHCenter) return Alignment::kCentre;
    if (h & (Qt::AlignRight | Qt::AlignTrailing)) return Alignment::kRight;
    return Alignment::kLeft;
}

// A cursor's charFormat is that of the character before its position, so the cursor is put one
// past the selection start: for a selection from 5 to 9 it sits at 6 and reads character 5.
QTextCharFormat SelectionCharFormat(const QTextEdit& editor) {
    const QTextCursor c = editor.textCursor();
    if (!c.hasSelection()) return editor.currentCharFormat();
    QTextCursor first(editor.document());
    first.setPosition(c.selectionStart() + 1);
    return first.charFormat();
}

// QFontInfo names the family actually matched, so a family that is not installed yields the name
// of its substitute.
QString InstalledFamily(const QString& family) {
    if (QFontDatabase::hasFamily(family)) return family;
    return QFontInfo(QFont(family)).family();
}

// Only the first of the format's families is shown; a format with none shows the document's
// default family.
QString FamilyOf(const QTextEdit& editor, const QTextCharFormat& f) {
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? editor.document()->defaultFont().family() : families.front();
}

int PointSizeOf(const QTextEdit& editor, const QTextCharFormat& f) {
    const double points =
        f.fontPointSize() > 0 ? f.fontPointSize() : editor.document()->defaultFont().pointSizeF();
    return qRound(points);
}

// A foreground that is absent or has NoBrush draws in the palette's Text colour, so that colour is
// shown.
QColor ColourOf(const QTextEdit& editor, const QTextCharFormat& f) {
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        return f.foreground().color();
    return editor.palette().color(QPalette::Text);
}

FormattingBar::FormattingBar(QTextEdit* editor, QToolBar* bar, QObject* parent)
    : QObject(parent), editor_(editor) {
    FontName = new QComboBox(bar);
    FontName->setObjectName("FontName");
    FontName->setToolTip("Select Font");
    ListFamilies();
    bar->addWidget(FontName);

    FontSize = new QComboBox(bar);
    FontSize->setObjectName("FontSize");
    FontSize->setToolTip("Select Font Size");
    FontSize->setEditable(true);
    FontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : kFontSizes) FontSize->addItem(QString::number(size));
    // The size box shows 12 until the first SyncWithSelection.
    FontSize->setEditText("12");
    bar->addWidget(FontSize);

    FontColour = new QComboBox(bar);
    FontColour->setObjectName("FontColour");
    FontColour->setToolTip("Select Colour");
    FillColourList(*FontColour);
    bar->addWidget(FontColour);

    BoldButton = Toggle(bar, "BoldButton", "B", "Bold");
    ItalicButton = Toggle(bar, "ItalicButton", "I", "Italic");
    UnderlineButton = Toggle(bar, "UnderlineButton", "U", "Underline");
    AlignLeftButton = Toggle(bar, "AlignLeftButton", "Left", "Left Justify");
    AlignCenterButton = Toggle(bar, "AlignCenterButton", "Centre", "Centre Justify");
    AlignRightButton = Toggle(bar, "AlignRightButton", "Right", "Right Justify");
    SpeedButton7 = Toggle(bar, "SpeedButton7", "Justify", {});
    const std::pair<QToolButton*, const char*> icons[] = {
        {BoldButton, "format-text-bold"},          {ItalicButton, "format-text-italic"},
        {UnderlineButton, "format-text-underline"}, {AlignLeftButton, "format-justify-left"},
        {AlignCenterButton, "format-justify-center"}, {AlignRightButton, "format-justify-right"},
        {SpeedButton7, "format-justify-fill"}};
    for (auto [button, name] : icons) ShowIcon(button, name);
    // The group belongs to this object and is exclusive, so checking one alignment button unchecks
    // the other three; left is the initial state.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QToolButton* b : {AlignLeftButton, AlignCenterButton, AlignRightButton, SpeedButton7})
        group->addButton(b);
    AlignLeftButton->setChecked(true);

    // The lists change on the user's choice; the handlers also ignore program changes while
    // synchronising.
    connect(FontName, &QComboBox::currentIndexChanged, this, [this] { FontNameChange(); });
    // The box reports a typed size only when it is one of the list's entries, and its completion
    // would turn a typed "1" into "10": Enter in the box's line applies the typed text as it is.
    FontSize->setCompleter(nullptr);
    connect(FontSize, &QComboBox::textActivated, this, [this] { FontSizeChange(); });
    connect(FontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] { FontSizeTyped(); });
    connect(FontColour, &QComboBox::currentIndexChanged, this, [this] { FontColourChange(); });
    connect(BoldButton, &QToolButton::clicked, this, [this] { BoldButtonClick(); });
    connect(ItalicButton, &QToolButton::clicked, this, [this] { ItalicButtonClick(); });
    connect(UnderlineButton, &QToolButton::clicked, this, [this] { UnderlineButtonClick(); });
    connect(AlignLeftButton, &QToolButton::clicked, this, [this] { AlignLeftButtonClick(); });
    connect(AlignCenterButton, &QToolButton::clicked, this, [this] { AlignCenterButtonClick(); });
    connect(AlignRightButton, &QToolButton::clicked, this, [this] { AlignRightButtonClick(); });
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
    // The families only change when fonts are added or removed while the program runs.
    if (qGuiApp != nullptr) {
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
            ListFamilies();
            SyncWithSelection();
        });
    }
}

// The guard keeps FontNameChange silent while clear and addItems move the current index. Index -1
// shows no family until SyncWithSelection picks one. The cached rows are dropped because they
// pointed into the old list.
void FormattingBar::ListFamilies() {
    FlagGuard guard(synchronising_);
    rowOf_.clear();
    FontName->clear();
    FontName->addItems(QFontDatabase::families());
    FontName->setCurrentIndex(-1);
}

// Looks up the family's own name first, then its substitute's, both ignoring case
// (MatchFixedString). A result of -1 is cached too, so a missing family is not resolved a second
// time. When the cache is full, it is emptied whole rather than losing one entry.
int FormattingBar::RowShowing(const QString& family) {
    if (const auto known = rowOf_.constFind(family); known != rowOf_.cend()) return *known;
    int row = FontName->findText(family, Qt::MatchFixedString);
    if (row < 0) row = FontName->findText(InstalledFamily(family), Qt::MatchFixedString);
    // Pages may name any number of families (an imported file makes them up at will): what is
    // remembered stays small.
    if (rowOf_.size() >= kRememberedFamilies) rowOf_.clear();
    rowOf_.insert(family, row);
    return row;
}

// The repaint shows the change at once, and focus goes back to the editor so typing can go on.
void FormattingBar::ApplyToSelection(const QTextCharFormat& f) {
    // With nothing selected this is the format new typing takes.
    editor_->mergeCurrentCharFormat(f);
    editor_->viewport()->update();
    editor_->setFocus();
}

void FormattingBar::FontNameChange() {
    // Index -1 means no family is shown, so there is nothing to apply.
    if (synchronising_ || FontName->currentIndex() < 0) return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{FontName->currentText()});
    ApplyToSelection(f);
}

void FormattingBar::FontSizeChange() {
    if (synchronising_) return;
    const QString text = FontSize->currentText();
    bool ok = false;
    // Trimming accepts " 14 ". A text such as "14.5" or an empty one fails toInt and reports the
    // untrimmed text.
    const int points = text.trimmed().toInt(&ok);
    if (!ok) {
        emit ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return;
    }
    QTextCharFormat f;
    f.setFontPointSize(points);
    ApplyToSelection(f);
}

void FormattingBar::FontSizeTyped() {
    // A typed entry of the list becomes the list's current entry, so that the box does not
    // report it a second time when its editing ends.
    const int listed = FontSize->findText(FontSize->currentText().trimmed());
    if (listed >= 0 && !synchronising_) FontSize->setCurrentIndex(listed);
    FontSizeChange();
}

void FormattingBar::FontColourChange() {
    if (synchronising_ || FontColour->currentIndex() < 0) return;
    QTextCharFormat f;
    f.setForeground(CurrentColour(*FontColour));
    ApplyToSelection(f);
}

void FormattingBar::BoldButtonClick() {
    QTextCharFormat f;
    // A click toggles a checkable button before clicked is emitted, so isChecked gives the new
    // state; the same holds for italic and underline.
    f.setFontWeight(BoldButton->isChecked() ? QFont::Bold : QFont::Normal);
    ApplyToSelection(f);
}

void FormattingBar::ItalicButtonClick() {
    QTextCharFormat f;
    f.setFontItalic(ItalicButton->isChecked());
    ApplyToSelection(f);
}

void FormattingBar::UnderlineButtonClick() {
    QTextCharFormat f;
    f.setUnderlineStyle(UnderlineButton->isChecked() ? QTextCharFormat::SingleUnderline
                                                     : QTextCharFormat::NoUnderline);
    ApplyToSelection(f);
}

void FormattingBar::SetAlignment(Qt::Alignment a) {
    // AlignAbsolute makes left and right independent of layout direction; AlignmentOf keeps that
    // bit under its mask.
    editor_->setAlignment(a | Qt::AlignAbsolute);
    editor_->setFocus();
}

void FormattingBar::AlignLeftButtonClick() { SetAlignment(Qt::AlignLeft); }
void FormattingBar::AlignCenterButtonClick() { SetAlignment(Qt::AlignHCenter); }
void FormattingBar::AlignRightButtonClick() { SetAlignment(Qt::AlignRight); }
void FormattingBar::SpeedButton7Click() { SetAlignment(Qt::AlignJustify); }

void FormattingBar::SyncWithSelection() {
    FlagGuard guard(synchronising_);
    const QTextCharFormat f = SelectionCharFormat(*editor_);
    // Any weight of DemiBold or heavier shows as bold.
    BoldButton->setChecked(f.fontWeight() >= QFont::DemiBold);
    ItalicButton->setChecked(f.fontItalic());
    // Shows underlined for a single-underline style, or for the plain underline flag when no
    // underline style property is set.
    UnderlineButton->setChecked(
        f.underlineStyle() == QTextCharFormat::SingleUnderline ||
        (!f.hasProperty(QTextFormat::TextUnderlineStyle) && f.fontUnderline()));

    // A listed size is made the list's current entry, not only the box's text: leaving the box
    // would otherwise choose it from the list, as if the user had, over the whole selection.
    const QString size = QString::number(PointSizeOf(*editor_, f));
    if (const int listed = FontSize->findText(size); listed >= 0) FontSize->setCurrentIndex(listed);
    FontSize->setEditText(size);

    // A family that is not in the list shows as the one drawn in its place; the text keeps its own.
    FontName->setCurrentIndex(RowShowing(FamilyOf(*editor_, f)));

    SelectColour(*FontColour, ColourOf(*editor_, f));

    // The alignment shown is that of the block holding the selection start, the first selected
    // paragraph.
    QTextCursor c = editor_->textCursor();
    c.setPosition(c.selectionStart());
    switch (AlignmentOf(c.blockFormat().alignment())) {
        case Alignment::kLeft:
            AlignLeftButton->setChecked(true);
            break;
        case Alignment::kRight:
            AlignRightButton->setChecked(true);
            break;
        case Alignment::kCentre:
            AlignCenterButton->setChecked(true);
            break;
        case Alignment::kJustify:
            break;
    }
}

}  // namespace jb::editor
