#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTimer>
#include <deque>

#include "compile/StreamDecoding.hpp"
#include "platform/TextView.hpp"

namespace tambrel {

// What a compile job writes, in the result view in place of what it held:
// once asked, as it arrives while the job runs; then, once the job is done,
// as the final text. While the job runs both streams show in the order they
// arrive, as UTF-8 with U+FFFD for what is not. The final text is the failure text "error :
// invalid string" when the output is neither UTF-8 nor Shift JIS, then the
// error text up to its first zero byte, then the output text (UTF-8 with
// U+FFFD after the failure text). When what shows already begins the final
// text, as it does for any script that writes UTF-8 and its errors first,
// it stays and the rest follows; otherwise the final text replaces it.
class ArrivingOutput {
 public:
  explicit ArrivingOutput(platform::TextStorage view);
  ArrivingOutput(const ArrivingOutput&) = delete;
  ArrivingOutput& operator=(const ArrivingOutput&) = delete;

  void outputArrived(QByteArrayView bytes);
  void errorArrived(QByteArrayView bytes);
  // Whether more has arrived than a view lays out at once, as it would at
  // the end of a compile that was over at once.
  bool isMoreThanShownAtOnce() const;
  // From now on what has arrived shows in the view, and what arrives soon
  // after it arrives.
  void showAsItArrives();
  // Makes the view hold the final text of everything that arrived.
  void showFinalText();

 private:
  // Decoded text not shown yet, in the pieces it arrived in. A view lays out
  // text at a cost per character and per line.
  struct Pending {
    struct Piece {
      QString text;
      qsizetype lines;
    };
    std::deque<Piece> pieces;
    qsizetype size = 0;
    qsizetype lines = 0;
    void add(QString text);
    // The text from the start, up to about mostCharacters and mostLines.
    QString take(qsizetype mostCharacters, qsizetype mostLines);
    QString takeAll();
  };

  void textArrived();
  void showSome();

  platform::TextStorage view_;
  // Kept whole for a final text that differs from what was shown.
  QByteArray outputBytes_;
  QByteArray errorBytes_;  // up to the error stream's first zero byte
  bool errorEnded_ = false;
  ArrivingText outputText_;
  ArrivingText errorText_;
  Pending pendingOutput_;
  Pending pendingError_;
  bool showing_ = false;
  bool outputShown_ = false;
  bool errorShownAfterOutput_ = false;
  QTimer showSoon_;
};

}  // namespace tambrel
