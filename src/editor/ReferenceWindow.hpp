#pragma once

#include <QString>

#include "platform/Window.hpp"

class QTextBrowser;

namespace tambrel::editor {

// A window of the program that shows a Markdown page, with its links
// followed inside it (other programs' for the web). A non-owning handle;
// the owner window owns it.
class ReferenceWindow {
 public:
  ReferenceWindow() = default;
  // Made hidden, titled title, owned by owner.
  static ReferenceWindow create(platform::Window owner, const QString& title);

  // Shows the page at markdownPath in front of the other windows; a page
  // that is not there says so in its place.
  void showPage(const QString& markdownPath);

  QTextBrowser* widget() const { return browser_; }
  explicit operator bool() const { return browser_ != nullptr; }

 private:
  explicit ReferenceWindow(QTextBrowser* browser) : browser_(browser) {}
  QTextBrowser* browser_ = nullptr;
};

}  // namespace tambrel::editor
