#pragma once

#include <QString>

namespace tambrel {

// The text as exactly one shell word, taken literally by the shell whatever it
// holds: in single quotes, each single quote inside written as '\''.
QString shellWord(const QString& text);

}  // namespace tambrel
