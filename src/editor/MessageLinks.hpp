#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QWidget;

namespace tambrel::editor {

// Shows the compiler's messages about the source file, in the result view, as
// links; a click on one, or Enter on its line, brings the editor's window to
// the front with the cursor at the message's place. The result view stays
// read-only and the editor's text and undo history stay as they are.
class MessageLinks : public QObject {
  Q_OBJECT

 public:
  using SourcePath = std::function<QString()>;

  // Lives as long as resultView; editor must outlive it.
  MessageLinks(QPlainTextEdit* resultView, QPlainTextEdit* editor, SourcePath sourcePath);

  // Goes to the place that message names. Answers false, changing nothing,
  // when it names no place in the source file's text.
  bool activate(const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isLink(const QString& line) const;

  QPlainTextEdit* resultView_;
  QWidget* viewport_;
  QPlainTextEdit* editor_;
  SourcePath sourcePath_;
  QPoint pressedAt_;
};

}  // namespace tambrel::editor
