/*
 * Turns it's into 'it'\''s'; empty text becomes '', which is still one word.
 */
#include "compile/ShellQuoting.hpp"

namespace tambrel {

QString shellWord(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace tambrel
