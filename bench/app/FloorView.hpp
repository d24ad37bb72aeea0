#pragma once

#include <QPlainTextEdit>
#include <memory>

namespace tambrel::bench {

// A plain text view in a window of its own, shown, with the size and font of
// the program's view that it stands beside: the floor's view, with no
// highlighting and nothing else of the program's.
std::unique_ptr<QPlainTextEdit> floorViewLike(const QPlainTextEdit& programView);

}  // namespace tambrel::bench
