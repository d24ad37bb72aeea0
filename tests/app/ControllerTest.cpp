// The controller's state after init, and the main selector built from the two
// configuration lists and read back.
#include <QComboBox>
#include <QTest>

#include "BundlePaths.hpp"
#include "app/TambrelCtrl.hpp"

using namespace tambrel;

namespace {

// The path is derived from the name, so "A" gives "/scripts/A.sh" and an empty name gives
// "/scripts/.sh".
ConfigDict userRecord(const QString& name) {
  return ConfigDict(name, QStringLiteral("/scripts/") + name + QStringLiteral(".sh"), QString(), 0,
                    1);
}

}  // namespace

class ControllerTest : public QObject {
  Q_OBJECT

  QComboBox mainSelector_;
  // One controller serves all the slots, which Qt Test runs in declaration order. The selector
  // tests dereference the lists that init() creates in the second slot, so that slot has to stay
  // ahead of them.
  TambrelCtrl ctrl_;

 private slots:
  void initTestCase() {
    // Before any operation runs, the count is -1 and nothing else exists.
    QCOMPARE(ctrl_.save_cnt, -1);
    QVERIFY(!ctrl_.name_file);
    QVERIFY(!ctrl_.base_configs);
    QVERIFY(!ctrl_.configs);
  }

  void initCreatesTheTwoListsAndLeavesTheCountAlone() {
    QCOMPARE(ctrl_.init(), &ctrl_);
    QVERIFY(!ctrl_.name_file);
    QCOMPARE(ctrl_.save_cnt, -1);
    QVERIFY(ctrl_.configs && ctrl_.configs->empty());
    // QCOMPARE needs both sides to have the same type, hence the std::size_t literal.
    QCOMPARE(ctrl_.base_configs->size(), std::size_t{2});
    const ConfigDict& ppmck = (*ctrl_.base_configs)[0];
    QCOMPARE(ppmck.configName(), QStringLiteral("ppmckc (Internal)"));
    QCOMPARE(ppmck.fileName(), testing::kMakensfInBundle);
    QCOMPARE(ppmck.pcmDir(), QString());
    QCOMPARE(ppmck.useSHFlag(), 1);
    QCOMPARE(ppmck.absFlag(), 0);
    const ConfigDict& dmc = (*ctrl_.base_configs)[1];
    QCOMPARE(dmc.configName(), QStringLiteral("DMCconv (Internal)"));
    QCOMPARE(dmc.fileName(), testing::kDmcconvScriptInBundle);
    QCOMPARE(dmc.useSHFlag(), 1);
    QCOMPARE(dmc.absFlag(), 0);
  }

  void theMainSelectorListsBuiltInsThenUserRecords_data() {
    QTest::addColumn<QStringList>("userNames");
    QTest::newRow("no user records") << QStringList{};
    QTest::newRow("three user records") << QStringList{"A", "B", "C"};
    QTest::newRow("equal and empty names") << QStringList{"same", "same", ""};
  }

  void theMainSelectorListsBuiltInsThenUserRecords() {
    QFETCH(QStringList, userNames);
    // The controller gets a wrapper around the test's own combo box, so what it fills in can be
    // read straight from the widget.
    ctrl_.mainPopup = platform::PopUpButton(&mainSelector_);
    // Clears the records left by the previous data row. The two built-ins live in base_configs and
    // stay.
    ctrl_.configs->clear();
    for (const QString& name : userNames) ctrl_.configs->push_back(userRecord(name));

    ctrl_.createMainPop();

    const QStringList expected = QStringList{"ppmckc (Internal)", "DMCconv (Internal)"} + userNames;
    QCOMPARE(mainSelector_.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
      QCOMPARE(mainSelector_.itemText(i), expected[i]);
      // The item data is the tag, numbered across both lists: with A, B and C the built-ins have 0
      // and 1 and the user records 2 to 4.
      QCOMPARE(mainSelector_.itemData(i).toInt(), i);
    }
    QCOMPARE(mainSelector_.currentIndex(), 0);
    // Each item yields its own record, equal names or not.
    for (int i = 0; i < userNames.size(); ++i) {
      // The 2 skips the built-ins, so i = 1 selects item 3, which must yield configs[1].
      mainSelector_.setCurrentIndex(2 + i);
      QCOMPARE(ctrl_.getDictByPopup(), std::optional((*ctrl_.configs)[i]));
    }
  }

  void theSelectedTagPicksTheRecord_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("expected");  // the record's name, or "none"
    QTest::newRow("nothing selected") << -1 << "none";
    QTest::newRow("first built-in") << 0 << "ppmckc (Internal)";
    QTest::newRow("second built-in") << 1 << "DMCconv (Internal)";
    QTest::newRow("first user record") << 2 << "A";
    QTest::newRow("second user record") << 3 << "B";
    QTest::newRow("last user record") << 4 << "C";
    // Two built-ins and three user records use tags 0 to 4, so 5 is the first tag without a
    // record.
    QTest::newRow("past the end") << 5 << "none";
  }

  void theSelectedTagPicksTheRecord() {
    QFETCH(int, tag);
    QFETCH(QString, expected);
    ctrl_.configs->assign({userRecord("A"), userRecord("B"), userRecord("C")});
    // An item per tag, one more than there are records, as after deletions
    // that the selector has not followed yet.
    mainSelector_.clear();
    for (int i = 0; i <= 5; ++i) mainSelector_.addItem(QString::number(i), i);
    // An index of -1 leaves the combo box with no current item, which is the "nothing selected"
    // row.
    mainSelector_.setCurrentIndex(tag);
    ctrl_.mainPopup = platform::PopUpButton(&mainSelector_);

    const std::optional<ConfigDict> record = ctrl_.getDictByPopup();
    // Turning a missing record into "none" lets one string column cover both outcomes, so no
    // record here may have that name.
    QCOMPARE(record ? record->configName() : QStringLiteral("none"), expected);
  }

  void aRecordLackingKeysReadsEmptyAndOff() {
    // Unknown keys are kept next to the known ones, and absent keys read as an empty string or 0.
    const ConfigDict partial(QVariantMap{{"PrefConfigName", "only a name"}, {"Extra", 5}});
    QCOMPARE(partial.configName(), QStringLiteral("only a name"));
    QCOMPARE(partial.fileName(), QString());
    QCOMPARE(partial.pcmDir(), QString());
    QCOMPARE(partial.useSHFlag(), 0);
    QCOMPARE(partial.absFlag(), 0);
    QCOMPARE(partial.values().value("Extra").toInt(), 5);
  }
};

// The application object is created before the test object, which the QComboBox member relies on.
QTEST_MAIN(ControllerTest)
#include "ControllerTest.moc"
