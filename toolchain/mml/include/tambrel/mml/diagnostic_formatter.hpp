#pragma once

#include <string>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/source_map.hpp"

namespace tambrel::mml {

// GNU style, one problem a line, each followed by its source line and a
// caret under the column: "song.mml:3:5: error: unknown command 'x'"; then a
// note, with its line, for each include or phrase use that brought it in.
std::string formatDiagnostics(const std::vector<Diagnostic>& diagnostics, const SourceMap& sources);

}  // namespace tambrel::mml
