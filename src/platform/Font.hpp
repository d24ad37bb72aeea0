#pragma once

#include <QFont>
#include <QString>
#include <optional>

namespace tambrel::platform {

// A font face at a size in points.
class Font {
 public:
  // The font of that family, or none when the system has no such family.
  static std::optional<Font> fontWithName(const QString& name, double points);
  // The system's fixed-width font at that size.
  static Font userFixedPitchFont(double points);

  const QFont& qfont() const { return font_; }

 private:
  explicit Font(QFont font) : font_(std::move(font)) {}
  QFont font_;
};

}  // namespace tambrel::platform
