#pragma once

#include <QString>

#include "tambrel/common/result.hpp"

namespace tambrel::document {

// Copies the example song at examplePath into folder (made when missing),
// so that the example itself is never edited, together with the samples
// folder beside it when folder has none yet. A copy replaces no file: when
// "name.mml" is there, it is "name-2.mml", "name-3.mml" and so on. Answers
// the copy's path, or why it could not be made.
Result<QString> copyExample(const QString& examplePath, const QString& folder);

}  // namespace tambrel::document
