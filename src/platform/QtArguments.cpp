/*
 * Classifies one argument by its text alone, looking the option name up in fixed tables. It keeps
 * no state and makes no Qt calls, so it can run before the application exists. On WithValue the
 * caller has to step over the next argument itself.
 */
#include "platform/QtArguments.hpp"

#include <algorithm>
#include <array>

namespace tambrel::platform {
namespace {

// Qt 6's application and its X11 platform plugin, as their constructors take them.
constexpr std::array<std::string_view, 16> kWithValue = {"platform",        "platformpluginpath",
                                                         "platformtheme",   "plugin",
                                                         "qwindowgeometry", "qwindowicon",
                                                         "qwindowtitle",    "session",
                                                         "display",         "geometry",
                                                         "title",           "name",
                                                         "visual",          "style",
                                                         "stylesheet",      "qmljsdebugger"};
constexpr std::array<std::string_view, 5> kAlone = {"reverse", "widgetcount", "testability",
                                                    "nograb", "dograb"};
// These take their value after an equals sign too.
constexpr std::array<std::string_view, 3> kJoinedValue = {"style", "stylesheet", "qmljsdebugger"};

bool listed(std::string_view name, auto const& list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

QtArgument qtArgumentKind(std::string_view argument) {
  // "--platform" becomes "-platform", so one path serves both spellings. A bare "--" shrinks to
  // "-" and fails the length check below.
  if (argument.starts_with("--")) argument.remove_prefix(1);
  if (argument.size() < 2 || argument[0] != '-') return QtArgument::NotQts;
  const std::string_view option = argument.substr(1);
  // "-style=fusion" is Alone because its value is already inside the argument; "-platform=xcb" is
  // NotQts, since that name is not in kJoinedValue.
  if (const auto equals = option.find('='); equals != std::string_view::npos) {
    return listed(option.substr(0, equals), kJoinedValue) ? QtArgument::Alone : QtArgument::NotQts;
  }
  // Without an equals sign, "-style" lands here and claims the next argument.
  if (listed(option, kWithValue)) return QtArgument::WithValue;
  if (listed(option, kAlone)) return QtArgument::Alone;
  return QtArgument::NotQts;
}

}  // namespace tambrel::platform
