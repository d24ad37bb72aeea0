#pragma once

#include <QString>

namespace tambrel::platform {

// The standard panel to choose one existing file. Modal.
class OpenPanel {
 public:
  static OpenPanel openPanel() { return OpenPanel(); }
  // 1 when the user chose a file, 0 otherwise.
  int runModal();
  // The chosen file's full path.
  QString filename() const { return filename_; }

 private:
  QString filename_;
};

// The standard panel to choose where to save. Modal.
class SavePanel {
 public:
  static SavePanel savePanel() { return SavePanel(); }
  // Opens on directory (the platform's choice when empty) proposing file; 1 when chosen.
  int runModalForDirectory(const QString& directory, const QString& file);
  QString filename() const { return filename_; }

 private:
  QString filename_;
};

// A modal alert with up to three buttons.
class Alert {
 public:
  static Alert alertWithMessageText(const QString& message, const QString& defaultButton,
                                    const QString& alternateButton, const QString& otherButton,
                                    const QString& informativeText);
  // 1 for the default button, 0 for the alternate, -1 for the other.
  int runModal();

 private:
  QString message_, defaultButton_, alternateButton_, otherButton_, informative_;
};

}  // namespace tambrel::platform
