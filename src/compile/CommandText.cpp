#include "compile/CommandText.hpp"

#include "compile/ShellQuoting.hpp"

namespace tambrel {

QString scriptPath(const ConfigDict& record, const QString& bundlePath) {
  if (record.absFlag() != 0) return record.fileName();
  return bundlePath + record.fileName();
}

QString commandText(const ConfigDict& record, const QString& script, const QString& sourcePath) {
  const QString words = shellWord(script) + QLatin1Char(' ') + shellWord(sourcePath);
  if (record.useSHFlag() != 0) return QStringLiteral("sh ") + words;
  return words;
}

}  // namespace tambrel
