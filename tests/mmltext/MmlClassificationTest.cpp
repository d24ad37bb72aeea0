// How the editor reads MML: each row is a snippet and, character for
// character, the style it must show in; and every word in the compiler's
// tables of the dialect shows in the style its kind implies; and reading a
// line for its context alone ends as the full reading does on every song.
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <string>

#include "mmltext/MmlClassification.hpp"
#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/command_table.hpp"
#include "tambrel/mml/definition_table.hpp"
#include "tambrel/mml/directive_table.hpp"

using tambrel::mmltext::classifyMmlLine;
using tambrel::mmltext::LineContext;
using tambrel::mmltext::MmlStyle;
using tambrel::mmltext::nextMmlLineContext;
namespace mml = tambrel::mml;

namespace {

// One character a style: ' ' plain, '/' comment, '#' directive, 'T' text,
// 'D' definition, 'H' channel, 'N' note, 'R' rest, 'L' length, 'C' command,
// '9' number, '[' loop, '*' loop point.
char codeOf(MmlStyle style) {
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
  const QStringList lines = snippet.split(u'\n');
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const QString& line = lines[index];
    QString codes(line.size(), u' ');
    const auto classified = classifyMmlLine(line, context);
    for (const auto& span : classified.spans) {
      for (qsizetype at = span.start; at < span.start + span.length; ++at) {
        codes[at] = QLatin1Char(codeOf(span.style));
      }
    }
    context = classified.next;
    map += codes;
    if (index + 1 < lines.size()) map += u'\n';
  }
  return map;
}

QString codes(qsizetype length, MmlStyle style) {
  return QString(length, QLatin1Char(codeOf(style)));
}

// The spans of one line, each as its style codes, a space between two, so
// that a word read as two shows apart: "@v" is one span, not "@" and "v".
QString spanCodes(const QString& line) {
  QStringList spans;
  for (const auto& span : classifyMmlLine(line, {}).spans) spans << codes(span.length, span.style);
  return spans.join(u' ');
}

// How each kind of command shows: its word, and what it takes after it.
// Decided here rather than taken from the highlighter, and with no default,
// so that a kind new to the table does not build until its look is chosen.
struct Look {
  MmlStyle word;
  MmlStyle argument;
};

Look lookOf(mml::CommandKind kind) {
  using enum mml::CommandKind;
  switch (kind) {
    case Note:
    case Tie:
    case Slur:
      return {MmlStyle::Note, MmlStyle::Length};
    case Rest:
      return {MmlStyle::Rest, MmlStyle::Length};
    case DefaultLength:
    case Octave:
    case OctaveUp:
    case OctaveDown:
    case Tempo:
    case Volume:
    case Envelope:
    case Tone:
    case Gate:
    case Transpose:
    case PitchEnvelope:
    case Detune:
    case EarlyRelease:
    case DutyEnvelope:
    case Vibrato:
    case Arpeggio:
    case Glide:
    case Slide:
    case Sweep:
    case Level:
      return {MmlStyle::Command, MmlStyle::Number};
    case RepeatOpen:
    case RepeatBreak:
    case RepeatClose:
      return {MmlStyle::Loop, MmlStyle::Loop};
    case LoopPoint:
      return {MmlStyle::LoopPoint, MmlStyle::LoopPoint};
  }
  return {MmlStyle::Plain, MmlStyle::Plain};
}

// An argument as a song writes it; a number the lowest of its range, so that
// a signed one has its sign.
std::string argumentOf(const mml::CommandInfo& info) {
  switch (info.argument) {
    case mml::Argument::None:
      return "";
    case mml::Argument::Length:
    case mml::Argument::OptionalLength:
      return "8.";
    case mml::Argument::Number:
    case mml::Argument::SignedNumber:
    case mml::Argument::OptionalNumber:
      return std::to_string(info.range.min);
  }
  return "";
}

