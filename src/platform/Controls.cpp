/*
 * Reads and writes Qt widgets as text or as integers, with the widget itself holding the only copy
 * of the value. The methods use the pointer unchecked, so the handle must not be empty.
 */
#include "platform/Controls.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace tambrel::platform {

QString TextField::stringValue() const { return edit_->text(); }

void TextField::setStringValue(const QString& value) { edit_->setText(value); }

// " 12 bars" gives 12; a number too large for int gives 0, as toInt does when it fails.
int TextField::intValue() const {
  static const QRegularExpression leadingInteger(QStringLiteral("^\\s*([+-]?\\d+)"));
  const QRegularExpressionMatch match = leadingInteger.match(edit_->text());
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void TextField::setIntValue(int value) { edit_->setText(QString::number(value)); }

int Checkbox::intValue() const { return box_->isChecked() ? 1 : 0; }

void Checkbox::setIntValue(int value) { box_->setChecked(value != 0); }

QString Checkbox::stringValue() const { return QString::number(intValue()); }

// Text that is not a whole number converts to 0 and so clears the box.
void Checkbox::setStringValue(const QString& value) { setIntValue(value.toInt()); }

QString Label::stringValue() const { return label_->text(); }

void Label::setStringValue(const QString& value) { label_->setText(value); }

}  // namespace tambrel::platform
