#pragma once

#include <QString>
#include <optional>
#include <string>
#include <variant>

namespace tambrel {

// A run of the program: with the file named on the command line to open in
// place of the stored one, as an absolute path, or none.
struct Launch {
  std::optional<QString> file;
};

// What the program answers without starting, and its exit status: help and
// the version go to standard output with 0, a usage error to standard error
// with 2.
struct Answer {
  int status;
  std::string text;
};

using CommandLine = std::variant<Launch, Answer>;

// Reads the program's own arguments, leaving Qt's options and their values
// to the application. Needs no application and no display.
CommandLine readCommandLine(int argc, char** argv);

// Prints the answer where it belongs and gives its exit status.
int printAnswer(const Answer& answer);

}  // namespace tambrel
