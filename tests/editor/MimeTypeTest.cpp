// The MIME package in a real shared-mime-info database, beside the system's
// own types, as a desktop reads it: MML scores are text/x-mml, MathML stays
// application/mathml+xml although both claim *.mml.
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The system's own definitions, copied into the test's database so that text/plain and the MathML
// type are there to compete with the MML package. Where this file is missing, the copy in
// initTestCase fails and no test runs.
const QString systemPackage = QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml");

}  // namespace

// initTestCase builds one database in the temporary folder, and each later test asks it through a
// fresh QMimeDatabase. The sample files are written to the same folder, beside the mime directory.
class MimeTypeTest : public QObject {
  Q_OBJECT

  QTemporaryDir data_;

 private slots:
  void initTestCase() {
    QVERIFY(data_.isValid());
    const QString packages = data_.filePath(QStringLiteral("mime/packages"));
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(QFile::copy(systemPackage, packages + QStringLiteral("/freedesktop.org.xml")));
    QVERIFY(QFile::copy(QStringLiteral(TAMBREL_MIME_PACKAGE),
                        packages + QStringLiteral("/tambrel.xml")));
    // Only this database: no user's, no system's, and none built into Qt.
    QVERIFY(QDir().mkpath(data_.filePath(QStringLiteral("home"))));
    // Set before the first QMimeDatabase lookup, since Qt finds its database through these
    // variables and may keep what it has loaded. The home folder stays empty, so nothing in it can
    // override the packages.
    qputenv("XDG_DATA_HOME", data_.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_DIRS", data_.path().toUtf8());
    QProcess update;
    // The tool takes the mime folder, not packages below it: it reads the packages and writes the
    // lookup files beside them.
    update.start(QStringLiteral("update-mime-database"), {data_.filePath(QStringLiteral("mime"))});
    QVERIFY(update.waitForFinished());
    QCOMPARE(update.exitCode(), 0);
    // Complaints about a package need not change the exit code, so any output here fails the test
    // too.
    QCOMPARE(update.readAllStandardError(), QByteArray());
  }

  void theTypeIsPlainText() {
    const QMimeType mml = QMimeDatabase().mimeTypeForName(QStringLiteral("text/x-mml"));
    QVERIFY(mml.isValid());
    QVERIFY(mml.inherits(QStringLiteral("text/plain")));
    QCOMPARE(mml.globPatterns(), QStringList{QStringLiteral("*.mml")});
  }

  void filesAreToldApart_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    // Both types claim song.mml by name, so the content has to settle the tie.
    QTest::newRow("a score that starts with its title")
        << "song.mml" << QByteArray("#TITLE Song\nA t150 c d e\n") << "text/x-mml";
    QTest::newRow("a score that starts with a comment")
        << "song.mml" << QByteArray("; by Ann\n#COMPOSER Ann\nA c\n") << "text/x-mml";
    QTest::newRow("a score that starts with an envelope")
        << "song.mml" << QByteArray("@v0 = { 15 14 13 }\nA @v0 c\n") << "text/x-mml";
    QTest::newRow("a score with a sample")
        << "drums.mml" << QByteArray("/* drums */\n@DPCM 0 = { \"kick.dmc\", 15 }\nE c\n")
        << "text/x-mml";
    QTest::newRow("MathML with an XML declaration")
        << "formula.mml"
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
               "<mi>x</mi></math>\n")
        << "application/mathml+xml";
    QTest::newRow("MathML without a declaration")
        << "formula.mml"
        << QByteArray("<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mn>2</mn></math>\n")
        << "application/mathml+xml";
    QTest::newRow("a score of channel lines alone")
        << "song.mml" << QByteArray("A t150 l8 c d e\nB o3 g4\n") << "text/x-mml";
    QTest::newRow("a score that starts with several channels")
        << "song.mml" << QByteArray("ACE\to4 c\n") << "text/x-mml";
    QTest::newRow("a score with no name to go by")
        << "song" << QByteArray("#TITLE Song\nA c\n") << "text/x-mml";
    // The second line begins with "A ", just as a channel line does, yet the letter must stay
    // plain text.
    QTest::newRow("a letter with no name to go by")
        << "letter" << QByteArray("Dear Ann,\nA tune for you.\n") << "text/plain";
    QTest::newRow("a text file's name wins over its content")
        << "notes.txt" << QByteArray("#TITLE of the chapter\n") << "text/plain";
  }

  void filesAreToldApart() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, type);
    // The lookup reads content as well as the name, so a real file is needed. Rows share names
    // such as song.mml: WriteOnly truncates what the last row left, and close() flushes the new
    // bytes before the lookup.
    QFile file(data_.filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(QMimeDatabase().mimeTypeForFile(file.fileName()).name(), type);
  }
};

QTEST_GUILESS_MAIN(MimeTypeTest)
#include "MimeTypeTest.moc"