// A command with its argument on a channel line, and the spans it must show.
void addCommandRow(const std::string& name, const std::string& word, const mml::CommandInfo& info) {
  const std::string argument = argumentOf(info);
  const Look look = lookOf(info.kind);
  QString spans = QStringLiteral("H ") + codes(static_cast<qsizetype>(word.size()), look.word);
  if (!argument.empty()) {
    if (look.argument != look.word) spans += u' ';
    spans += codes(static_cast<qsizetype>(argument.size()), look.argument);
  }
  QTest::addRow("%s", name.c_str()) << QString::fromStdString("A " + word + argument) << spans;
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
    QTest::newRow("rests, frame lengths, ties and slurs")
        << "A r8 c%12^16&d"
        << "H RL NLLLNLLNN";
    QTest::newRow("a note's chord shows as its length")
        << "A c4:047 e:37/2"
        << "H NLLLLL NLLLLL";
    QTest::newRow("commands with their numbers")
        << "B t150 l8. o3 v12 q6 k-5 @2 @v1 > <"
        << "H C999 C99 C9 C99 C9 C99 C9 CC9 C C";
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
        << "#SPEED 120"
        << "          ";
    QTest::newRow("a directive word runs on only with a space")
        << "#TITLEX y"
        << "         ";
    QTest::newRow("an envelope's holds and ramps")
        << "@v1 = { 15:4 12~0:8 }"
        << "DDD D D 99D9 99D9D9 D";
    QTest::newRow("an envelope over two lines with its loop mark")
        << "@v0 = { 15 | 14\n 13 }\nA @v0 c"
        << "DDD D D 99 [ 99\n 99 D\nH CC9 N";
    QTest::newRow("a sample with its file name and rate")
        << "@DPCM 2 = { \"kick.dmc\", 15 } ; bd"
        << "DDDDDDD D D TTTTTTTTTTD 99 D ////";
    QTest::newRow("a phrase over two lines holds commands, and a channel line uses it")
        << "$riff = { c8 l4\n  $low > e } ; x\nA k2 $riff r"
        << "DDDDD D D NL C9\n  DDDD C N D ///\nH C9 DDDDD R";
    QTest::newRow("a '$' without a name stays plain")
        << "A $ c"
        << "H   N";
    QTest::newRow("a definition left open takes the next line")
        << "@v1 = {\nA c"
        << "DDD D D\n   ";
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
    QCOMPARE(styleMap(snippet), styles);
  }

  // Each command of the compiler's table with its argument, each note letter
  // (the table lists notes once) with every accidental, each directive,
  // definition head and channel letter.
  void everyWordOfTheDialectShowsInItsStyle_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("spans");
    for (const mml::CommandInfo& info : mml::commandTable()) {
      if (info.kind != mml::CommandKind::Note) {
        const std::string spelling(info.spelling);
        addCommandRow(std::string(info.name) + " " + spelling, spelling, info);
        continue;
      }
      for (const mml::NoteLetter& note : mml::noteLetters()) {
        std::string word(1, note.letter);
        for (const mml::Accidental& accidental : mml::accidentals()) word += accidental.mark;
        addCommandRow("note " + word, word, info);
      }
    }
    for (const mml::DirectiveInfo& info : mml::directiveTable()) {
      const std::string directive = std::string(1, '#').append(info.word);
      const qsizetype length = static_cast<qsizetype>(directive.size());
      QTest::addRow("%s", directive.c_str())
          << QString::fromStdString(directive + (info.takesText ? " Song" : ""))
          << codes(length, MmlStyle::Directive) +
                 (info.takesText ? QStringLiteral(" TTTT") : QString());
    }
    for (const mml::DefinitionInfo& info : mml::definitionTable()) {
      const std::string head = std::string(info.head) + "0";
      QTest::addRow("%s definition", std::string(info.name).c_str())
          << QString::fromStdString(head + " = { }")
          << codes(static_cast<qsizetype>(head.size()), MmlStyle::Definition) +
                 QStringLiteral(" D D D");
    }
    for (const mml::Channel channel : mml::kAllChannels) {
      const char letter = mml::channelLetter(channel);
      QTest::addRow("channel %c", letter)
          << QString(QLatin1Char(letter)) + QStringLiteral(" r") << QStringLiteral("H R");
    }
  }

  void everyWordOfTheDialectShowsInItsStyle() {
    QFETCH(QString, line);
    QFETCH(QString, spans);
    QCOMPARE(spanCodes(line), spans);
  }

  // The other way round: a character that starts no word of the dialect
  // shows as nothing on a channel line, so the highlighter knows no command
  // that the compiler does not.
  void charactersOutsideTheDialectStayPlain() {
    QString starts = QStringLiteral(";");
    for (const mml::NoteLetter& note : mml::noteLetters()) starts += QLatin1Char(note.letter);
    for (const mml::CommandInfo& info : mml::commandTable()) {
      starts += QLatin1Char(info.spelling.front());
    }
    for (char c = '!'; c <= '~'; ++c) {
      if (starts.contains(QLatin1Char(c))) continue;
      const QString line = QStringLiteral("A ") + QLatin1Char(c);
      QCOMPARE(spanCodes(line), QStringLiteral("H"));
    }
  }

  // Lines off screen are read for the next line's context alone; that
  // reading must leave every line after them as the full one does, from
  // whatever context a line starts in.
  void readingForTheContextAloneEndsAsTheFullReading() {
    for (const char* folder : {TAMBREL_EXAMPLES, TAMBREL_GOLDEN_SONGS, TAMBREL_FUZZ_SONGS}) {
      QDirIterator songs(QString::fromUtf8(folder), {QStringLiteral("*.mml")}, QDir::Files);
      QVERIFY2(songs.hasNext(), folder);
      while (songs.hasNext()) {
        const QString path = songs.next();
        QFile song(path);
        QVERIFY2(song.open(QIODevice::ReadOnly), qPrintable(path));
        const QStringList lines = QString::fromUtf8(song.readAll()).split(u'\n');
        for (qsizetype index = 0; index < lines.size(); ++index) {
          for (int state = 0; state < 8; ++state) {
            const LineContext context = LineContext::fromState(state);
            QVERIFY2(
                nextMmlLineContext(lines[index], context) ==
                    classifyMmlLine(lines[index], context).next,
                qPrintable(
                    QStringLiteral("%1:%2 from state %3").arg(path).arg(index + 1).arg(state)));
          }
        }
      }
    }
  }
};

QTEST_GUILESS_MAIN(MmlClassificationTest)
#include "MmlClassificationTest.moc"
