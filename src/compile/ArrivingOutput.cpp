#include "compile/ArrivingOutput.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include "platform/ShellJob.hpp"

namespace tambrel {
namespace {

const QString kInvalidOutputText = QStringLiteral("error : invalid string");

// What arrives shows within this, sooner than a person notices a wait.
constexpr std::chrono::milliseconds kShowDelay{40};
// What a view lays out in about 50 ms while output arrives: more at once
// would keep it from painting.
constexpr qsizetype kSliceCharacters = qsizetype{1} << 20;
constexpr qsizetype kSliceLines = qsizetype{16} << 10;
// What a view laid out at once when a compile that was over at once ended,
// as it always has: well under a second.
constexpr qsizetype kAtOnceCharacters = qsizetype{16} << 20;
constexpr qsizetype kAtOnceLines = qsizetype{256} << 10;

}  // namespace

void ArrivingOutput::Pending::add(QString text) {
  if (text.isEmpty()) return;
  const qsizetype textLines = text.count(QLatin1Char('\n'));
  size += text.size();
  lines += textLines;
  pieces.push_back({std::move(text), textLines});
}

QString ArrivingOutput::Pending::take(qsizetype mostCharacters, qsizetype mostLines) {
  QString taken;
  qsizetype takenLines = 0;
  while (!pieces.empty() && taken.size() < mostCharacters && takenLines < mostLines) {
    Piece& piece = pieces.front();
    if (takenLines + piece.lines <= mostLines) {
      taken += piece.text;
      takenLines += piece.lines;
      pieces.pop_front();
      continue;
    }
    // A piece of many short lines is cut after the line that fills the slice.
    qsizetype cut = 0;
    const qsizetype cutLines = mostLines - takenLines;
    for (qsizetype line = 0; line < cutLines; ++line) {
      cut = piece.text.indexOf(QLatin1Char('\n'), cut) + 1;
    }
    taken += QStringView(piece.text).first(cut);
    piece.text.remove(0, cut);
    piece.lines -= cutLines;
    takenLines = mostLines;
  }
  size -= taken.size();
  lines -= takenLines;
  return taken;
}

QString ArrivingOutput::Pending::takeAll() {
  QString taken;
  taken.reserve(size);
  for (const Piece& piece : pieces) taken += piece.text;
  *this = {};
  return taken;
}

ArrivingOutput::ArrivingOutput(platform::TextStorage view) : view_(view) {
  showSoon_.setSingleShot(true);
  QObject::connect(&showSoon_, &QTimer::timeout, &showSoon_, [this] { showSome(); });
}

void ArrivingOutput::outputArrived(QByteArrayView bytes) {
  platform::appendToStream(outputBytes_, bytes);
  pendingOutput_.add(outputText_.decoded(bytes));
  textArrived();
}

void ArrivingOutput::errorArrived(QByteArrayView bytes) {
  if (errorEnded_) return;
  if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
    bytes = bytes.first(zero);
    errorEnded_ = true;
  }
  platform::appendToStream(errorBytes_, bytes);
  pendingError_.add(errorText_.decoded(bytes));
  if (errorEnded_) pendingError_.add(errorText_.finished());
  textArrived();
}

bool ArrivingOutput::isMoreThanShownAtOnce() const {
  return pendingOutput_.size + pendingError_.size > kAtOnceCharacters ||
         pendingOutput_.lines + pendingError_.lines > kAtOnceLines;
}

void ArrivingOutput::showAsItArrives() {
  showing_ = true;
  view_.setString(QString());
  showSome();
}

void ArrivingOutput::textArrived() {
  if (!showing_) return;
  if (pendingOutput_.size + pendingError_.size >= kSliceCharacters ||
      pendingOutput_.lines + pendingError_.lines >= kSliceLines) {
    showSome();
  } else if (!showSoon_.isActive()) {
    showSoon_.start(kShowDelay);
  }
}

void ArrivingOutput::showSome() {
  showSoon_.stop();
  const qsizetype errorLines = pendingError_.lines;
  const QString error = pendingError_.take(kSliceCharacters, kSliceLines);
  if (!error.isEmpty()) {
    if (outputShown_) errorShownAfterOutput_ = true;
    view_.appendString(error);
  }
  const QString output = pendingOutput_.take(kSliceCharacters - error.size(),
                                             kSliceLines - (errorLines - pendingError_.lines));
  if (!output.isEmpty()) {
    outputShown_ = true;
    view_.appendString(output);
  }
  // The event loop paints what was shown before the rest comes.
  if (pendingOutput_.size + pendingError_.size > 0) showSoon_.start(0);
}

void ArrivingOutput::showFinalText() {
  showSoon_.stop();
  pendingOutput_.add(outputText_.finished());
  if (!errorEnded_) pendingError_.add(errorText_.finished());
  // What is shown stays when it begins the final text: both streams valid
  // UTF-8, and no error text shown, or still to show, after output text.
  const bool errorAfterOutput = errorShownAfterOutput_ || (outputShown_ && pendingError_.size > 0);
  if (outputText_.isValid() && errorText_.isValid() && !errorAfterOutput) {
    // Nothing shown yet: the text replaces the view's in one change.
    if (!showing_) {
      QString text = pendingError_.takeAll();
      QString output = pendingOutput_.takeAll();
      view_.setString(text.isEmpty() ? output : text + output);
      return;
    }
    view_.beginEditing();
    view_.appendString(pendingError_.takeAll());
    view_.appendString(pendingOutput_.takeAll());
    view_.endEditing();
    return;
  }

  // Otherwise the final text takes the place of what was shown, in one batch.
  view_.setString(QString());
  pendingError_ = {};
  pendingOutput_ = {};
  std::optional<QString> outputText = decodedOutputText(outputBytes_);
  if (!outputText) {
    view_.appendString(kInvalidOutputText);
    outputText = replacedOutputText(outputBytes_);
  }
  // The output's bytes go as soon as they are decoded: a large output is then
  // held as text and in the view, not a third time as bytes.
  outputBytes_ = QByteArray();
  view_.beginEditing();
  view_.appendString(decodedErrorText(errorBytes_));
  view_.appendString(*std::exchange(outputText, std::nullopt));
  view_.endEditing();
}

}  // namespace tambrel
