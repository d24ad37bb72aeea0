/*
 * Turns the argument list into either a launch or a finished answer, without starting anything
 * itself. One pass goes from left to right and returns at the first argument that settles the
 * outcome, so an unknown option before --help wins over the help. Qt's options are recognised and
 * stepped over, not interpreted. Printing is a separate call, which picks the stream from the
 * answer's status.
 */
#include "app/CommandLine.hpp"

#include <QFile>
#include <cstdio>
#include <string_view>

#include "platform/Paths.hpp"
#include "platform/QtArguments.hpp"

namespace tambrel {
namespace {

constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: tambrel [OPTION]... [FILE.mml]\n"
    "Edits NES chiptune music in MML, compiles it to NSF with the bundled\n"
    "toolchain and plays it.\n"
    "\n"
    "Opens FILE in place of the file of the last run; a FILE that does not\n"
    "exist yet is the one that Save writes.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options: the next argument is FILE\n"
    "\n"
    "Qt's own options, such as -platform NAME or -style NAME, are taken too.\n";

// Appended piece by piece: GCC 12 at -O3 warns of an overlap, wrongly, in a
// literal added to a temporary string.
Answer usageError(std::string_view message, std::string_view argument = {},
                  std::string_view rest = {}) {
  std::string text = "tambrel: ";
  text.append(message).append(argument).append(rest);
  text.append("\nTry 'tambrel --help' for more information.\n");
  return {kExitUsage, text};
}

}  // namespace

CommandLine readCommandLine(int argc, char** argv) {
  std::optional<QString> file;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone dash is shorter than two characters, so it counts as a file name. The empty argument
    // comes this way too, to be refused just below.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (argument.empty()) return usageError("the file name is empty");
      if (file) return usageError("one file at a time");
      file = platform::absolutePath(QFile::decodeName(argv[i]));
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      return Answer{0, std::string(kUsage)};
    } else if (argument == "--version") {
      return Answer{0, "tambrel " TAMBREL_VERSION "\n"};
    } else {
      switch (platform::qtArgumentKind(argument)) {
        case platform::QtArgument::NotQts:
          return usageError("unknown option '", argument, "'");
        case platform::QtArgument::WithValue:
          // Steps over the value, which would otherwise be read as the file: in "-style fusion
          // song.mml", i moves on to "fusion" and the next turn sees "song.mml".
          if (++i == argc) return usageError("'", argument, "' needs a value");
          break;
        case platform::QtArgument::Alone:
          break;
      }
    }
  }
  return Launch{file};
}

int printAnswer(const Answer& answer) {
  std::fputs(answer.text.c_str(), answer.status == 0 ? stdout : stderr);
  return answer.status;
}

}  // namespace tambrel
