#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tambrel::mml {

// The text as UTF-8, or nothing when the bytes are not valid Shift JIS (in
// its Windows form, code page 932, which Japanese MML files are written in).
std::optional<std::string> shiftJisToUtf8(std::string_view bytes);

}  // namespace tambrel::mml
