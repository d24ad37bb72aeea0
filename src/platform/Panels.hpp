#pragma once

#include <QString>
#include <QStringList>

namespace tambrel::platform {

// What a panel's runModal answers.
inline constexpr int NSOKButton = 1;      // a file was chosen
inline constexpr int NSCancelButton = 0;  // the panel was cancelled

// What an alert's runModal answers: which button was pressed.
inline constexpr int NSAlertDefaultReturn = 1;
inline constexpr int NSAlertAlternateReturn = 0;
inline constexpr int NSAlertOtherReturn = -1;

// The standard panel to choose one existing file, or one folder. Modal.
class OpenPanel {
 public:
  static OpenPanel openPanel() { return OpenPanel(); }
  // Whether it chooses a folder rather than a file; a file by default.
  void setCanChooseDirectories(bool folders) { choosesFolders_ = folders; }
  // NSOKButton when the user chose a file, NSCancelButton otherwise.
  int runModal();
  // Opens on directory (the platform's choice when empty), showing only files
  // with one of the extensions in types (any file when empty).
  int runModalForDirectory(const QString& directory, const QString& file, const QStringList& types);
  // The chosen file's full path.
  QString filename() const { return filename_; }

 private:
  bool choosesFolders_ = false;
  QString filename_;
};

// The standard panel to choose where to save. Modal.
class SavePanel {
 public:
  static SavePanel savePanel() { return SavePanel(); }
  // The extensions, without the dot, that the panel lists and proposes.
  void setAllowedFileTypes(const QStringList& types) { types_ = types; }
  // Opens on directory (the platform's choice when empty) proposing file;
  // NSOKButton when a file was chosen, NSCancelButton otherwise.
  int runModalForDirectory(const QString& directory, const QString& file);
  QString filename() const { return filename_; }

 private:
  QStringList types_;
  QString filename_;
};

// A modal alert with up to three buttons.
class Alert {
 public:
  static Alert alertWithMessageText(const QString& message, const QString& defaultButton,
                                    const QString& alternateButton, const QString& otherButton,
                                    const QString& informativeText);
  // NSAlertDefaultReturn, NSAlertAlternateReturn or NSAlertOtherReturn.
  int runModal();

 private:
  QString message_, defaultButton_, alternateButton_, otherButton_, informative_;
};

}  // namespace tambrel::platform
