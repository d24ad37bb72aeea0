/*
 * Makes fonts from a family name or the system's fixed-width choice, at sizes that may be
 * fractional.
 */
#include "platform/Font.hpp"

#include <QFontDatabase>

namespace tambrel::platform {

std::optional<Font> Font::fontWithName(const QString& name, double points) {
  // Without this test, Qt would quietly substitute another family.
  if (!QFontDatabase::hasFamily(name)) return std::nullopt;
  QFont font(name);
  font.setPointSizeF(points);
  return Font(font);
}

Font Font::userFixedPitchFont(double points) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(points);
  return Font(font);
}

}  // namespace tambrel::platform
