/*
 * Finds and replaces text in a plain text editor from a bar placed below it. Stepping by button,
 * by Return or through the public handle runs the same search, which starts from the editor's
 * cursor and leaves the match selected there. That selection is the only record of where the
 * search stands, so replacing one match first checks that the selection still equals the wanted
 * text. A handle must come from attach before its other calls are used, as a default one holds no
 * widget.
 */
#include "editor/FindBar.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "editor/BarBelowEditor.hpp"

namespace tambrel::editor {
namespace {

class FindBarWidget : public QWidget {
 public:
  explicit FindBarWidget(QPlainTextEdit* editor) : editor_(editor) {
    setObjectName(QStringLiteral("findBar"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    findField_ = field(QStringLiteral("findField"), tr("Find"));
    replaceField_ = field(QStringLiteral("replaceField"), tr("Replace with"));
    matchCase_ = new QCheckBox(tr("Match case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCaseCheck"));
    // The fields and buttons get this filter in their helpers; with the check box too, Escape and
    // Return work wherever in the bar the keyboard is.
    matchCase_->installEventFilter(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("findStatusLabel"));
    grid->addWidget(findField_, 0, 0);
    grid->addWidget(button(QStringLiteral("findPreviousButton"), tr("Previous"),
                           [this] { find(Direction::Backward); }),
                    0, 1);
    grid->addWidget(
        button(QStringLiteral("findNextButton"), tr("Next"), [this] { find(Direction::Forward); }),
        0, 2);
    grid->addWidget(matchCase_, 0, 3);
    grid->addWidget(status_, 0, 4);
    grid->addWidget(button(QStringLiteral("closeFindBarButton"), tr("Close"), [this] { close(); }),
                    0, 5);
    grid->addWidget(replaceField_, 1, 0);
    replaceButton_ =
        button(QStringLiteral("replaceButton"), tr("Replace"), [this] { replaceOne(); });
    replaceAllButton_ =
        button(QStringLiteral("replaceAllButton"), tr("Replace All"), [this] { replaceAll(); });
    grid->addWidget(replaceButton_, 1, 1);
    grid->addWidget(replaceAllButton_, 1, 2);
    grid->setColumnStretch(4, 1);
    placeBarBelowEditor(editor, this);
  }

  void open(bool replacing) {
    const QTextCursor selection = editor_->textCursor();
    const QString selected = selection.selectedText();
    // A selection of several lines is a place to look in, not a thing to find.
    if (selection.hasSelection() && !selected.contains(QChar::ParagraphSeparator)) {
      findField_->setText(selected);
    }
    // Set both ways, since one bar serves both modes and may still show the other.
    for (QWidget* part :
         {static_cast<QWidget*>(replaceField_), static_cast<QWidget*>(replaceButton_),
          static_cast<QWidget*>(replaceAllButton_)}) {
      part->setVisible(replacing);
    }
    status_->clear();
    show();
    findField_->setFocus(Qt::ShortcutFocusReason);
    findField_->selectAll();
  }

  enum class Direction { Forward, Backward };

  // Selects the next match in the direction, from the other end when none
  // is left; answers whether there is one at all.
  bool find(Direction direction) {
    const QString wanted = findField_->text();
    if (wanted.isEmpty()) return false;
    QTextDocument::FindFlags flags = caseFlag();
    if (direction == Direction::Backward) flags |= QTextDocument::FindBackward;
    QTextDocument* document = editor_->document();
    // A search from a cursor with a selection starts after its end going forward and before its
    // start going backward, so the match now selected is passed by.
    QTextCursor found = document->find(wanted, editor_->textCursor(), flags);
    if (found.isNull()) {
      // A new cursor stands at the start, which is the other end for a forward search. This second
      // search can reach the whole text, so a sole match that is already selected is found again
      // and counts as success.
      QTextCursor otherEnd(document);
      if (direction == Direction::Backward) otherEnd.movePosition(QTextCursor::End);
      found = document->find(wanted, otherEnd, flags);
    }
    if (found.isNull()) {
      status_->setText(tr("Not found"));
      return false;
    }
    status_->clear();
    editor_->setTextCursor(found);
    editor_->centerCursor();
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A key that might be a shortcut arrives first as ShortcutOverride; accepting that has it
    // delivered as an ordinary key press, which then does the work.
    const bool overriding = event->type() == QEvent::ShortcutOverride;
    if (!overriding && event->type() != QEvent::KeyPress)
      return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape belongs to the bar while it has the keyboard, not to Stop.
    if (key->key() == Qt::Key_Escape) {
      event->accept();
      if (!overriding) close();
      return !overriding;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || overriding) return QWidget::eventFilter(watched, event);
    if (watched == replaceField_) {
      replaceOne();
    } else {
      // Return on a button or the check box searches as well, as the filter takes the key before
      // the control sees it.
      find(key->modifiers() & Qt::ShiftModifier ? Direction::Backward : Direction::Forward);
    }
    return true;
  }

 private:
  QLineEdit* field(const QString& name, const QString& placeholder) {
    auto* line = new QLineEdit(this);
    line->setObjectName(name);
    line->setPlaceholderText(placeholder);
    line->setClearButtonEnabled(true);
    line->installEventFilter(this);
    return line;
  }

  template <typename Action>
  QPushButton* button(const QString& name, const QString& title, Action action) {
    auto* pushButton = new QPushButton(title, this);
    pushButton->setObjectName(name);
    // Reached by Tab but not by a click, so clicking leaves the keyboard where it was.
    pushButton->setFocusPolicy(Qt::TabFocus);
    pushButton->installEventFilter(this);
    connect(pushButton, &QPushButton::clicked, this, action);
    return pushButton;
  }

  QTextDocument::FindFlags caseFlag() const {
    return matchCase_->isChecked() ? QTextDocument::FindCaseSensitively
                                   : QTextDocument::FindFlags();
  }

  // The whole selection must equal the find text: with Match case off, CDE matches cde, but cdef
  // does not. An empty find field matches nothing, because a selection is required.
  bool selectionIsMatch() const {
    const Qt::CaseSensitivity sensitivity =
        matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QTextCursor cursor = editor_->textCursor();
    return cursor.hasSelection() &&
           cursor.selectedText().compare(findField_->text(), sensitivity) == 0;
  }

  // Replaces the match that is selected, if it is one, and selects the next.
  void replaceOne() {
    // With no match selected, the first press only finds one and the next press replaces it.
    // Inserting leaves the cursor after the new text, so the search goes on from there.
    if (selectionIsMatch()) editor_->textCursor().insertText(replaceField_->text());
    find(Direction::Forward);
  }

  // Every match at once, as one step to undo.
  void replaceAll() {
    const QString wanted = findField_->text();
    if (wanted.isEmpty()) return;
    QTextDocument* document = editor_->document();
    QTextCursor edit(document);
    int replaced = 0;
    for (QTextCursor found = document->find(wanted, 0, caseFlag()); !found.isNull();
         found = document->find(wanted, found, caseFlag())) {
      // The block covers the whole document, so it also gathers the insertions made through found.
      // Opening it at the first match leaves no undo step when there is none.
      if (replaced == 0) edit.beginEditBlock();
      // The insertion leaves found after the new text with nothing selected, so replaced text is
      // not searched again: replacing a by aa turns "a a" into "aa aa" and ends with a count of 2.
      found.insertText(replaceField_->text());
      ++replaced;
    }
    if (replaced > 0) edit.endEditBlock();
    status_->setText(replaced == 0 ? tr("Not found") : tr("%n replaced", nullptr, replaced));
  }

  void close() {
    hide();
    editor_->setFocus(Qt::OtherFocusReason);
  }

  QPlainTextEdit* editor_;
  QLineEdit* findField_;
  QLineEdit* replaceField_;
  QCheckBox* matchCase_;
  QLabel* status_;
  QPushButton* replaceButton_;
  QPushButton* replaceAllButton_;
};

// The cast holds because the handle's constructor that takes a widget is private and attach gives
// it a FindBarWidget.
FindBarWidget* barOf(QWidget* bar) { return static_cast<FindBarWidget*>(bar); }

}  // namespace

FindBar FindBar::attach(platform::TextView editor) {
  return FindBar(new FindBarWidget(editor.widget()));
}

void FindBar::showFind() { barOf(bar_)->open(false); }

void FindBar::showReplace() { barOf(bar_)->open(true); }

void FindBar::findNext() { barOf(bar_)->find(FindBarWidget::Direction::Forward); }

void FindBar::findPrevious() { barOf(bar_)->find(FindBarWidget::Direction::Backward); }

}  // namespace tambrel::editor
