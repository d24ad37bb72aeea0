/*
 * Searches for whole words in any letter case, so "Errors" counts but "terror" does not.
 */
#include "compile/OutputProblems.hpp"

#include <QRegularExpression>

namespace tambrel {

bool mentionsProblem(const QString& output) {
  static const QRegularExpression problem(QStringLiteral("\\b(error|warning)s?\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  return problem.match(output).hasMatch();
}

}  // namespace tambrel
