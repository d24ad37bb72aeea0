#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include "editor/EditorAids.hpp"

namespace tambrel::bench {

// The main window's editor and the result view, shaped as the program's,
// for the keystroke benchmarks.
struct BenchEditor {
  QWidget window;
  QVBoxLayout* layout = new QVBoxLayout(&window);
  QLineEdit* field = new QLineEdit(&window);
  QPlainTextEdit* edit = new QPlainTextEdit(&window);
  QPlainTextEdit results;

  BenchEditor() {
    layout->addWidget(field);
    layout->addWidget(edit);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  }

  // The aids installed as the program installs them.
  void installAids() {
    editor::installEditorAids(platform::TextView(edit), platform::TextView(&results),
                              platform::Window(&window), platform::TextField(field),
                              [] { return QStringLiteral("song.mml"); });
  }

  // The song shown, its first highlighting done, the cursor in its middle
  // on the screen.
  void show(const QString& song) {
    window.resize(900, 700);
    edit->setPlainText(song);
    window.show();
    // The first highlighting of the whole text runs from the event loop.
    QApplication::processEvents();
    QTextCursor middle(edit->document()->findBlockByNumber(edit->blockCount() / 2));
    middle.movePosition(QTextCursor::EndOfWord);
    edit->setTextCursor(middle);
    edit->setFocus();
    window.repaint();
  }

  void type(Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
  }
};

}  // namespace tambrel::bench
