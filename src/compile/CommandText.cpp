/*
 * Turns a configuration record into the script path and shell text that run it.
 */
#include "compile/CommandText.hpp"

#include "tambrel/common/shell_word.hpp"

namespace tambrel {
namespace {

QString quotedWord(const QString& text) {
  return QString::fromStdString(shellWord(text.toStdString()));
}

}  // namespace

QString scriptPath(const ConfigDict& record, const QString& bundlePath) {
  if (record.absFlag() != 0) return record.fileName();
  return bundlePath + record.fileName();
}

QString commandText(const ConfigDict& record, const QString& script, const QString& sourcePath) {
  const QString words = quotedWord(script) + QLatin1Char(' ') + quotedWord(sourcePath);
  // Any non-zero flag counts. Without the prefix the shell executes the script file directly, so
  // it needs execute permission.
  if (record.useSHFlag() != 0) return QStringLiteral("sh ") + words;
  return words;
}

}  // namespace tambrel
