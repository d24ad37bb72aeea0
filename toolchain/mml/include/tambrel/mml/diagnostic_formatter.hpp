#pragma once

#include <string>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/source_text.hpp"

namespace tambrel::mml {

// GNU style, one problem a line, each followed by its source line and a
// caret under the column: "song.mml:3:5: error: unknown command 'x'".
std::string formatDiagnostics(const std::vector<Diagnostic>& diagnostics, const SourceText& source);

}  // namespace tambrel::mml
