#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"
#include "app/SettingsKeys.hpp"
#include "platform/UserDefaults.hpp"

namespace tambrel::bench {
namespace {

constexpr std::size_t kSourceBytes = 100 * 1024;

// The same surroundings for both programs: the offscreen platform and a home
// folder of the benchmark's own.
std::vector<std::string> startUpEnvironment(const std::filesystem::path& home) {
  const std::filesystem::path runtime = home / "runtime";
  std::filesystem::create_directories(home / ".config");
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  return {"QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8", "HOME=" + home.string(),
          "XDG_CONFIG_HOME=" + (home / ".config").string(), "XDG_RUNTIME_DIR=" + runtime.string()};
}

// Starts the program and answers the seconds until its first idle event loop,
// whose start it reports on standard output (steady clock, nanoseconds)
// before it ends.
double secondsUntilIdle(const std::vector<std::string>& command,
                        const std::vector<std::string>& environment) {
  const auto start = std::chrono::steady_clock::now();
  ChildProcess child(command, environment);
  const std::string answer = child.readOutput();
  if (child.wait() != 0 || answer.empty())
    throw std::runtime_error(command[0] + " ended before its event loop was idle");
  const std::chrono::steady_clock::time_point idle{std::chrono::nanoseconds(std::stoll(answer))};
  return std::chrono::duration<double>(idle - start).count();
}

// The start of a program, timed by the program itself.
TimedOperation startUpOf(const std::vector<std::string>& command,
                         const std::vector<std::string>& environment) {
  return {{}, {}, [=] { return secondsUntilIdle(command, environment); }};
}

// The same minimal program whose window is one text view, for what the first
// text on screen costs by itself.
std::string textViewNote(double textViewSeconds, const PairTiming& timing) {
  char text[200];
  std::snprintf(text, sizeof text,
                "The minimal program with a text view as its window: %.2f ms; the program "
                "takes %.2f × that",
                textViewSeconds * 1e3, timing.programSeconds / textViewSeconds);
  return text;
}

}  // namespace

// The settings of a previous run that used song, where the program looks for them.
void storeSourceFile(const std::filesystem::path& home, const std::filesystem::path& song) {
  platform::UserDefaults defaults(
      QString::fromStdString((home / ".config" / "Tambrel" / "settings.json").string()));
  defaults.setObject(QString::fromStdString(song.string()), settings_keys::mainFilename);
  if (const auto written = defaults.synchronize(); !written)
    throw std::runtime_error("cannot store the settings: " + written.error().reason.toStdString());
}

Figure measureStartUp(const BenchContext& context) {
  const std::filesystem::path home = context.folder / "start-up-home";
  const std::vector<std::string> environment = startUpEnvironment(home);
  const std::filesystem::path song = home / "song.mml";
  writeFile(song, mmlSong(kSourceBytes));
  storeSourceFile(home, song);

  Figure figure;
  figure.what = "Start-up to the first idle event loop, with a stored 100 KiB source file";
  figure.floor = "a minimal Qt Widgets program showing one window";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.5;
  const PairTiming timing = timePair(context.runs, startUpOf({context.minimalWindow}, environment),
                                     startUpOf({context.startUpProbe}, environment));
  figure.take(timing);
  const double textView =
      timeAlone(context.runs, startUpOf({context.minimalWindow, "--text-view"}, environment));
  figure.note = textViewNote(textView, timing);
  return figure;
}

}  // namespace tambrel::bench
