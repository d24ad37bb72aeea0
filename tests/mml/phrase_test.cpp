// Phrases: `$name = { ... }` defined once, `$name` used on any channel, as if
// its text were typed where it is used.
#include <gtest/gtest.h>

#include <string>

#include "mml_fixture.hpp"
#include "tambrel/mml/event_map.hpp"

namespace tambrel::mml::testing {
namespace {

// Compiles small MML songs and checks that a phrase acts as its text typed at the place of use.
// One table pairs a song with phrases and the same song written out, and their NSF bytes must
// match; another pairs a faulty song with the full diagnostic text it must give. The remaining
// tests look at where events point in the source and at the bounds on nesting and on the number of
// commands.
struct TypedOut {
  // Becomes the gtest case name through the lambda below, so it must be unique in the table and
  // hold only letters, digits or underscores.
  const char* name;
  const char* withPhrases;
  const char* typed;
};

class PhraseTypedOutTest : public ::testing::TestWithParam<TypedOut> {};

TEST_P(PhraseTypedOutTest, NsfIsByteForByteTheTypedOutSongs) {
  const CompileResult phrased = compileText(GetParam().withPhrases);
  const CompileResult typed = compileText(GetParam().typed);
  // Both songs must compile first, or the comparison could hold between two failed results.
  ASSERT_FALSE(phrased.hasErrors) << phrased.formattedDiagnostics();
  ASSERT_FALSE(typed.hasErrors) << typed.formattedDiagnostics();
  EXPECT_EQ(phrased.nsf, typed.nsf);
}

// The rows cover state that crosses a phrase's edges: $riff's bare e and g take l16 from the
// channel, and its second use takes k2. At t133 a twelfth is about 9.04 frames, so the row with
// the loop also compares how fractions of a frame add up across uses.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseTypedOutTest,
    ::testing::Values(
        TypedOut{"LengthAndTransposeOfTheUse", "$riff = { c8 e g }\nA t150 l16 $riff k2 $riff\n",
                 "A t150 l16 c8 e g k2 c8 e g\n"},
        TypedOut{"NestedOverLinesOnSeveralChannels",
                 "$a = { c8 d }\n$b = {\n  $a > $a\n  < e. }\nAB $b r $b\nC o3 [$a]3\n",
                 "AB c8 d > c8 d < e. r c8 d > c8 d < e.\nC o3 [c8 d]3\n"},
        TypedOut{
            "ThirdsAtAnOddTempoThroughALoop",
            "$t = { c12 d12 e12 }\nA t133 $t L [$t r%7]5\nB t97 @q2 q6 $t & $t\n",
            "A t133 c12 d12 e12 L [c12 d12 e12 r%7]5\nB t97 @q2 q6 c12 d12 e12 & c12 d12 e12\n"},
        TypedOut{"EnvelopesDefinedAfterThePhrase",
                 "$s = { @v1 c4 @p0 e4 }\n@v1 = { 15 10 | 5 }\n@p0 = { 3 0 }\nA $s\nC $s\n",
                 "@v1 = { 15 10 | 5 }\n@p0 = { 3 0 }\nA @v1 c4 @p0 e4\nC @v1 c4 @p0 e4\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhraseTest, EventsOfAPhrasePointAtItsText) {
  const CompileResult result = compileText("$r = { c8 e16 }\nA $r r $r\n");
  const EventMap map = eventMap(result);
  ASSERT_EQ(map.events.size(), 5u);
  for (int i : {0, 3}) {
    EXPECT_EQ(map.events[i].line, 1);
    EXPECT_EQ(map.events[i].column, 8);
    EXPECT_EQ(map.events[i].characters, 2);
  }
  EXPECT_EQ(map.events[2].line, 2);
  EXPECT_EQ(map.events[4].column, 11);
  EXPECT_EQ(map.events[4].startFrame, 68) << "15 + 7.5 + 30 + 15 frames, on the nearest frame";
}

struct PhraseProblem {
  const char* name;
  const char* mml;
  const char* err;
};

class PhraseProblemTest : public ::testing::TestWithParam<PhraseProblem> {};

TEST_P(PhraseProblemTest, PointsAtThePhrasesTextAndEachUse) {
  const CompileResult result = compileText(GetParam().mml);
  EXPECT_TRUE(result.hasErrors);
  EXPECT_EQ(result.formattedDiagnostics(), GetParam().err);
}

// In the first row only A is named: o1 c needs timer 3419 on pulse 1, but the triangle on C
// divides by 32 rather than 16 and needs about half that. $a may name $b before its definition,
// yet a channel line may not use a phrase defined below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseProblemTest,
    ::testing::Values(
        PhraseProblem{"NoteOutOfRangeAtOneUse", "$low = { o1 c }\nC $low\nA $low\n",
                      "song.mml:1:13: error: note o1 c is out of range on pulse 1 (timer period "
                      "3419; it plays 8 to 2047)\n$low = { o1 c }\n            ^\n"
                      "song.mml:3:3: note: in the phrase used here\nA $low\n  ^\n"},
        PhraseProblem{"CycleNamesTheChain", "$a = { c $b }\n$b = { d $a }\nA $a\n",
                      "song.mml:2:10: error: phrases use each other in a cycle: $a uses $b uses "
                      "$a\n$b = { d $a }\n         ^\n"
                      "song.mml:1:10: note: in the phrase used here\n$a = { c $b }\n         ^\n"
                      "song.mml:3:3: note: in the phrase used here\nA $a\n  ^\n"},
        PhraseProblem{"NotDefinedYet", "A $later\n$later = { c }\n",
                      "song.mml:1:3: error: phrase '$later' is not defined\nA $later\n  ^\n"},
        PhraseProblem{"DefinedTwice", "$p = { c }\n$p = { d }\n",
                      "song.mml:2:1: error: phrase '$p' is defined twice (first at line 1)\n"
                      "$p = { d }\n^\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhraseTest, NestingDeeperThanSixteenIsAnError) {
  std::string mml = "$p0 = { c32 }\n";
  for (int depth = 1; depth <= 17; ++depth) {
    mml += "$p" + std::to_string(depth) + " = { $p" + std::to_string(depth - 1) + " }\n";
  }
  // $p15 opens 16 phrases, $p15 down to $p0, which is just allowed. The deeper $p16 and $p17 are
  // defined here too and raise nothing while unused.
  EXPECT_FALSE(compileText(mml + "A $p15\n").hasErrors);
  const CompileResult deep = compileText(mml + "A $p16\n");
  ASSERT_EQ(deep.diagnostics.size(), 1u);
  EXPECT_EQ(deep.diagnostics[0].message, "phrases are nested more than 16 deep");
  // One note for each enclosing use, $p16 down to $p1; the error itself takes the seventeenth,
  // $p0.
  EXPECT_EQ(deep.diagnostics[0].context.size(), 16u);
}

TEST(PhraseTest, PhrasesThatMultiplyStopAtABoundWithOneMessage) {
  std::string mml = "$p0 = { c%1 c%1 c%1 c%1 c%1 c%1 c%1 c%1 }\n";
  // Each level multiplies the notes by 8, so $p9 stands for 8^10, over a thousand million, at only
  // 10 phrases deep: the bound on commands is met, not the one on nesting.
  for (int depth = 1; depth <= 9; ++depth) {
    mml += "$p" + std::to_string(depth) + " = {";
    for (int use = 0; use < 8; ++use) mml += " $p" + std::to_string(depth - 1);
    mml += " }\n";
  }
  const CompileResult result = compileText(mml + "A $p9\n");
  ASSERT_TRUE(result.hasErrors);
  EXPECT_EQ(result.diagnostics[0].message,
            "the phrases of this line make more than 1048576 commands");
}

}  // namespace
}  // namespace tambrel::mml::testing
