/*
 * Shows a Markdown page in a browser window that its owner window deletes, or a plain message when
 * the page cannot be read.
 */
#include "editor/ReferenceWindow.hpp"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace tambrel::editor {

ReferenceWindow ReferenceWindow::create(platform::Window owner, const QString& title) {
  auto* browser = new QTextBrowser(owner.widget());
  // Without this flag a widget with a parent would be drawn inside it instead of as a separate
  // window.
  browser->setWindowFlag(Qt::Window);
  browser->setObjectName(QStringLiteral("referenceWindow"));
  browser->setWindowTitle(title);
  browser->setOpenExternalLinks(true);
  browser->resize(720, 640);
  return ReferenceWindow(browser);
}

void ReferenceWindow::showPage(const QString& markdownPath) {
  if (QFileInfo(markdownPath).isReadable()) {
    browser_->setSource(QUrl::fromLocalFile(markdownPath), QTextDocument::MarkdownResource);
  } else {
    browser_->setPlainText(QStringLiteral("The page \"%1\" could not be read.").arg(markdownPath));
  }
  browser_->show();
  // show() alone does nothing for a window already open behind others.
  browser_->raise();
  browser_->activateWindow();
}

}  // namespace tambrel::editor
