#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>

#include "platform/Font.hpp"

class QPlainTextEdit;
class QTextDocument;

namespace tambrel::platform {

// The text held by a text view, every character and line end kept as given.
// Changes made through it are the program's own, not the user's edits: they
// add no undo step, post no undo notification and clear the undo history.
class TextStorage {
 public:
  explicit TextStorage(QPlainTextEdit* edit) : edit_(edit) {}

  // Replaces the whole text.
  void setString(const QString& text);
  // Adds text at the end. Inside an editing batch it is laid out once, at endEditing.
  void appendString(const QString& text);
  // Opens and closes a batch of changes; batches nest.
  void beginEditing();
  void endEditing();
  // Sets the font of all the text.
  void setFont(const Font& font);
  // The whole text as one string.
  QString string() const;
  // The whole text in UTF-8, the bytes of string().toUtf8(), made with one
  // pass fewer over the text.
  QByteArray utf8() const;

 private:
  QPlainTextEdit* edit_;
};

// A text view: the editor view or the result view. A non-owning handle.
class TextView {
 public:
  TextView() = default;
  // Every text view reports its undo history to the notification centre.
  explicit TextView(QPlainTextEdit* edit);

  TextStorage textStorage() const { return TextStorage(edit_); }

  // Ends the undo step that typing is adding to, so that what is typed next
  // opens a step of its own. Called once the text has been saved: otherwise
  // the next keystrokes would join the step that was open at the save and
  // never be counted as changes.
  void breakUndoCoalescing();

  // Calls handler after each change of the text, the user's or the program's.
  void whenTextChanges(std::function<void()> handler);

  // Where the insertion point is: its line and column, from 1, the column in
  // characters; the column of the character just after it.
  std::pair<int, int> cursorLineAndColumn() const;

  // Calls action whenever the insertion point moves, by a person or by an edit.
  void setCursorMovedAction(std::function<void()> action);

  // The document that holds the text, for what follows its changes.
  QTextDocument* document() const;

  QPlainTextEdit* widget() const { return edit_; }
  explicit operator bool() const { return edit_ != nullptr; }

 private:
  QPlainTextEdit* edit_ = nullptr;
};

}  // namespace tambrel::platform
