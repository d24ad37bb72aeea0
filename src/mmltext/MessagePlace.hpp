#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace tambrel::mmltext {

// A place in the source text that a compiler message names, counted from 1.
struct MessagePlace {
  int line = 1;
  int column = 1;  // in characters; 1 when the message names no column
  friend bool operator==(const MessagePlace&, const MessagePlace&) = default;
};

// The place that a message line of the form FILE:LINE:COLUMN: ... or
// FILE:LINE: ... names, when FILE is the source file at sourcePath, by its
// name or by its full path; none for any other line.
std::optional<MessagePlace> messagePlace(QStringView message, const QString& sourcePath);

// The position of place in text, or none when the text has no such line or
// the line no such column. Lines end at LF, CR LF, CR or the paragraph
// separator that a text document uses between its blocks; the column may
// stand just past the line's last character.
std::optional<qsizetype> positionOfPlace(const MessagePlace& place, QStringView text);

}  // namespace tambrel::mmltext
