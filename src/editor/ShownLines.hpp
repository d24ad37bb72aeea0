#pragma once

#include <QObject>
#include <functional>

class QPlainTextEdit;

namespace tambrel::editor {

// The lines of a view on screen, numbered from 0: the first shown and a line
// at or below the last shown.
struct ShownLines {
  int first = 0;
  int last = 0;
  bool contains(int line) const { return line >= first && line <= last; }
};

// At most this many lines of the view fit on its screen.
int linesFittingIn(const QPlainTextEdit* view);

// Found without laying out the lines below the first, which would shape
// them before whatever is to change their look when they are shown.
ShownLines shownLinesOf(const QPlainTextEdit* view);

// Tells, owned by it, whenever lines of the view may have come into view:
// on the view's update request, which a scroll or an edit sends before the
// lines are painted, and on the viewport's resize (a window made taller
// shows lines with no request of its own).
class LinesComingIntoView : public QObject {
 public:
  LinesComingIntoView(QPlainTextEdit* view, QObject* owner, std::function<void()> shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> shown_;
};

}  // namespace tambrel::editor
