// The preferences panel, driven through its real buttons and selector.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ProgramInterface.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Nib.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;

namespace {

// One value for each of the panel's five controls. The defaulted comparison lets a test compare
// everything shown in one check, and the defaults make an empty brace list mean blank fields with
// both flags off.
struct Fields {
  QString name, script, pcm;
  int useSH = 0, absolute = 0;
  friend bool operator==(const Fields&, const Fields&) = default;
};

// Passes the values by position, so the order here must stay name, script, PCM directory, then the
// two flags.
ConfigDict recordOf(const Fields& f) {
  return ConfigDict(f.name, f.script, f.pcm, f.useSH, f.absolute);
}

}  // namespace

// One loaded interface serves every test, so what a test leaves in the fields is still there when
// the next begins. The tests reset the list through startWith, and type first wherever the earlier
// field contents would matter.
class PreferencesPanelTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;

  QWidget* panel() const { return ctrl_->prefpanel.widget(); }
  QComboBox* selector() const { return ctrl_->prefConfigPop.widget(); }

  // Finds the button by its object name. A missing button is recorded as a failure, but QVERIFY2
  // returns only from this helper, so the calling test runs on.
  void click(const char* button) {
    auto* widget = panel()->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(widget, button);
    QTest::mouseClick(widget, Qt::LeftButton);
  }

  void openPreferences() {
    auto* window = qobject_cast<QMainWindow*>(ctrl_->mainWin.widget());
    window->menuBar()->findChild<QAction*>(QStringLiteral("preferencesCommand"))->trigger();
  }

  // Fills the controls directly and leaves the list alone; a record changes only once Add or Edit
  // is clicked.
  void type(const Fields& f) {
    ctrl_->prefConfigName.setStringValue(f.name);
    ctrl_->prefFileName.setStringValue(f.script);
    ctrl_->prefPCMdir.setStringValue(f.pcm);
    ctrl_->prefUseSHFlag.setIntValue(f.useSH);
    ctrl_->prefAbsoluteFlag.setIntValue(f.absolute);
  }

  Fields shown() const {
    return {ctrl_->prefConfigName.stringValue(), ctrl_->prefFileName.stringValue(),
            ctrl_->prefPCMdir.stringValue(), ctrl_->prefUseSHFlag.intValue(),
            ctrl_->prefAbsoluteFlag.intValue()};
  }

  // QComboBox does not send activated when the index is set from code, so it is emitted by hand;
  // without it the panel would not learn of the choice.
  void pick(int index) {
    // As the user picks: the selector sends its action.
    selector()->setCurrentIndex(index);
    emit selector()->activated(index);
  }

  QStringList titles(QComboBox* box) const {
    QStringList all;
    for (int i = 0; i < box->count(); ++i) all << box->itemText(i);
    return all;
  }

  // Replaces the list behind the interface's back, so the main selector has to be rebuilt before
  // the panel opens. The main selector starts with two built-in configurations, so record i is its
  // item i + 2.
  void startWith(const std::vector<Fields>& records) {
    ctrl_->configs->clear();
    for (const Fields& f : records) ctrl_->configs->push_back(recordOf(f));
    ctrl_->createMainPop();
    openPreferences();
  }

  // The names, scripts and PCM directories all differ, so a mixed-up record shows. The last one
  // has a relative script, no directory and the absolute flag off.
  const Fields a{"A", "/s/a.sh", "/pcm/a", 1, 1};
  const Fields b{"B", "/s/b.sh", "/pcm/b", 0, 1};
  const Fields c{"C", "c.sh", "", 1, 0};

 private slots:
  void initTestCase() {
    ModalSeam::scriptAnswers();
    interface_ = testing::startProgramInterface();
    ctrl_ = testing::controllerOf(interface_);
    QVERIFY(ctrl_);
  }

  // A scripted answer that no dialog took up fails the test that announced it. The panel is then
  // hidden so that the next test opens it afresh.
  void cleanup() {
    QVERIFY(ModalSeam::allAnswered());
    ctrl_->prefpanel.orderOut();
  }

  void openingWithAnEmptyListShowsADisabledBlankItem() {
    type(a);
    startWith({});
    QVERIFY(panel()->isVisible());
    QCOMPARE(titles(selector()), QStringList{QString()});
    QVERIFY(!selector()->isEnabled());
    QCOMPARE(shown().name, a.name);  // the controls keep what they held
  }

  void thePanelIsAnOrdinaryWindowThatClosingHides() {
    startWith({});
    QCOMPARE(panel()->windowModality(), Qt::NonModal);
    panel()->close();
    QVERIFY(!panel()->isVisible());
    QVERIFY(ctrl_->mainWin.isVisible());
  }

  void addingToAnEmptyListListsExactlyTheNewRecord() {
    startWith({});
    type(a);
    click("addButton");
    QCOMPARE(*ctrl_->configs, ConfigList{recordOf(a)});
    QVERIFY(selector()->isEnabled());
    QCOMPARE(titles(selector()), QStringList{"A"});
    QCOMPARE(selector()->currentIndex(), 0);
  }

  // Both records are equal, so only their position can tell which one Edit means. The second Add
  // leaves item 1 selected, Edit turns that one into B, and deleting item 0 then leaves B alone.
  void addingTwiceGivesTwoRecordsToldApartByPosition() {
    startWith({});
    type(a);
    click("addButton");
    click("addButton");
    QCOMPARE(titles(selector()), (QStringList{"A", "A"}));
    QCOMPARE(selector()->currentIndex(), 1);
    type(b);
    click("editButton");
    QCOMPARE(*ctrl_->configs, (ConfigList{recordOf(a), recordOf(b)}));
    pick(0);
    click("deleteButton");
    QCOMPARE(*ctrl_->configs, ConfigList{recordOf(b)});
  }

  void addingWithEveryFieldEmpty() {
    startWith({});
    type({});
    click("addButton");
    QCOMPARE(*ctrl_->configs, ConfigList{ConfigDict(QString(), QString(), QString(), 0, 0)});
    QCOMPARE(titles(selector()), QStringList{QString()});
    // A nameless record has the same title as the blank item of an empty list; the enabled
    // selector is what tells them apart.
    QVERIFY(selector()->isEnabled());
  }

  void pickingARecordShowsIt() {
    startWith({a, b, c});
    // Values that belong to no record, so the fields can match B only if the pick loaded them.
    type({"typed", "x", "y", 0, 0});
    pick(1);
    QCOMPARE(recordOf(shown()), recordOf(b));
  }

  void replacingTheSecondOfThree() {
    startWith({a, b, c});
    pick(1);
    const Fields replaced{"B2", "/s/b2.sh", "/pcm/b2", 1, 0};
    type(replaced);
    click("editButton");
    QCOMPARE(*ctrl_->configs, (ConfigList{recordOf(a), recordOf(replaced), recordOf(c)}));
    QCOMPARE(selector()->currentIndex(), 1);
    QCOMPARE(titles(selector()), (QStringList{"A", "B2", "C"}));
    QCOMPARE(recordOf(shown()), recordOf(replaced));
  }

  // After a delete the last remaining record is selected and shown: removing A from A, B, C shows
  // C. When none remains the fields keep the deleted record's values, hence "A" in the last row.
  void removing_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("titlesAfter");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("first of three") << 3 << 0 << QStringList{"B", "C"} << "C";
    QTest::newRow("last of three") << 3 << 2 << QStringList{"A", "B"} << "B";
    QTest::newRow("the only one") << 1 << 0 << QStringList{QString()} << "A";
  }

  void removing() {
    QFETCH(int, records);
    QFETCH(int, removed);
    QFETCH(QStringList, titlesAfter);
    QFETCH(QString, shownAfter);
    const std::vector<Fields> all{a, b, c};
    startWith(std::vector<Fields>(all.begin(), all.begin() + records));
    pick(removed);
    click("deleteButton");
    QCOMPARE(titles(selector()), titlesAfter);
    // With the list emptied the blank item is the only one, so this expects index 0 there too.
    QCOMPARE(selector()->currentIndex(), selector()->count() - 1);
    QCOMPARE(shown().name, shownAfter);
    QCOMPARE(selector()->isEnabled(), records > 1);
  }

  void editAndDeleteDoNothingOnTheBlankItem_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("edit") << "editButton";
    QTest::newRow("delete") << "deleteButton";
  }

  void editAndDeleteDoNothingOnTheBlankItem() {
    QFETCH(QString, button);
    startWith({});
    type(a);
    click(button.toLatin1().constData());
    QVERIFY(ctrl_->configs->empty());
    QCOMPARE(titles(selector()), QStringList{QString()});
    QCOMPARE(shown().name, a.name);
  }

  // Opened after a start, the panel showed the first configuration with
  // blank fields, and Edit then replaced it with blanks.
  void openingShowsTheSelectedConfigurationSoEditKeepsIt() {
    // Leaves fields that match neither record, so finding A in them proves that opening loaded it.
    type(c);
    startWith({a, b});
    QCOMPARE(selector()->currentIndex(), 0);
    QCOMPARE(shown(), a);
    click("editButton");
    QCOMPARE(*ctrl_->configs, (ConfigList{recordOf(a), recordOf(b)}));
  }

  // The main selector follows every change of the list at once, still
  // showing what it showed: once it showed one configuration while another
  // ran. OK then rebuilds it from its first item.
  void theMainSelectorFollowsEveryChange_data() {
    // Item 2 is A, the first record after the two built-in ones, and item 0 is the first built-in
    // one.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("shownAfter");
    QTest::newRow("cancel") << "cancelButton" << 2;
    QTest::newRow("ok") << "okButton" << 0;
  }

  void theMainSelectorFollowsEveryChange() {
    QFETCH(QString, button);
    QFETCH(int, shownAfter);
    startWith({a});
    ctrl_->mainPopup.selectItemAtIndex(2);
    type(b);
    click("addButton");
    click(button.toLatin1().constData());
    QVERIFY(!panel()->isVisible());
    // Cancel closes the panel but does not take back the Add, so both rows expect the same list.
    QCOMPARE(*ctrl_->configs, (ConfigList{recordOf(a), recordOf(b)}));
    QCOMPARE(titles(ctrl_->mainPopup.widget()),
             (QStringList{kPpmckcConfigName, kDmcconvConfigName, "A", "B"}));
    QCOMPARE(ctrl_->mainPopup.indexOfSelectedItem(), shownAfter);
  }

  // What the main selector shows is what a compile runs, whichever record is
  // deleted, with the panel closed by Cancel.
  void theMainSelectorShowsWhatRunsAfterADelete_data() {
    // The two columns count differently: main selector item 3 is the panel's item 1. With B shown
    // at 3, deleting the panel's item 0 moves B to 2, and the selection has to move with it.
    // Deleting the shown record itself falls back to the first built-in configuration.
    QTest::addColumn<int>("shown");    // the main selector's item before
    QTest::addColumn<int>("deleted");  // the panel's item deleted
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("the shown one deleted") << 2 << 0 << kPpmckcConfigName;
    QTest::newRow("one before the shown one deleted") << 3 << 0 << "B";
    QTest::newRow("one after the shown one deleted") << 2 << 1 << "A";
  }

  void theMainSelectorShowsWhatRunsAfterADelete() {
    QFETCH(int, shown);
    QFETCH(int, deleted);
    QFETCH(QString, shownAfter);
    startWith({a, b});
    ctrl_->mainPopup.selectItemAtIndex(shown);
    // startWith has already opened the panel, but with the main selector as just rebuilt; this
    // opens it again with the item under test selected.
    openPreferences();
    pick(deleted);
    click("deleteButton");
    click("cancelButton");
    QCOMPARE(ctrl_->mainPopup.selectedItem()->title, shownAfter);
    // The title alone could be right while another configuration ran, so the one a compile would
    // look up is checked as well.
    QCOMPARE(ctrl_->getDictByPopup()->configName(), shownAfter);
  }

  // Browsing for a script gives a full path, which ran only once the user
  // also ticked the absolute-path box; the PCM browse asks for a folder.
  void browsing_data() {
    // An answer of 1 accepts the dialog and 0 cancels it. Only a chosen script turns the absolute
    // flag on; a chosen sample folder leaves it at 0.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("pcm");
    QTest::addColumn<int>("absolute");
    QTest::newRow("script chosen") << "scriptBrowseButton" << 1 << "/home/me/make it.sh"
                                   << "/before/pcm" << 1;
    QTest::newRow("script cancelled") << "scriptBrowseButton" << 0 << "before.sh"
                                      << "/before/pcm" << 0;
    QTest::newRow("sample folder chosen") << "pcmBrowseButton" << 1 << "before.sh"
                                          << "/home/me/samples" << 0;
    QTest::newRow("sample folder cancelled") << "pcmBrowseButton" << 0 << "before.sh"
                                             << "/before/pcm" << 0;
  }

  void browsing() {
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(QString, script);
    QFETCH(QString, pcm);
    QFETCH(int, absolute);
    startWith({});
    type({"n", "before.sh", "/before/pcm", 0, 0});
    const bool forScript = button == QLatin1String("scriptBrowseButton");
    const QString chosen =
        forScript ? QStringLiteral("/home/me/make it.sh") : QStringLiteral("/home/me/samples");
    ModalSeam::clearHistory();
    // The answer must be waiting before the click, since the dialog opens during it.
    ModalSeam::announce(ModalKind::OpenPanel, answer, answer == 1 ? chosen : QString());
    click(button.toLatin1().constData());
    QCOMPARE(ModalSeam::history().back().choosesFolders, !forScript);
    QCOMPARE(shown().script, script);
    QCOMPARE(shown().pcm, pcm);
    QCOMPARE(shown().absolute, absolute);
  }

  void theFieldIsTheNextCompilesPcmInclude_data() {
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("picked record, panel shown") << true << false << "/pcm/b";
    QTest::newRow("picked record, panel hidden") << false << false << "/pcm/b";
    QTest::newRow("typed after the pick, panel hidden") << false << true << "/typed/dir";
  }

  // The script prints the PCM_INCLUDE it was given, so the result text shows which directory the
  // compile used. The record that runs has /pcm/runner, yet the expected value is the panel's
  // field: /pcm/b from the picked record, or what was typed over it.
  void theFieldIsTheNextCompilesPcmInclude() {
    QFETCH(bool, panelShown);
    QFETCH(bool, typed);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("pcm.sh"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // No newline is printed, so the output can be compared exactly with the directory.
    file.write("printf '%s' \"$PCM_INCLUDE\"\n");
    file.close();
    ctrl_->name_file = dir.filePath(QStringLiteral("song.mml"));

    // A record with a directory of its own is chosen in the main selector;
    // the panel shows another one.
    startWith({{"runner", script, "/pcm/runner", 1, 1}, b});
    pick(1);
    if (typed) ctrl_->prefPCMdir.setStringValue(QStringLiteral("/typed/dir"));
    if (!panelShown) click("cancelButton");
    // Item 2 is the runner record, while the panel's field still belongs to the record picked
    // there.
    ctrl_->mainPopup.selectItemAtIndex(2);

    ctrl_->compileBtn(nullptr);
    // Compared without waiting, so the script's output must be in the text by the time compileBtn
    // returns.
    QCOMPARE(ctrl_->text.textStorage().string(), expected);
  }
};

QTEST_MAIN(PreferencesPanelTest)
#include "PreferencesPanelTest.moc"
