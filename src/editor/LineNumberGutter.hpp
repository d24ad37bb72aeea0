#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tambrel::editor {

// The line numbers beside a text view, following its scrolling, its font and
// its cursor's line.
class LineNumberGutter : public QWidget {
  Q_OBJECT

 public:
  // Puts a gutter at the left of editor, sharing one frame with it, in
  // editor's place in its parent's layout. None when editor sits in no layout.
  static LineNumberGutter* attach(QPlainTextEdit* editor);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A marked line's number tells its problems on hover.
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LineNumberGutter(QPlainTextEdit* editor, QWidget* parent);

  QPlainTextEdit* editor_;
};

}  // namespace tambrel::editor
