// The steps of saving a 10 MiB song, each timed alone (median of 11): taking
// the text out of the editor's document, encoding it, writing it safely.
// Prints one line per step.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "document/SourceEncoding.hpp"
#include "platform/TextView.hpp"
#include "tambrel/common/atomic_write.hpp"

namespace {

double medianMilliseconds(const std::function<void()>& step) {
  constexpr int kRuns = 11;
  // An untimed first call, so that one-time costs such as first allocations stay out of the eleven
  // samples.
  step();
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer timer;
    timer.start();
    step();
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  // Index 11 / 2 = 5 is the sixth smallest of the eleven times.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tambrel;
  // Has to be set before QApplication is constructed, which is when Qt picks its platform plugin.
  // A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QPlainTextEdit editor;
  platform::TextStorage storage = platform::TextView(&editor).textStorage();
  QString text;
  for (int line = 0; text.size() < 10 * 1024 * 1024; ++line)
    text += QStringLiteral("A t150 @1 o4 l8 c d+ e f g4 a b > c r8 ; \u66f2 %1\n").arg(line);
  storage.setString(text);
  // Encoded from the generated text and not from the editor, which makes it an independent
  // reference for the check at the end.
  const QByteArray bytes = text.toUtf8();
  QTemporaryDir folder;
  const std::string file = folder.filePath(QStringLiteral("song.mml")).toStdString();

  // Adding up the sizes keeps each result in use, so the optimiser cannot drop the work being
  // timed.
  std::size_t sink = 0;
  const auto report = [](const char* step, double milliseconds) {
    std::printf("%-58s %7.2f ms\n", step, milliseconds);
  };
  report("QTextDocument::toRawText",
         medianMilliseconds([&] { sink += editor.document()->toRawText().size(); }));
  report("TextStorage::string (raw text, separators to line ends)",
         medianMilliseconds([&] { sink += storage.string().size(); }));
  // Taken once outside the timing, so the next two steps measure encoding alone.
  const QString whole = storage.string();
  report("QString::toUtf8 of the whole text",
         medianMilliseconds([&] { sink += whole.toUtf8().size(); }));
  report("encodeSource(string, UTF-8), the older save's encoding", medianMilliseconds([&] {
           sink += document::encodeSource(whole, document::SourceEncoding::Utf8).bytes.size();
         }));
  report("TextStorage::string then toUtf8, the older save's text",
         medianMilliseconds([&] { sink += storage.string().toUtf8().size(); }));
  report("TextStorage::utf8, the save's text now",
         medianMilliseconds([&] { sink += storage.utf8().size(); }));
  // The untimed first call creates the file, so the timed ones replace an existing one. A failed
  // write zeroes sink, and as no later step adds to it, the failure still shows in the exit
  // status.
  report("writeFileAtomically, synced, over the old file", medianMilliseconds([&] {
           if (!writeFileAtomically(file,
                                    std::as_bytes(std::span(
                                        bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                                    Durability::Synced))
             sink = 0;
         }));
  // Succeeds only if the editor gives back exactly the bytes of the text put in and the last step
  // left sink above zero.
  return storage.utf8() == bytes && sink > 0 ? 0 : 1;
}
