#pragma once

#include <QString>

class QLineEdit;
class QCheckBox;
class QLabel;

namespace tambrel::platform {

// A one-line text field. A non-owning handle.
class TextField {
 public:
  TextField() = default;
  explicit TextField(QLineEdit* edit) : edit_(edit) {}

  QString stringValue() const;
  void setStringValue(const QString& value);
  // The leading decimal integer of the text, 0 when there is none.
  int intValue() const;
  void setIntValue(int value);

  QLineEdit* widget() const { return edit_; }
  explicit operator bool() const { return edit_ != nullptr; }

 private:
  QLineEdit* edit_ = nullptr;
};

// A checkbox: reads 0 when off and 1 when on. A non-owning handle.
class Checkbox {
 public:
  Checkbox() = default;
  explicit Checkbox(QCheckBox* box) : box_(box) {}

  int intValue() const;
  // 0 clears it, any other value sets it.
  void setIntValue(int value);
  QString stringValue() const;
  void setStringValue(const QString& value);

  QCheckBox* widget() const { return box_; }
  explicit operator bool() const { return box_ != nullptr; }

 private:
  QCheckBox* box_ = nullptr;
};

// A line of text the program shows, which a person cannot edit. A
// non-owning handle.
class Label {
 public:
  Label() = default;
  explicit Label(QLabel* label) : label_(label) {}

  QString stringValue() const;
  void setStringValue(const QString& value);

  QLabel* widget() const { return label_; }
  explicit operator bool() const { return label_ != nullptr; }

 private:
  QLabel* label_ = nullptr;
};

}  // namespace tambrel::platform
