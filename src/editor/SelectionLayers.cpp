#include "editor/SelectionLayers.hpp"

#include <QPlainTextEdit>
#include <array>

namespace tambrel::editor {
namespace {

constexpr std::size_t kLayerCount = 2;

// The layers of one editor, owned by it.
class Layers : public QObject {
 public:
  static Layers& of(QPlainTextEdit* editor) {
    // Found by name: the class has no meta-object of its own to be found by.
    QObject* found = editor->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly);
    return found != nullptr ? *static_cast<Layers*>(found) : *new Layers(editor);
  }

  void set(SelectionLayer layer, const QList<QTextEdit::ExtraSelection>& selections) {
    layers_[static_cast<std::size_t>(layer)] = selections;
    QList<QTextEdit::ExtraSelection> shown;
    for (const auto& each : layers_) shown += each;
    editor_->setExtraSelections(shown);
  }

 private:
  explicit Layers(QPlainTextEdit* editor) : QObject(editor), editor_(editor) {
    setObjectName(name());
  }
  static QString name() { return QStringLiteral("tambrel-selection-layers"); }

  QPlainTextEdit* editor_;
  std::array<QList<QTextEdit::ExtraSelection>, kLayerCount> layers_;
};

}  // namespace

void setSelectionLayer(QPlainTextEdit* editor, SelectionLayer layer,
                       const QList<QTextEdit::ExtraSelection>& selections) {
  Layers::of(editor).set(layer, selections);
}

}  // namespace tambrel::editor
