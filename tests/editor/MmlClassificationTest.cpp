// How the editor reads MML: each row is a snippet and, character for
// character, the style it must show in.
#include <QTest>

#include "mmltext/MmlClassification.hpp"

using tambrel::mmltext::classifyMmlLine;
using tambrel::mmltext::LineContext;
using tambrel::mmltext::MmlStyle;

namespace {

// One character a style: ' ' plain, '/' comment, '#' directive, 'T' text,
// 'D' definition, 'H' channel, 'N' note, 'R' rest, 'L' length, 'C' command,
// '9' number, '[' loop, '*' loop point.
char codeOf(MmlStyle style) {
  // Without a default case, a compiler that checks enum switches can point out a style that has no
  // code here. A value outside the enum ends at '?', which no expected map contains.
  switch (style) {
    case MmlStyle::Plain:
      return ' ';
    case MmlStyle::Comment:
      return '/';
    case MmlStyle::Directive:
      return '#';
    case MmlStyle::Text:
      return 'T';
    case MmlStyle::Definition:
      return 'D';
    case MmlStyle::Channel:
      return 'H';
    case MmlStyle::Note:
      return 'N';
    case MmlStyle::Rest:
      return 'R';
    case MmlStyle::Length:
      return 'L';
    case MmlStyle::Command:
      return 'C';
    case MmlStyle::Number:
      return '9';
    case MmlStyle::Loop:
      return '[';
    case MmlStyle::LoopPoint:
      return '*';
  }
  return '?';
}

// Classifies the snippet line by line, each line taking the context that the
// one before it left, and answers the style codes with the line breaks kept.
QString styleMap(const QString& snippet) {
  QString map;
  LineContext context;
  // Empty parts are kept, so a snippet ending in a line break still has its last, empty line
  // classified.
  const QStringList lines = snippet.split(u'\n');
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const QString& line = lines[index];
    // Characters that no span covers stay blank, which is also the code for Plain: a map can't
    // tell the two apart.
    QString codes(line.size(), u' ');
    const auto classified = classifyMmlLine(line, context);
    for (const auto& span : classified.spans) {
      // Spans count UTF-16 units from the start of their line; where two overlap, the later one
      // shows.
      for (qsizetype at = span.start; at < span.start + span.length; ++at) {
        codes[at] = QLatin1Char(codeOf(span.style));
      }
    }
    context = classified.next;
    map += codes;
    // The break goes between lines only, so the map is as long as the snippet and can be compared
    // position by position.
    if (index + 1 < lines.size()) map += u'\n';
  }
  return map;
}

}  // namespace

class MmlClassificationTest : public QObject {
  Q_OBJECT

 private slots:
  void eachPartShowsInItsStyle_data() {
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("styles");
    // clang-format off
    QTest::newRow("notes keep their accidentals and dotted lengths")
        << "A c+8. d-#4 e"
        << "H NNLL NNNL N";
    // The tie and the slur take the note style, while '%' belongs to the length: c%12^16&d gives N
    // LLL N LL N N.
    QTest::newRow("rests, frame lengths, ties and slurs")
        << "A r8 c%12^16&d"
        << "H RL NLLLNLLNN";
    // The dot of l8. and the minus of k-5 count as part of the number, and @v is a command of two
    // characters, so @v1 gives CC9.
    QTest::newRow("commands with their numbers")
        << "B t150 l8. o3 v12 q6 k-5 @2 @v1 > <"
        << "H C999 C99 C9 C99 C9 C99 C9 CC9 C C";
    // The count after the closing bracket is styled with the loop, not as a number: r]3 gives R[[.
    QTest::newRow("loops with their counts, the break and the loop point")
        << "AB L [c r]3 [d|e]"
        << "HH * [N R[[ [N[N[";
    QTest::newRow("several channels and a tab")
        << "ACE\tc"
        << "HHH N";
    QTest::newRow("a semicolon comments out the rest of the line")
        << "A c ; d e"
        << "H N /////";
    QTest::newRow("a block comment inside a channel line")
        << "A c /* d */ e"
        << "H N /////// N";
    // The context carries two things over the break, the open comment and the channel line around
    // it, so f is still a note. The break after f ends the channel line, and g is plain.
    QTest::newRow("a block comment across lines carries its channel line on")
        << "A c /* d\ne */ f\ng"
        << "H N ////\n//// N\n ";
    QTest::newRow("a directive and its text up to a comment")
        << "#TITLE My Song ; x"
        << "###### TTTTTTT ///";
    QTest::newRow("a block comment ends a directive's text")
        << "#COMPOSER Ann /* x */"
        << "######### TTT ///////";
    QTest::newRow("the octave reversal stands alone")
        << "#OCTAVE-REV"
        << "###########";
    QTest::newRow("an unknown directive stays plain")
        << "#TEMPO 120"
        << "          ";
    QTest::newRow("a directive word runs on only with a space")
        << "#TITLEX y"
        << "         ";
    // The same @v0 is a definition (DDD) at the start of a line and a command with its number
    // (CC9) on a channel line. The closing brace must end the definition, or the A below would not
    // be a channel.
    QTest::newRow("an envelope over two lines with its loop mark")
        << "@v0 = { 15 | 14\n 13 }\nA @v0 c"
        << "DDD D D 99 [ 99\n 99 D\nH CC9 N";
    // The space inside "@DPCM 2" is part of the name, and the quotes belong to the text: ten T for
    // "kick.dmc", then D for the comma.
    QTest::newRow("a sample with its file name and rate")
        << "@DPCM 2 = { \"kick.dmc\", 15 } ; bd"
        << "DDDDDDD D D TTTTTTTTTTD 99 D ////";
    QTest::newRow("a definition left open takes the next line")
        << "@v1 = {\nA c"
        << "DDD D D\n   ";
    // X breaks the run of letters before any space, and the lone A has nothing after it, so
    // neither line is a channel line.
    QTest::newRow("channel letters need a space or tab after them")
        << "ABX c\nA"
        << "     \n ";
    QTest::newRow("a repeated channel letter makes no channel line")
        << "AA c"
        << "    ";
    QTest::newRow("notes outside a channel line stay plain")
        << "c d e ; x"
        << "      ///";
    QTest::newRow("a comment before a channel line's letters")
        << "/* intro */ A c"
        << "/////////// H N";
    // clang-format on
  }

  void eachPartShowsInItsStyle() {
    QFETCH(QString, snippet);
    QFETCH(QString, styles);
    // Blanks count in the comparison, so a style that appears where the row expects plain text
    // fails as surely as a missing one.
    QCOMPARE(styleMap(snippet), styles);
  }
};

QTEST_GUILESS_MAIN(MmlClassificationTest)
#include "MmlClassificationTest.moc"
