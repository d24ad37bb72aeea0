// Any bytes as an MML source file: the compiler either builds an NSF image or
// reports errors at places in the file, and never crashes, hangs or leaks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "song_options.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

// Every message is one line, about this file, at a place that is in it, or
// about a file it includes, brought in from a place in this file.
void requireDiagnostic(const tambrel::mml::Diagnostic& diagnostic,
                       const tambrel::mml::SourceMap& sources) {
  require(!diagnostic.message.empty());
  require(diagnostic.message.find('\n') == std::string::npos);
  const bool ownFile = diagnostic.file == "fuzz.mml";
  require(ownFile || (!diagnostic.context.empty() && diagnostic.context.back().file == "fuzz.mml"));
  const std::uint32_t file = sources.fileNamed(diagnostic.file);
  require(file < sources.fileCount());
  const tambrel::mml::SourceText& source = sources.file(file);
  const auto& [line, column] = diagnostic.location;
  if (line == 0) return;
  require(line >= 1 &&
          static_cast<std::size_t>(line) <= std::max<std::size_t>(source.lineCount(), 1));
  require(column >= 1);
  require(static_cast<std::size_t>(column) <= source.line(line).size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tambrel::mml::CompileOptions options = songOptions();
  const std::string source(reinterpret_cast<const char*>(data), size);
  const tambrel::mml::CompileResult result =
      tambrel::mml::compileSource(source, "fuzz.mml", options);
  require(result.diagnostics.size() <= 50);
  for (const auto& diagnostic : result.diagnostics) requireDiagnostic(diagnostic, result.sources);
  if (result.hasErrors) {
    require(result.nsf.empty());
    return 0;
  }
  require(result.nsf.size() > 0x80);
  require(std::string_view(reinterpret_cast<const char*>(result.nsf.data()), 5) == "NESM\x1a");
  require(
      tambrel::mml::summaryLine("fuzz.nsf", result.nsf.size(), result).starts_with("fuzz.nsf: "));
  return 0;
}
