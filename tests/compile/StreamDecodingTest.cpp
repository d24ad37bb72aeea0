// How the job's two streams become text: the output strictly as UTF-8, then
// as Shift JIS, else with U+FFFD after the failure text; the error bytes up
// to a zero byte, leniently; and either stream as it arrives in pieces.
#include <QTest>

#include "compile/StreamDecoding.hpp"

using namespace tambrel;

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row
// added there. QFETCH finds a column by its name and type, so a column and the variable fetched
// from it must change together.
class StreamDecodingTest : public QObject {
  Q_OBJECT

 private slots:
  void outputDecodesAsUtf8ThenShiftJis_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QByteArray() << true << QString();
    QTest::newRow("ascii") << QByteArray("ok\n") << true << QStringLiteral("ok\n");
    QTest::newRow("utf-8 letters")
        << QByteArray("\xc3\xa9\xe3\x81\x82") << true << QStringLiteral("\u00e9\u3042");
    QTest::newRow("utf-8 byte-order mark kept")
        << QByteArray("\xef\xbb\xbfok") << true << QStringLiteral("\ufeffok");
    // The length is given because QByteArray built from a plain C string would end at the zero
    // byte.
    QTest::newRow("zero bytes kept")
        << QByteArray("a\0b", 3) << true << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("shift jis hiragana")
        << QByteArray("\x82\xa0\x82\xa2") << true << QStringLiteral("\u3042\u3044");
    // In UTF-8 the byte b1 can only continue a character, so the first attempt fails; in Shift JIS
    // it is a whole character by itself.
    QTest::newRow("shift jis half-width katakana")
        << QByteArray("\xb1") << true << QStringLiteral("\uff71");
    QTest::newRow("windows extension: circled one")
        << QByteArray("\x87\x40") << true << QStringLiteral("\u2460");
    // The byte e3 announces three bytes in UTF-8 but only two are there. Strict decoding fails,
    // and the same two bytes form one Shift JIS character. The order of the attempts therefore
    // shows in the result.
    QTest::newRow("utf-8 cut short yet valid shift jis")
        << QByteArray("\xe3\x81") << true << QStringLiteral("\u7e3a");
    // The first two bytes are a whole character, yet the lone lead byte after them makes the
    // entire output undecodable; no partial text is returned.
    QTest::newRow("shift jis lead byte last") << QByteArray("\x82\xa0\x82") << false << QString();
    // Trail bytes run from 40 to 7e and from 80 to fc, so 7f falls in the gap between them.
    QTest::newRow("shift jis bad trail byte") << QByteArray("\x81\x7f") << false << QString();
    QTest::newRow("byte valid in neither") << QByteArray("ok\xff") << false << QString();
    QTest::newRow("undefined single byte") << QByteArray("\xa0") << false << QString();
    // These bytes would encode the surrogate U+D800, which strict UTF-8 forbids even though their
    // bit pattern is well formed.
    QTest::newRow("utf-8 surrogate, not shift jis")
        << QByteArray("\xed\xa0\x80") << false << QString();
  }

  void outputDecodesAsUtf8ThenShiftJis() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);
    QFETCH(QString, text);
    const std::optional<QString> decoded = decodedOutputText(bytes);
    QCOMPARE(decoded.has_value(), decodes);
    // The text is compared only for rows that decode, as an empty optional must not be
    // dereferenced.
    if (decodes) QCOMPARE(*decoded, text);
  }

  void outputValidInNeitherShowsWithReplacements_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Each invalid byte gets a replacement character of its own, so two bytes give two.
    QTest::newRow("bytes valid in neither")
        << QByteArray("\xff\xfe") << QStringLiteral("\ufffd\ufffd");
    QTest::newRow("one stray byte among text")
        << QByteArray("ok\n\xa0 more\n") << QStringLiteral("ok\n\ufffd more\n");
    QTest::newRow("zero bytes kept")
        << QByteArray("a\0\xff", 3) << QString::fromUtf16(u"a\u0000\ufffd", 3);
  }

  void outputValidInNeitherShowsWithReplacements() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Confirms that the row really fails both strict decodings, the case in which the replacing
    // decoder is wanted.
    QVERIFY(!decodedOutputText(bytes));
    QCOMPARE(replacedOutputText(bytes), text);
  }

  // However a stream is cut into pieces, a character cut between two is held
  // back until its rest comes: valid UTF-8 comes out as decoding it whole
  // does, and anything else is found invalid.
  void arrivingTextDecodesPiecesAsTheWholeWould_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("nothing") << QByteArray() << true;
    QTest::newRow("ascii lines") << QByteArray("song.mml:1:1: error: x\nok\n") << true;
    QTest::newRow("two, three and four byte characters")
        << QByteArray("\xc3\xa9 \xe3\x81\x82 \xf0\x9f\x8e\xb5!") << true;
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbfok") << true;
    QTest::newRow("cut short at the end") << QByteArray("ok\xe3\x81") << false;
    QTest::newRow("a byte valid in neither") << QByteArray("ok\xff!") << false;
    // Unlike decodedOutputText, which accepts these same bytes, the piecewise decoder counts only
    // UTF-8 as valid.
    QTest::newRow("shift jis") << QByteArray("\x82\xa0\x82\xa2") << false;
    // The literal is split because a hex escape takes in every hex digit after it, and a, b and c
    // are all hex digits.
    QTest::newRow("a lead byte before ascii") << QByteArray(
                                                     "\xe3"
                                                     "abc")
                                              << false;
  }

  void arrivingTextDecodesPiecesAsTheWholeWould() {
    QFETCH(QByteArray, bytes);
    // The cuts include 0 and the full size, so an empty first or last piece is covered too. For c3
    // a9, cut 1 separates the two bytes of one character.
    QFETCH(bool, valid);
    // Cut at every place, and into single bytes.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
      // The decoder carries state from piece to piece, so each cut needs a fresh one.
      ArrivingText arriving;
      QString text = arriving.decoded(bytes.first(cut));
      text += arriving.decoded(bytes.sliced(cut));
      // A character missing its last bytes, as in "ok" followed by e3 81, can be judged only when
      // the stream ends, so finished() comes before isValid().
      text += arriving.finished();
      QCOMPARE(arriving.isValid(), valid);
      if (valid) QCOMPARE(text, *decodedOutputText(bytes));
    }
    ArrivingText arriving;
    QString text;
    // Fed byte by byte, the four-byte character f0 9f 8e b5 has to be held over three calls before
    // it can come out, which no single cut demands.
    for (const char byte : bytes) text += arriving.decoded(QByteArrayView(&byte, 1));
    text += arriving.finished();
    QCOMPARE(arriving.isValid(), valid);
    if (valid) QCOMPARE(text, *decodedOutputText(bytes));
  }

  void errorTextEndsAtTheFirstZeroByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("oops\n") << QStringLiteral("oops\n");
    QTest::newRow("utf-8") << QByteArray("\xe3\x81\x82") << QStringLiteral("\u3042");
    // The 12 bytes are the 6 of "before", the zero and the 5 of "after"; only the first 6 may
    // show.
    QTest::newRow("zero byte ends it")
        << QByteArray("before\0after", 12) << QStringLiteral("before");
    QTest::newRow("zero byte first") << QByteArray("\0after", 6) << QString();
    QTest::newRow("invalid bytes show as replacement") << QByteArray(
                                                              "a\xff"
                                                              "b")
                                                       << QStringLiteral(
                                                              "a\ufffd"
                                                              "b");
    // As output, these two bytes would become one hiragana letter; as error text, each is an
    // invalid UTF-8 byte and is replaced separately.
    QTest::newRow("shift jis is not tried")
        << QByteArray("\x82\xa0") << QStringLiteral("\ufffd\ufffd");
  }

  void errorTextEndsAtTheFirstZeroByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodedErrorText(bytes), text);
  }
};

QTEST_MAIN(StreamDecodingTest)
#include "StreamDecodingTest.moc"
