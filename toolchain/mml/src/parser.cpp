/*
 * Turns the lexer's tokens into song models, one for each song, and reports mistakes to the
 * diagnostics while it reads on. The parser looks at a line's first token to choose between a
 * directive, a definition and a channel line. Definitions and settings collect in one model that
 * carries over from song to song; channel commands are read once into a buffer and then copied to
 * each channel the line names. When a song ends, its repeats are paired and its uses of
 * definitions are checked, so a definition may stand below its use within a song. The reading
 * methods share one line of tokens and a position in it, and a token reference dies once the next
 * line is loaded.
 */
#include "tambrel/mml/parser.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "tambrel/mml/definition_table.hpp"
#include "tambrel/mml/directive_table.hpp"
#include "tambrel/mml/timing.hpp"
#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

// The NSF header gives each text 32 bytes, one of them for the closing zero. The warning in
// setHeaderText spells out the number 31, so the two must change together.
constexpr std::size_t kHeaderTextBytes = 31;
// The message in checkStructure spells out the number 8, so a new limit needs a new message too.
constexpr std::size_t kMaxRepeatDepth = 8;
constexpr std::size_t kMaxPhraseDepth = 16;
constexpr std::size_t kMaxSongs = 255;  // the NSF header's count is a byte
// What the phrases of one channel line may expand to: far more than any song
// needs, and a bound on the memory of phrases that each use another many times.
constexpr std::size_t kMaxPhraseCommandsPerLine = 1 << 20;
// Small enough that a note's semitone can still be added to it without overflowing an int.
constexpr int kMaxAccidentalShift = 1'000'000'000;
// One range for the numbers of all definitions that go through parseDefinitionHeader; phrases have
// names instead and do not use it.
constexpr Range kDefinitionNumberRange{0, 63};
constexpr Range kEnvelopeLevelRange{0, 15};
constexpr Range kPitchOffsetRange{-127, 127};

// How an envelope's values are written and what messages call them.
struct EnvelopeSyntax {
  Range range;
  std::string_view value;   // "envelope level"
  std::string_view values;  // "levels"
  // Where this is false, a '-' or '+' is not read as part of a value and is reported as
  // unexpected.
  bool signedValues;
  bool release;  // a '>' may start a release part
};
constexpr EnvelopeSyntax kVolumeEnvelope{kEnvelopeLevelRange, "envelope level", "levels", false,
                                         true};
constexpr EnvelopeSyntax kPitchEnvelope{kPitchOffsetRange, "pitch envelope offset", "offsets", true,
                                        true};
constexpr EnvelopeSyntax kDutyEnvelope{{0, 3}, "duty", "duties", false, true};
constexpr EnvelopeSyntax kArpeggio{{-63, 63}, "arpeggio offset", "offsets", true, true};
constexpr Range kChordFramesRange{1, 15};
constexpr Range kRampFramesRange{1, 255};
constexpr Range kSampleRateRange{0, 15};
constexpr std::string_view kPhraseMark = "$";
// A vibrato's or a sweep's values, in the order they are written.
struct DefinedValue {
  std::string_view name;       // "vibrato delay"
  std::string_view shortName;  // "delay"
  Range range;
};
// parseVibratoDefinition takes the values by position, 0 for the delay, 1 for the speed and 2 for
// the depth, so a change of order here must be made there as well.
constexpr std::array<DefinedValue, 3> kVibratoValues = {{{"vibrato delay", "delay", {0, 255}},
                                                         {"vibrato speed", "speed", {1, 127}},
                                                         {"vibrato depth", "depth", {0, 100}}}};
// parseSweepDefinition takes these by position too; a direction of 1 sweeps down.
constexpr std::array<DefinedValue, 3> kSweepValues = {{{"sweep speed", "speed", {1, 8}},
                                                       {"sweep direction", "direction", {0, 1}},
                                                       {"sweep shift", "shift", {1, 7}}}};

// For the range 0 to 63 this gives "(0 to 63)".
std::string rangeText(Range range) {
  std::string text = "(";
  text += std::to_string(range.min);
  text += " to ";
  text += std::to_string(range.max);
  return text + ")";
}

// Text between quote marks, such as 'x' in a message.
std::string quoted(std::string_view text, char mark = '\'') {
  std::string result(1, mark);
  result.append(text);
  result += mark;
  return result;
}

// Both ends belong to the range. The value is 64 bits wide, so the comparison itself cannot cut it
// short.
bool inRange(std::int64_t value, Range range) { return value >= range.min && value <= range.max; }

// "A to E": the letters that name channels.
std::string channelLetterRange() {
  // Names only the first and the last channel, so the text holds true as long as kAllChannels
  // stands in letter order.
  std::string text(1, channelLetter(kAllChannels.front()));
  return text + " to " + channelLetter(kAllChannels.back());
}

// "@v, @DPCM": the heads that start a numbered definition. A phrase's '$'
// is left out: the message stays as the songs and tests written before
// phrases know it, and a line that starts with '$' never brings it.
std::string definitionHeads() {
  std::string text;
  for (const DefinitionInfo& info : definitionTable()) {
    if (info.kind == DefinitionKind::Phrase) continue;
    if (!text.empty()) text += ", ";
    text += info.head;
  }
  return text;
}

// A table by character of what a lookup in `entries` finds, for the
// characters that every command's tokens are checked against.
template <typename Entry, typename Character>
std::array<const Entry*, 128> byCharacter(std::span<const Entry> entries, Character Entry::*key) {
  // The first entry wins where two share a character, and characters past 127 get no place. The
  // table points into `entries`, which must therefore outlive it.
  std::array<const Entry*, 128> table{};
  for (const Entry& entry : entries) {
    const auto character = static_cast<unsigned char>(entry.*key);
    if (character < table.size() && table[character] == nullptr) table[character] = &entry;
  }
  return table;
}

// Gives null for any text that is not exactly one ASCII character. The cast to unsigned char
// matters where char is signed: a byte of 128 or more would otherwise become a negative index.
template <typename Entry>
const Entry* lookUp(const std::array<const Entry*, 128>& table, std::string_view text) {
  if (text.size() != 1) return nullptr;
  const auto character = static_cast<unsigned char>(text[0]);
  return character < table.size() ? table[character] : nullptr;
}

// The table is built on the first call and kept, so later calls cost one array access. No value
// means that the text is not a note letter, which parseCommand takes as a sign to look for a
// command instead.
std::optional<int> noteSemitone(std::string_view letter) {
  static const auto kTable = byCharacter(noteLetters(), &NoteLetter::letter);
  const NoteLetter* note = lookUp(kTable, letter);
  return note != nullptr ? std::optional(note->semitone) : std::nullopt;
}

// The text for a token in an "unexpected ..." message. The end of a line is put in words, and a
// string gets double quotes, as it is written in the source.
std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::EndOfLine:
      return "the end of the line";
    case TokenKind::Number:
      return quoted(token.text);
    case TokenKind::String:
      return quoted(token.text, '"');
    default:
      return quoted(token.text);
  }
}

// A phrase as written: its commands and the phrases it uses, in order, at
// their places in its definition.
struct PhraseStep {
  std::optional<Command> command;  // none: a use of the phrase `use`
  std::string use;
  Location useLocation;
};

// Kept as written rather than expanded: the locations in the steps are those of the definition,
// and usePhrase moves them to new line numbers each time the phrase is used.
struct PhraseDefinition {
  Location location;
  // Together with location.line it bounds the lines that usePhrase has to number again.
  int lastLine = 0;  // of its closing '}'
  std::vector<PhraseStep> steps;
};

// Compares against ASCII ranges by hand, so the result does not depend on the locale.
bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Good for one run over one lexer, as run() moves the finished songs out. It holds only references
// to the lexer and the diagnostics, so both must outlive it. Methods that return false or no value
// have already reported why, and their callers add no message of their own.
class Parser {
 public:
  Parser(Lexer& lexer, Diagnostics& diagnostics) : lexer_(lexer), diagnostics_(diagnostics) {}

  // Gives at least one song, even for empty input, because finishSong runs once more after the
  // last line.
  std::vector<SongModel> run() {
    while (!atEnd()) parseLine();
    finishSong();
    // What the NSF's header says is the same for every song.
    for (SongModel& song : songs_) {
      // model_ holds what was read last, so a title that stands below a later '#SONG' reaches the
      // earlier songs as well.
      song.title = model_.title;
      song.composer = model_.composer;
      song.copyright = model_.copyright;
      song.region = model_.region;
    }
    return std::move(songs_);
  }

  // Structure comes first, so commands that it drops are not checked for their definitions. Both
  // checks read the channels in model_ and must run before those are moved out. A definition that
  // first appears in a later song does not count for this one.
  void finishSong() {
    for (Channel channel : kAllChannels) checkStructure(channel);
    checkEnvelopeReferences();
    // The definitions go on to the next song; the channels are this one's.
    std::array<ChannelScore, kChannelCount> channels = std::move(model_.channels);
    // A moved-from list has no promised content, so the channels are set to empty ones for the
    // next song. They are also taken out before model_ is copied, which saves copying every
    // command.
    model_.channels = {};
    songs_.push_back(model_);
    songs_.back().channels = std::move(channels);
  }

  // `#SONG`: the song so far is done, unless this is the first `#SONG`,
  // before which no channel line may stand; the next one starts from every
  // definition and setting above.
  void startSong(const Token& text) {
    // songs_ holds only the finished songs, hence the 1 for the one being read. With 254 finished,
    // that one is the 255th, and another '#SONG' is refused.
    if (songs_.size() + 1 == kMaxSongs) {
      // What follows goes on in the last song, so that its mistakes are still found.
      if (!tooManySongsReported_) {
        error(text.location, "an NSF holds at most " + std::to_string(kMaxSongs) + " songs");
      }
      tooManySongsReported_ = true;
      return;
    }
    // The first '#SONG' finishes nothing, since no song came before it. Channel lines above it are
    // reported at the first of them.
    if (songStarted_) {
      finishSong();
    } else if (firstChannelLine_) {
      error(*firstChannelLine_, "a channel line before the first '#SONG' belongs to no song");
    }
    songStarted_ = true;
    // After finishSong the lists are empty already; this drops the commands of channel lines that
    // stood before the first '#SONG'.
    for (ChannelScore& score : model_.channels) score.commands.clear();
    // The fill counts belong to the commands just dropped or moved, so they start again with the
    // channels. Left as they were, a full channel would refuse the next song's commands.
    fill_ = {};
    model_.name = {std::string(text.text), text.location};
  }

 private:
  // The tokens of the line being read; a token stays valid until its
  // line's end has been passed.
  // Inline while the line has tokens left, as for nearly every call.
  const Token& peek() {
    if (pos_ < line_.size()) [[likely]]
      return line_[pos_];
    return peekNextLine();
  }
  // Overwrites line_, so each reference or pointer to a token of the old line is dead afterwards.
  // Code that crosses lines keeps a copy, as parseLine does for the start of a definition. Past
  // the last line it returns kEnd, which belongs to no line; loops therefore ask atEnd() before
  // they look at a token's kind.
  [[gnu::noinline]] const Token& peekNextLine() {
    static const Token kEnd{};
    if (!exhausted_) {
      line_.clear();
      pos_ = 0;
      exhausted_ = !lexer_.nextLine(line_);
    }
    return pos_ < line_.size() ? line_[pos_] : kEnd;
  }
  // The reference stays good after the step forward, because only a later peek() past the line's
  // last token loads a new line. At the end of the input the position stays put, so taking again
  // does no harm.
  const Token& take() {
    const Token& token = peek();
    if (pos_ < line_.size()) ++pos_;
    return token;
  }
  // exhausted_ is set only by an attempt to load a line, so peek() has to run first.
  bool atEnd() {
    peek();
    return exhausted_;
  }
  // Asked at nearly every token: kept inline, where the compiler would
  // otherwise call it once the parser grows.
  [[gnu::always_inline]] bool peekSymbol(std::string_view text) {
    const Token& token = peek();
    if (token.kind != TokenKind::Symbol || token.text.size() != text.size()) return false;
    // Nearly every mark asked for is one character: no call to compare it.
    return text.size() == 1 ? token.text[0] == text[0] : token.text == text;
  }
  // Passes the end-of-line token too. Stepping pos_ directly is right here because atEnd() and
  // peek() have just made sure that a token stands there.
  void skipToEndOfLine() {
    while (!atEnd() && peek().kind != TokenKind::EndOfLine) ++pos_;
    if (!atEnd()) ++pos_;
  }
  void error(Location location, std::string message) {
    diagnostics_.error(location, std::move(message));
  }

  // Channel lines, and lines that cannot be understood, pass their own line end and return.
  // Directives and complete definitions leave the switch, so that expectEndOfLine reports whatever
  // else stands on the line.
  void parseLine() {
    const Token& first = peek();
    switch (first.kind) {
      case TokenKind::EndOfLine:
        ++pos_;
        return;
      case TokenKind::Directive: {
        // Both references point into line_, which stays as it is while the directive is handled.
        const Token& name = take();
        parseDirective(name, take());
        break;
      }
      case TokenKind::ChannelLetters:
        parseChannelLine(take());
        return;
      case TokenKind::Definition: {
        // A copy, because the definition may run over several lines and its start is still needed
        // for messages at the end.
        const Token start = take();
        // False asks for recovery from wherever reading stopped, which may be several lines below
        // the start.
        if (!parseDefinition(start)) {
          recoverFromDefinition();
          return;
        }
        break;
      }
      default:
        error(first.location, "a line must start with channel letters (" + channelLetterRange() +
                                  "), a directive (#) or a definition (" + definitionHeads() + ")");
        skipToEndOfLine();
        return;
    }
    expectEndOfLine();
  }

  // Reports only the first surplus token and skips the others, so one slip costs one message.
  void expectEndOfLine() {
    if (!atEnd() && peek().kind != TokenKind::EndOfLine) {
      error(peek().location, "unexpected " + describe(peek()) + " after the definition");
    }
    skipToEndOfLine();
  }

  // After a broken definition: on to its '}' or to the next line that
  // plainly starts something else.
  void recoverFromDefinition() {
    // A null token means that something else starts there. It stays unread, so parseLine takes it
    // up as the beginning of a new line. Each pass steps over one token, which is what ends the
    // loop in a long broken body.
    while (const Token* token = nextInDefinition()) {
      ++pos_;
      if (token->kind == TokenKind::Symbol && token->text == "}") {
        skipToEndOfLine();
        return;
      }
    }
  }

  void parseDirective(const Token& token, const Token& text) {
    const DirectiveInfo* info = findDirective(token.text);
    if (info == nullptr) {
      error(token.location, "unknown directive '#" + std::string(token.text) + "'");
      return;
    }
    // This only reports; the directive still takes effect below.
    if (!info->takesText && !text.text.empty()) {
      error(text.location, "'#" + std::string(token.text) + "' takes no text");
    }
    switch (info->kind) {
      case DirectiveKind::Title:
        setHeaderText(model_.title, token, text);
        break;
      case DirectiveKind::Composer:
        setHeaderText(model_.composer, token, text);
        break;
      case DirectiveKind::Copyright:
        setHeaderText(model_.copyright, token, text);
        break;
      case DirectiveKind::OctaveReversed:
        // Nothing here sets it back to false, so it holds for all later songs too.
        model_.octaveReversed = true;
        break;
      case DirectiveKind::Tempo:
        setSongTempo(text);
        break;
      case DirectiveKind::Include:  // the lexer reads the file in
        break;
      case DirectiveKind::Region:
        setRegion(text);
        break;
      case DirectiveKind::Song:
        startSong(text);
        break;
    }
  }

  // The names are matched exactly, in capitals. A wrong one leaves the region as it was.
  void setRegion(const Token& text) {
    if (text.text == "NTSC") {
      model_.region = driver::Region::Ntsc;
    } else if (text.text == "PAL") {
      model_.region = driver::Region::Pal;
    } else {
      error(text.location, "'#REGION' is NTSC or PAL, not " + describe(text));
    }
  }

  // The tempo is checked as the `t` command's is.
  void setSongTempo(const Token& text) {
    // The text of a directive is not a number token, so its digits are checked by hand: "120"
    // passes, while "+120", "12a" and an empty text do not. The limit of nine digits keeps
    // std::stoi from throwing, since 999999999 still fits an int.
    const CommandInfo& tempo = commandInfo(CommandKind::Tempo);
    const std::string_view digits = text.text;
    const bool number = !digits.empty() && digits.size() <= 9 &&
                        digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!number) {
      error(text.location, "'#TEMPO' needs a number " + rangeText(tempo.range));
      return;
    }
    const int value = std::stoi(std::string(digits));
    if (!inRange(value, tempo.range)) {
      error(text.location,
            "tempo " + std::to_string(value) + " is out of range " + rangeText(tempo.range));
      return;
    }
    model_.tempo = value;
  }

  // A second directive of the same kind simply replaces the text and location of the first.
  void setHeaderText(HeaderText& field, const Token& token, const Token& text) {
    field.location = text.location;
    field.text = std::string(cutAtCharBoundary(text.text, kHeaderTextBytes));
    // A kept text shorter than the given one shows that something was cut, whatever byte the cut
    // fell on.
    if (field.text.size() < text.text.size()) {
      diagnostics_.warning(text.location, "the " + toLower(std::string(token.text)) +
                                              " is longer than 31 bytes; cut to '" +
                                              std::string(field.text) + "'");
    }
  }

  // Changes the ASCII capitals only; every other byte, including those of UTF-8 characters, passes
  // through.
  static std::string toLower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  }

  // Works in three steps: collect the channels, read the commands once, then hand each channel its
  // own copies. Reading once means that a mistake in a command is reported once, however many
  // channels the line names. With no valid channel letter the commands are still read, so that
  // their mistakes are found.
  void parseChannelLine(const Token& letters) {
    if (!firstChannelLine_) firstChannelLine_ = letters.location;
    std::vector<Channel> channels;
    // Indexed by the channel's enum value, so those values must run from 0 to kChannelCount - 1.
    std::array<bool, kChannelCount> named{};
    for (std::size_t i = 0; i < letters.text.size(); ++i) {
      const char letter = letters.text[i];
      // Points at the letter itself: in a token that starts at column 1, the letter with index 2
      // stands at column 3.
      const Location where{letters.location.line, letters.location.column + static_cast<int>(i)};
      const std::optional<Channel> channel = channelOfLetter(letter);
      if (!channel) {
        error(where, std::string("'") + letter + "' is not a channel letter (" +
                         channelLetterRange() + ")");
        continue;
      }
      if (named[static_cast<std::size_t>(*channel)]) {
        error(where, std::string("channel '") + letter + "' is named twice on this line");
        continue;
      }
      named[static_cast<std::size_t>(*channel)] = true;
      channels.push_back(*channel);
    }
    // Letters "AB" at column 1 end before column 3, so another token at column 3 touches them. The
    // line is still read after the message.
    const Token& next = peek();
    if (next.kind != TokenKind::EndOfLine && next.location.line == letters.location.line &&
        next.location.column == letters.location.column + static_cast<int>(letters.text.size())) {
      error(next.location, "the channel letters must be followed by a space or a tab");
    }
    // Cleared at the start of each channel line, since usePhrase both appends to this buffer and
    // measures its limit by it.
    lineCommands_.clear();
    phraseOverflowReported_ = false;
    while (!atEnd() && peek().kind != TokenKind::EndOfLine) {
      if (peekSymbol(kPhraseMark)) {
        const Token dollar = take();
        const std::string name = parsePhraseName(dollar);
        // The phrases being expanded at this moment, outermost first. Each use written on the line
        // starts with an empty chain.
        std::vector<std::string> chain;
        if (!name.empty()) usePhrase(name, dollar.location, chain);
        continue;
      }
      // parseCommand takes at least one token even when it fails, so the loop moves on. A failed
      // command is left out and the rest of the line is still read.
      if (std::optional<Command> command = parseCommand()) {
        // Must follow directly on parseCommand, while pos_ stands just behind the command's last
        // token.
        command->characters = charactersSince(command->location);
        lineCommands_.push_back(*command);
      }
    }
    skipToEndOfLine();
    for (Channel channel : channels) {
      for (const Command& command : lineCommands_) {
        // keepsRoom goes first, so it sees each command in order, and a channel that is already
        // full brings no more range messages.
        if (keepsRoom(channel, command) && fitsChannel(command, channel)) {
          model_.score(channel).commands.push_back(command);
        }
      }
    }
  }

  // Past kMaxEventsPerChannel notes and rests outside repeats, each played
  // once, the channel cannot fit in an NSF, which its timing reports; the
  // commands after that are not kept, so that memory stays in proportion to
  // what can be played. What is kept stands outside repeats, so it pairs. A
  // note that a slur leads to is not counted: slurred to its own pitch it
  // makes no event, and a channel of such notes must keep every one.
  bool keepsRoom(Channel channel, const Command& command) {
    ChannelFill& fill = fill_[static_cast<std::size_t>(channel)];
    // Greater than, not equal: one event past the limit is kept, so that the timing sees a channel
    // that is too long and can report it.
    if (fill.eventsOutsideRepeats > kMaxEventsPerChannel) return false;
    switch (command.kind) {
      case CommandKind::RepeatOpen:
        ++fill.repeatDepth;
        break;
      case CommandKind::RepeatClose:
        // A stray ']' must not take the unsigned depth below zero, where it would wrap to a huge
        // number and stop all counting. checkStructure reports the stray one later.
        if (fill.repeatDepth > 0) --fill.repeatDepth;
        break;
      case CommandKind::Slur:
        fill.slurred = true;
        break;
      case CommandKind::Note:
      case CommandKind::Rest:
        // A note, a slur and a note count as 1, while a note, a slur and a rest count as 2,
        // because a rest counts after a slur too.
        if (fill.repeatDepth == 0 && !(fill.slurred && command.kind == CommandKind::Note)) {
          ++fill.eventsOutsideRepeats;
        }
        // Cleared inside repeats as well, so a slur reaches no further than the next note or rest.
        fill.slurred = false;
        break;
      default:
        break;
    }
    return true;
  }

  // The tone's range depends on the channel; every other range is checked once.
  bool fitsChannel(const Command& command, Channel channel) {
    // A command with no meaning on this channel is kept unchecked. The result is for one channel
    // only, so a line for two channels may keep the command on one and drop it on the other.
    const CommandInfo& info = commandInfo(command.kind);
    if (!info.narrowChannel || !info.meaningful[static_cast<std::size_t>(channel)]) return true;
    const Range range = rangeOn(info, channel);
    if (inRange(command.value, range)) return true;
    error(command.location, std::string(info.name) + " " + std::to_string(command.value) +
                                " is out of range on " + std::string(channelDescription(channel)) +
                                " " + rangeText(range));
    return false;
  }

  // A command's tokens stand on one line and are ASCII, so its last token's
  // end, in characters, is where its text ends.
  std::uint16_t charactersSince(Location start) const {
    // A command that starts at column 5 and whose last token is "16" at column 6 ends before
    // column 8, which makes 3 characters. At least one token of the current line must have been
    // taken.
    const Token& last = line_[pos_ - 1];
    const int end = last.location.column + static_cast<int>(last.text.size());
    return static_cast<std::uint16_t>(std::clamp(end - start.column, 1, 0xFFFF));
  }

  // Tries a note letter first, then a command spelled with '@' and a second token, then a single
  // token. No value means that the mistake has been reported and the command is to be left out.
  std::optional<Command> parseCommand() {
    const Token& token = take();
    if (token.kind == TokenKind::Number) {
      error(token.location, "number " + std::string(token.text) + " has no command before it");
      return std::nullopt;
    }
    if (token.kind != TokenKind::Symbol) {
      error(token.location, "unexpected " + describe(token));
      return std::nullopt;
    }
    Command command;
    command.location = token.location;
    if (const std::optional<int> semitone = noteSemitone(token.text)) {
      command.kind = CommandKind::Note;
      command.letter = token.text[0];
      // The sum may fall outside one octave and is not wrapped back into it.
      command.value = *semitone + parseAccidentals();
      if (!parseLength(command, Argument::OptionalLength)) return std::nullopt;
      // The chord comes after the length, as in c4:047. If it is broken, the whole note is
      // dropped.
      if (peekSymbol(":") && !parseChord(command)) return std::nullopt;
      return command;
    }
    const CommandInfo* info = nullptr;
    // The '@' and what follows are separate tokens. The joined spelling is looked up before the
    // second token is taken; if no command has that spelling, the token stays unread and '@' is
    // looked up alone.
    if (token.text == "@" && peek().kind == TokenKind::Symbol &&
        findCommand("@" + std::string(peek().text)) != nullptr) {
      info = findCommand("@" + std::string(take().text));
    } else {
      info = findCommand(token.text);
    }
    if (info == nullptr) {
      error(token.location, "unknown command '" + std::string(token.text) + "'");
      return std::nullopt;
    }
    command.kind = info->kind;
    switch (info->argument) {
      case Argument::None:
        return command;
      case Argument::Length:
      case Argument::OptionalLength:
        return parseLength(command, info->argument) ? std::optional(command) : std::nullopt;
      case Argument::Number:
      case Argument::SignedNumber:
      case Argument::OptionalNumber:
        return parseNumber(command, *info) ? std::optional(command) : std::nullopt;
    }
    return std::nullopt;
  }

  // `:047` after a note: two to four digits, the semitones of its chord,
  // then `/n` for the frames of each.
  bool parseChord(Command& command) {
    // The chord is set on the command only at the very end, so no half-read chord is left behind.
    const Token& colon = take();
    if (peek().kind != TokenKind::Number) {
      error(colon.location, "':' needs the chord's semitones, two to four digits such as 047");
      return false;
    }
    const Token& digits = take();
    // Counts the written digits rather than using the number's value, which would lose a leading
    // zero.
    if (digits.text.size() < 2 || digits.text.size() > Chord::kMaxNotes) {
      error(digits.location, "a chord has two to four notes, one digit each, not '" +
                                 std::string(digits.text) + "'");
      return false;
    }
    std::vector<int> semitones;
    // The digits of 047 become the semitones 0, 4 and 7. One digit each means that no chord note
    // lies more than 9 semitones up.
    for (char digit : digits.text) semitones.push_back(digit - '0');
    // Without a '/', each chord note lasts one frame.
    int frames = 1;
    if (peekSymbol("/")) {
      const Token& slash = take();
      if (peek().kind != TokenKind::Number) {
        error(slash.location,
              "'/' needs the frames of each chord note " + rangeText(kChordFramesRange));
        return false;
      }
      const Token& number = take();
      if (!inRange(number.value, kChordFramesRange)) {
        error(number.location, "chord speed " + std::string(number.text) + " is out of range " +
                                   rangeText(kChordFramesRange));
        return false;
      }
      frames = number.value;
    }
    command.chord = Chord::of(semitones, frames);
    return true;
  }

  // Held within kMaxAccidentalShift, far past every channel's range, so that
  // any number of marks still gives a note that is reported as out of range.
  int parseAccidentals() {
    int shift = 0;
    while (const Accidental* accidental = peekAccidental()) {
      ++pos_;
      // Clamped at every step and not just once at the end, as a long enough row of marks would
      // otherwise overflow the int on the way.
      shift = std::clamp(shift + accidental->shift, -kMaxAccidentalShift, kMaxAccidentalShift);
    }
    return shift;
  }

  const Accidental* peekAccidental() {
    static const auto kTable = byCharacter(accidentals(), &Accidental::mark);
    const Token& token = peek();
    if (token.kind != TokenKind::Symbol) return nullptr;
    return lookUp(kTable, token.text);
  }

  // Past a few dozen dots a length no longer changes by a frame; the count
  // stays small so that its time's parts do too.
  std::uint8_t countDots() {
    std::uint8_t dots = 0;
    while (peekSymbol(".")) {
      ++pos_;
      // Stops at 255, where the 8-bit count would wrap to 0, but the loop still reads the
      // remaining dots so that they are not taken for commands.
      if (dots < 255) ++dots;
    }
    return dots;
  }

  // Reads one of three forms: a note value with dots such as "4.", frames such as "%12", or dots
  // alone, which lengthen the default. With none of them the command keeps the length it came
  // with, which is a mistake only for Argument::Length.
  bool parseLength(Command& command, Argument argument) {
    const CommandInfo& info = commandInfo(command.kind);
    if (peek().kind == TokenKind::Number) {
      const Token& number = take();
      // The dots are read before the range is checked. After a bad length they would otherwise
      // stay behind and be reported as unknown commands.
      const std::uint8_t dots = countDots();
      if (!inRange(number.value, kNoteValueRange)) {
        error(number.location, "note length " + std::string(number.text) + " is out of range " +
                                   rangeText(kNoteValueRange));
        return false;
      }
      command.length = Length{Length::Unit::NoteValue, dots, number.value};
      return true;
    }
    if (peekSymbol("%")) {
      const Token& percent = take();
      if (peek().kind != TokenKind::Number) {
        error(percent.location, "'%' needs a number of frames " + rangeText(kFrameLengthRange));
        return false;
      }
      const Token& number = take();
      if (peekSymbol(".")) {
        error(peek().location, "a length in frames takes no dots");
        // The result is not needed; the call reads the dots away so that they bring no further
        // messages.
        countDots();
        return false;
      }
      if (!inRange(number.value, kFrameLengthRange)) {
        error(number.location, "frame length " + std::string(number.text) + " is out of range " +
                                   rangeText(kFrameLengthRange));
        return false;
      }
      command.length = Length{Length::Unit::Frames, 0, number.value};
      return true;
    }
    if (peekSymbol(".")) {
      // Has no number of its own, hence the 0; only the dots are recorded.
      command.length = Length{Length::Unit::Default, countDots(), 0};
      return true;
    }
    if (argument == Argument::Length) {
      error(command.location, quoted(info.spelling) + " needs a length");
      return false;
    }
    return true;
  }

  bool parseNumber(Command& command, const CommandInfo& info) {
    int sign = 1;
    Location signLocation{};
    // A sign is read only for commands that take one. For an optional number, a '-' means that no
    // number follows: the default is used and the '-' is left to be read as the next command.
    if (info.argument == Argument::SignedNumber && (peekSymbol("-") || peekSymbol("+"))) {
      signLocation = peek().location;
      sign = take().text == "-" ? -1 : 1;
    }
    if (peek().kind != TokenKind::Number) {
      if (info.argument == Argument::OptionalNumber) {
        command.value = info.defaultValue;
        return true;
      }
      error(command.location, quoted(info.spelling) + " needs a number " + rangeText(info.range));
      return false;
    }
    const Token& number = take();
    const std::int64_t value = sign * number.value;
    if (!inRange(value, info.range)) {
      // As written: the number's value stops growing past every range.
      const std::string written = (signLocation.line == 0 ? ""
                                   : sign < 0             ? "-"
                                                          : "+") +
                                  std::string(number.text);
      // Points at the sign if there is one, as the written value starts there. A line of 0 marks
      // that no sign was read.
      error(signLocation.line != 0 ? signLocation : number.location,
            std::string(info.name) + " " + written + " is out of range " + rangeText(info.range));
      // A repeat stays paired, so that its bad count brings no second message.
      command.value = info.defaultValue;
      return command.kind == CommandKind::RepeatClose;
    }
    command.value = static_cast<int>(value);
    return true;
  }

  // Skips line ends inside a definition's braces, but stops at a line that
  // plainly starts something else, so that a missing '}' costs one message.
  const Token* nextInDefinition() {
    while (!atEnd() && peek().kind == TokenKind::EndOfLine) ++pos_;
    // The pointer leads into line_ and is good only until the next line is loaded, so callers copy
    // what they need before they ask again. The token itself is not taken: a second call without a
    // step gives the same one.
    if (atEnd()) return nullptr;
    const TokenKind kind = peek().kind;
    if (kind == TokenKind::ChannelLetters || kind == TokenKind::Directive ||
        kind == TokenKind::Definition) {
      return nullptr;
    }
    return &peek();
  }

  // Volume, pitch, duty and arpeggio envelopes share one method and differ only in their syntax
  // and in the map they go to. A phrase has a name instead of a number and is read on its own.
  bool parseDefinition(const Token& start) {
    const DefinitionInfo& info = *definitionStarting(start.text);
    switch (info.kind) {
      case DefinitionKind::Envelope:
        return parseEnvelopeDefinition(start, info, kVolumeEnvelope, model_.envelopes);
      case DefinitionKind::PitchEnvelope:
        return parseEnvelopeDefinition(start, info, kPitchEnvelope, model_.pitchEnvelopes);
      case DefinitionKind::DutyEnvelope:
        return parseEnvelopeDefinition(start, info, kDutyEnvelope, model_.dutyEnvelopes);
      case DefinitionKind::Sample:
        return parseSampleDefinition(start, info);
      case DefinitionKind::Vibrato:
        return parseVibratoDefinition(start, info);
      case DefinitionKind::Sweep:
        return parseSweepDefinition(start, info);
      case DefinitionKind::Arpeggio:
        return parseEnvelopeDefinition(start, info, kArpeggio, model_.arpeggios);
      case DefinitionKind::Phrase:
        return parsePhraseDefinition(start);
    }
    return false;
  }

  // The name right after '$': letters, digits and '_', up to the first
  // other character. Reported when there is none.
  std::string parsePhraseName(const Token& dollar) {
    // The name arrives as several tokens, which belong together as long as each starts at the
    // column where the one before ended. With '$' at column 1, "b" at 2 and "12" at 3, the name is
    // "b12" and must go on at column 5; a space there ends it.
    std::string name;
    int end = dollar.location.column + 1;
    while (true) {
      const Token& next = peek();
      const bool adjacent =
          next.location.line == dollar.location.line && next.location.column == end;
      const bool namePart = next.kind == TokenKind::Number ||
                            (next.kind == TokenKind::Symbol && next.text.size() == 1 &&
                             isNameCharacter(next.text[0]));
      if (!adjacent || !namePart) break;
      name += next.text;
      end += static_cast<int>(next.text.size());
      ++pos_;
    }
    if (name.empty()) {
      error(dollar.location, "'$' needs a phrase name (letters, digits and '_')");
    }
    return name;
  }

  // Phrases used inside the body are only noted by name, so they may be defined further down. They
  // must be known by the time a channel line uses this one.
  bool parsePhraseDefinition(const Token& start) {
    const std::string name = parsePhraseName(start);
    if (name.empty()) return false;
    for (std::string_view symbol : {"=", "{"}) {
      if (!peekSymbol(symbol)) {
        error(peek().location, "expected '" + std::string(symbol) +
                                   "' in the phrase definition, not " + describe(peek()));
        return false;
      }
      ++pos_;
    }
    PhraseDefinition phrase{start.location, start.location.line, {}};
    while (true) {
      const Token* token = nextInDefinition();
      if (token == nullptr) {
        error(start.location, "phrase '$" + name + "' has no closing '}'");
        return false;
      }
      if (token->kind == TokenKind::Symbol && token->text == "}") {
        phrase.lastLine = token->location.line;
        ++pos_;
        break;
      }
      if (token->kind == TokenKind::Symbol && token->text == kPhraseMark) {
        const Token dollar = take();
        std::string use = parsePhraseName(dollar);
        // A use without a name has had its message and adds no step.
        if (!use.empty()) phrase.steps.push_back({std::nullopt, std::move(use), dollar.location});
        continue;
      }
      if (std::optional<Command> command = parseCommand()) {
        command->characters = charactersSince(command->location);
        phrase.steps.push_back({command, {}, {}});
      }
    }
    // Looked up only after the whole body has been read, so its mistakes are still found and
    // nothing is left to recover from. The first definition stays.
    if (const auto known = phrases_.find(name); known != phrases_.end()) {
      error(start.location,
            "phrase '$" + name + "' is defined twice (first at " +
                lexer_.sources().lineReference(known->second.location, start.location) + ")");
      return true;
    }
    phrases_.emplace(name, std::move(phrase));
    return true;
  }

  // The phrase's commands, as if its text stood at the use: its lines are
  // numbered again for this use, so that what is reported inside it names
  // the use too.
  void usePhrase(const std::string& name, Location use, std::vector<std::string>& chain) {
    // Only phrases defined above the channel line are found here, since expansion happens while
    // that line is read.
    const auto found = phrases_.find(name);
    if (found == phrases_.end()) {
      error(use, "phrase '$" + name + "' is not defined");
      return;
    }
    // If the chain is a, b and the phrase is a again, the message reads "$a uses $b uses $a". It
    // starts at the repeated name, so phrases that merely lead into the cycle are left out.
    if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
      std::string cycle;
      for (auto step = std::find(chain.begin(), chain.end(), name); step != chain.end(); ++step) {
        cycle += "$" + *step + " uses ";
      }
      error(use, "phrases use each other in a cycle: " + cycle + "$" + name);
      return;
    }
    // The chain holds the phrases still open around this use: sixteen of them may be open, and a
    // seventeenth is refused.
    if (chain.size() == kMaxPhraseDepth) {
      error(use, "phrases are nested more than " + std::to_string(kMaxPhraseDepth) + " deep");
      return;
    }
    const PhraseDefinition& phrase = found->second;
    SourceMap& sources = lexer_.sources();
    int firstLine = 0;
    // Each use adds a fresh run of line numbers, one for every line of the definition, with the
    // place of the use attached. Nothing else adds lines during this loop, so the run can be
    // addressed from its first number.
    for (int line = phrase.location.line; line <= phrase.lastLine; ++line) {
      const LineOrigin origin = sources.origin(line);
      const int number = sources.addLine({origin.file, origin.line, use, true});
      if (line == phrase.location.line) firstLine = number;
    }
    const auto here = [&](Location at) {
      return Location{firstLine + (at.line - phrase.location.line), at.column};
    };
    chain.push_back(name);
    for (const PhraseStep& step : phrase.steps) {
      // Once a nested phrase hits the limit, each phrase around it stops at its next step as well;
      // the flag keeps that to one message for the line.
      if (lineCommands_.size() >= kMaxPhraseCommandsPerLine) {
        if (!phraseOverflowReported_) {
          error(use, "the phrases of this line make more than " +
                         std::to_string(kMaxPhraseCommandsPerLine) + " commands");
        }
        phraseOverflowReported_ = true;
        break;
      }
      if (step.command) {
        // A copy, so that the stored step keeps its own location for the next use.
        Command command = *step.command;
        command.location = here(command.location);
        lineCommands_.push_back(command);
      } else {
        usePhrase(step.use, here(step.useLocation), chain);
      }
    }
    // Takes the phrase off again, so using it twice side by side is not mistaken for a cycle. The
    // loop above leaves by break rather than return, so this line is always reached.
    chain.pop_back();
  }

  // Reads the "5 = {" of a numbered definition and returns the 5. Without a value the caller gives
  // up, and recovery skips the rest of the body.
  std::optional<int> parseDefinitionHeader(const Token& start, std::string_view what) {
    if (peek().kind != TokenKind::Number) {
      error(start.location,
            quoted(start.text) + " needs a number " + rangeText(kDefinitionNumberRange));
      return std::nullopt;
    }
    const Token& number = take();
    if (!inRange(number.value, kDefinitionNumberRange)) {
      error(number.location, std::string(what) + " number " + std::string(number.text) +
                                 " is out of range " + rangeText(kDefinitionNumberRange));
      return std::nullopt;
    }
    for (std::string_view symbol : {"=", "{"}) {
      if (!peekSymbol(symbol)) {
        error(peek().location, "expected '" + std::string(symbol) + "' in the " +
                                   std::string(what) + " definition, not " + describe(peek()));
        return std::nullopt;
      }
      ++pos_;
    }
    return static_cast<int>(number.value);
  }

  // The body "15 12 | 8 > 4 0 }" gives the levels 15, 12, 8, 4, 0, a loop index of 2 and a release
  // index of 3: each mark stores how many levels came before it. Commas are skipped wherever they
  // stand.
  bool parseEnvelopeDefinition(const Token& start, const DefinitionInfo& info,
                               const EnvelopeSyntax& syntax,
                               std::map<int, EnvelopeDefinition>& envelopes) {
    const std::optional<int> number = parseDefinitionHeader(start, info.name);
    if (!number) return false;
    const std::string kind(info.name);
    EnvelopeDefinition envelope{start.location, {}, std::nullopt, std::nullopt};
    bool valid = true;
    while (true) {
      const Token* token = nextInDefinition();
      if (token == nullptr) {
        error(start.location, kind + " " + std::to_string(*number) + " has no closing '}'");
        return false;
      }
      // Steps past the token before it is examined, because envelopeValue looks at the next one to
      // tell whether a sign has its number.
      ++pos_;
      if (token->kind == TokenKind::Symbol && token->text == "}") break;
      if (std::optional<int> value = envelopeValue(*token, syntax, valid)) {
        // A hold or a ramp appends all its levels itself; a plain value is added here.
        if (!parseRampOrHold(*value, syntax, envelope.levels, valid)) {
          envelope.levels.push_back(*value);
        }
      } else if (token->kind == TokenKind::Symbol && token->text == "|") {
        if (envelope.loopIndex) {
          error(token->location, "a " + kind + " has one '|' at most");
          valid = false;
        } else if (envelope.releaseIndex) {
          error(token->location, "the loop '|' comes before the release '>' in a " + kind);
          valid = false;
        }
        envelope.loopIndex = envelope.levels.size();
      } else if (syntax.release && token->kind == TokenKind::Symbol && token->text == ">") {
        if (envelope.releaseIndex) {
          error(token->location, "a " + kind + " has one '>' at most");
          valid = false;
        } else if (envelope.levels.empty()) {
          error(token->location, "no level comes before '>' in a " + kind);
          valid = false;
        }
        envelope.releaseIndex = envelope.levels.size();
      } else if (!(token->kind == TokenKind::Symbol && token->text == ",")) {
        error(token->location, "unexpected " + describe(*token) + " in a " + kind);
        valid = false;
      }
    }
    const std::string name = kind + " " + std::to_string(*number);
    // An index equal to the number of levels points past the end, as in "15 | }", where both are
    // 1. In "15 | > 3 }" loop and release share index 1, so nothing stands between them to loop.
    // An absent mark is an empty optional, which equals no number and so passes these tests.
    if (envelope.levels.empty()) {
      error(start.location, name + " has no " + std::string(syntax.values));
      valid = false;
    } else if (envelope.loopIndex == envelope.levels.size() ||
               (envelope.loopIndex && envelope.loopIndex == envelope.releaseIndex)) {
      error(start.location, "nothing follows '|' in " + name);
      valid = false;
    } else if (envelope.releaseIndex == envelope.levels.size()) {
      error(start.location, "nothing follows '>' in " + name);
      valid = false;
    }
    // The first definition stays. True is still right, as the closing '}' has been read.
    if (const auto known = envelopes.find(*number); known != envelopes.end()) {
      error(start.location,
            name + " is defined twice (first at " +
                lexer_.sources().lineReference(known->second.location, start.location) + ")");
      return true;
    }
    // An envelope with a mistake still counts as defined, so that its uses
    // do not bring a second, misleading message.
    if (!valid) envelope.levels.assign(1, 0);
    envelopes.emplace(*number, std::move(envelope));
    return true;
  }

  // A definition of a few values, each with its own range, in order: its
  // values, or none after a mistake in its form that has had its message.
  // `bad` tells of a value out of range.
  std::optional<std::vector<int>> parseValuesDefinition(const Token& start,
                                                        const DefinitionInfo& info, int number,
                                                        std::span<const DefinedValue> expected,
                                                        bool& bad) {
    const std::string name = std::string(info.name) + " " + std::to_string(number);
    std::string names;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i > 0) names += i + 1 == expected.size() ? " and " : ", ";
      names += expected[i].shortName;
    }
    // at() throws for a table of more than three values, so a longer one needs its word added
    // here.
    constexpr std::array<std::string_view, 4> kCounts = {"no", "one", "two", "three"};
    const std::string form =
        name + " takes " + std::string(kCounts.at(expected.size())) + " values: " + names;
    // A value out of range sets `bad` but is kept in the list, whereas a surplus value, a strange
    // token or a missing '}' or value leaves no list at all.
    std::vector<int> values;
    bool valid = true;
    while (true) {
      const Token* token = nextInDefinition();
      if (token == nullptr) {
        error(start.location, name + " has no closing '}'");
        return std::nullopt;
      }
      ++pos_;
      if (token->kind == TokenKind::Symbol && token->text == "}") break;
      if (token->kind == TokenKind::Number && values.size() < expected.size()) {
        const DefinedValue& value = expected[values.size()];
        if (!inRange(token->value, value.range)) {
          error(token->location, std::string(value.name) + " " + std::string(token->text) +
                                     " is out of range " + rangeText(value.range));
          bad = true;
        }
        // Added even when out of range, so that the next number is still checked against its own
        // range and not this one's.
        values.push_back(token->value);
      } else if (token->kind == TokenKind::Number) {
        error(token->location, form);
        valid = false;
      } else if (!(token->kind == TokenKind::Symbol && token->text == ",")) {
        error(token->location,
              "unexpected " + describe(*token) + " in a " + std::string(info.name));
        valid = false;
      }
    }
    // Too few values are reported only if the form has had no message so far.
    if (values.size() < expected.size() && valid) {
      error(start.location, form);
      valid = false;
    }
    if (!valid) return std::nullopt;
    return values;
  }

  // Asked after the body has been read, so the second definition's own mistakes are reported too.
  // The caller then stores nothing and the first one stays.
  template <typename Definition>
  bool isDefinedTwice(const std::map<int, Definition>& defined, const Token& start,
                      const DefinitionInfo& info, int number) {
    const auto known = defined.find(number);
    if (known == defined.end()) return false;
    error(start.location, std::string(info.name) + " " + std::to_string(number) +
                              " is defined twice (first at line " +
                              std::to_string(known->second.location.line) + ")");
    return true;
  }

  bool parseVibratoDefinition(const Token& start, const DefinitionInfo& info) {
    const std::optional<int> number = parseDefinitionHeader(start, info.name);
    if (!number) return false;
    bool bad = false;
    const auto values = parseValuesDefinition(start, info, *number, kVibratoValues, bad);
    if (isDefinedTwice(model_.vibratos, start, info, *number)) return true;
    // A vibrato with a mistake still counts as defined, as an envelope does.
    VibratoDefinition vibrato{start.location};
    // All three or none: one bad value leaves the vibrato with the values that its type starts
    // with.
    if (values && !bad) {
      vibrato.delay = (*values)[0];
      vibrato.speed = (*values)[1];
      vibrato.depth = (*values)[2];
    }
    model_.vibratos.emplace(*number, vibrato);
    return true;
  }

  bool parseSweepDefinition(const Token& start, const DefinitionInfo& info) {
    const std::optional<int> number = parseDefinitionHeader(start, info.name);
    if (!number) return false;
    bool bad = false;
    const auto values = parseValuesDefinition(start, info, *number, kSweepValues, bad);
    if (isDefinedTwice(model_.sweeps, start, info, *number)) return true;
    // A sweep with a mistake counts as defined, and sweeps nothing.
    SweepDefinition sweep{start.location};
    // No written sweep can have this shift, as kSweepValues starts at 1.
    sweep.shift = 0;
    if (values && !bad) {
      sweep.speed = (*values)[0];
      sweep.down = (*values)[1] == 1;
      sweep.shift = (*values)[2];
    }
    model_.sweeps.emplace(*number, sweep);
    return true;
  }

  // A value of an envelope at `token`, its sign read too where the
  // envelope takes one: none when the token starts no value. One out of
  // range has its message and clears `valid`.
  std::optional<int> envelopeValue(const Token& token, const EnvelopeSyntax& syntax, bool& valid) {
    // The token itself has been taken already, so peek() shows the one after it. A sign with no
    // number behind it is no value, and the caller reports it. Spaces between sign and number are
    // allowed, as their columns are not compared.
    const bool sign = syntax.signedValues && token.kind == TokenKind::Symbol &&
                      (token.text == "-" || token.text == "+") && peek().kind == TokenKind::Number;
    if (token.kind != TokenKind::Number && !sign) return std::nullopt;
    const Token& digits = sign ? take() : token;
    const std::int64_t value = token.text == "-" ? -digits.value : digits.value;
    if (!inRange(value, syntax.range)) {
      error(token.location, std::string(syntax.value) + " " + std::to_string(value) +
                                " is out of range " + rangeText(syntax.range));
      valid = false;
      // Returns a value rather than none, so that the caller does not report the same token again
      // as unexpected.
      return 0;
    }
    return static_cast<int>(value);
  }

  // After a value: `:n` holds it n frames, `~b:n` goes from it to b in n
  // frames, in equal steps rounded to whole values. False when neither
  // follows.
  bool parseRampOrHold(int from, const EnvelopeSyntax& syntax, std::vector<int>& levels,
                       bool& valid) {
    // True means that the levels have been appended. After a mistake that is the starting value
    // alone, so the envelope does not also get a message for having no levels.
    if (!peekSymbol(":") && !peekSymbol("~")) return false;
    int to = from;
    if (peekSymbol("~")) {
      const Token& tilde = take();
      // Looked at before anything is taken, so that a '}' right after '~' is left to close the
      // envelope.
      const bool startsValue = peek().kind == TokenKind::Number ||
                               (syntax.signedValues && (peekSymbol("-") || peekSymbol("+")));
      const std::optional<int> end =
          startsValue ? envelopeValue(take(), syntax, valid) : std::nullopt;
      if (!end) {
        error(tilde.location, "'~' needs the value the ramp goes to");
        valid = false;
        levels.push_back(from);
        return true;
      }
      to = *end;
      if (!peekSymbol(":")) {
        error(tilde.location, "a ramp needs ':' and its frames " + rangeText(kRampFramesRange));
        valid = false;
        levels.push_back(from);
        return true;
      }
    }
    const Token& colon = take();
    if (peek().kind != TokenKind::Number) {
      error(colon.location, "':' needs a number of frames " + rangeText(kRampFramesRange));
      valid = false;
      levels.push_back(from);
      return true;
    }
    const Token& frames = take();
    if (!inRange(frames.value, kRampFramesRange)) {
      error(frames.location, "frames " + std::string(frames.text) + " are out of range " +
                                 rangeText(kRampFramesRange));
      valid = false;
      levels.push_back(from);
      return true;
    }
    // For "15~0:4" the levels are 15, 10, 5 and 0, and "12:3" gives 12 three times, since both
    // ends are equal. A single frame plays the end value; it has a case of its own because the
    // step would divide by zero.
    const int count = frames.value;
    for (int i = 0; i < count; ++i) {
      // The first and the last frame play the ramp's two ends.
      const double at = count == 1 ? to : from + (to - from) * static_cast<double>(i) / (count - 1);
      // Halves round away from zero: "0~5:3" gives 0, 3 and 5, and "0~-5:3" gives 0, -3 and -5.
      levels.push_back(static_cast<int>(std::lround(at)));
    }
    return true;
  }

  // Reads a quoted file name, an optional comma, a rate and the '}'. Any mistake on the way
  // returns false and stores no sample.
  bool parseSampleDefinition(const Token& start, const DefinitionInfo& info) {
    const std::optional<int> number = parseDefinitionHeader(start, info.name);
    if (!number) return false;
    SampleDefinition sample{start.location, {}, {}, 15};
    const Token* file = nextInDefinition();
    if (file == nullptr || file->kind != TokenKind::String) {
      error(file != nullptr ? file->location : start.location,
            "expected the sample's file name in quotes");
      return false;
    }
    ++pos_;
    // Copied before the next call of nextInDefinition, which may load a new line and end the
    // token's life.
    sample.file = std::string(file->text);
    sample.fileLocation = file->location;
    const Token* comma = nextInDefinition();
    if (comma != nullptr && comma->kind == TokenKind::Symbol && comma->text == ",") ++pos_;
    // If no comma was there, this gives the same token again, as nothing has been read since.
    const Token* rate = nextInDefinition();
    if (rate == nullptr || rate->kind != TokenKind::Number) {
      error(rate != nullptr ? rate->location : start.location,
            "expected the sample's rate " + rangeText(kSampleRateRange));
      return false;
    }
    ++pos_;
    if (!inRange(rate->value, kSampleRateRange)) {
      error(rate->location, "sample rate " + std::string(rate->text) + " is out of range " +
                                rangeText(kSampleRateRange));
      return false;
    }
    sample.rate = static_cast<int>(rate->value);
    const Token* close = nextInDefinition();
    if (close == nullptr || close->kind != TokenKind::Symbol || close->text != "}") {
      error(close != nullptr ? close->location : start.location,
            "expected '}' to close sample " + std::to_string(*number));
      return false;
    }
    ++pos_;
    if (const auto known = model_.samples.find(*number); known != model_.samples.end()) {
      error(start.location,
            "sample " + std::to_string(*number) + " is defined twice (first at " +
                lexer_.sources().lineReference(known->second.location, start.location) + ")");
      return true;
    }
    model_.samples.emplace(*number, std::move(sample));
    return true;
  }

  // Pairs the brackets of a channel's repeats and checks its loop point.
  // Commands that cannot be paired are dropped once reported.
  void checkStructure(Channel channel) {
    // Works in three passes: find what cannot be paired, remove it, then pair the rest. Nothing is
    // removed during the first pass, so the indexes it collects stay right.
    CommandList& commands = model_.score(channel).commands;
    struct Open {
      std::size_t index;
      std::optional<std::size_t> breakIndex;
    };
    std::vector<Open> open;
    std::vector<std::size_t> dropped;  // nearly always none
    std::optional<std::size_t> loopPoint;
    commands.forEach([&](std::size_t i, const Command& command) {
      switch (command.kind) {
        case CommandKind::RepeatOpen:
          // The repeat is opened even when it is too deep, so that its ']' still pairs. Testing
          // for equality reports the ninth level but not a tenth inside it.
          if (open.size() == kMaxRepeatDepth) {
            error(command.location, "repeats are nested more than 8 deep");
          }
          open.push_back({i, std::nullopt});
          break;
        case CommandKind::RepeatBreak:
          if (open.empty()) {
            error(command.location, "'|' stands outside any repeat");
            dropped.push_back(i);
          } else if (open.back().breakIndex) {
            error(command.location, "a repeat has one '|' at most");
            dropped.push_back(i);
          } else {
            open.back().breakIndex = i;
          }
          break;
        case CommandKind::RepeatClose:
          if (open.empty()) {
            error(command.location, "']' has no '[' before it");
            dropped.push_back(i);
          } else {
            open.pop_back();
          }
          break;
        case CommandKind::LoopPoint:
          if (!open.empty()) {
            error(command.location, "the loop point 'L' cannot stand inside a repeat");
            dropped.push_back(i);
          } else if (loopPoint) {
            error(command.location, "a second loop point 'L' on one channel (the first is at " +
                                        lexer_.sources().lineReference(
                                            commands[*loopPoint].location, command.location) +
                                        ")");
            dropped.push_back(i);
          } else {
            loopPoint = i;
          }
          break;
        default:
          break;
      }
    });
    // The '|' of an unclosed repeat goes with it, as it would have no end to jump to. It was
    // accepted earlier and so is not in the list yet, which keeps the indexes free of duplicates.
    for (const Open& unclosed : open) {
      error(commands[unclosed.index].location, "'[' is not closed");
      dropped.push_back(unclosed.index);
      if (unclosed.breakIndex) dropped.push_back(*unclosed.breakIndex);
    }
    if (!dropped.empty()) {
      // Unclosed brackets are added last although they may stand early in the channel, and the
      // loop below needs the indexes in rising order.
      std::sort(dropped.begin(), dropped.end());
      std::size_t kept = 0;
      auto next = dropped.begin();
      for (std::size_t i = 0; i < commands.size(); ++i) {
        if (next != dropped.end() && *next == i) {
          ++next;
          continue;
        }
        // Moves the kept commands forward in place: with 1 and 3 dropped out of five, 0, 2 and 4
        // land at 0, 1 and 2, and the list is cut to three. The target is never ahead of the
        // command being read, so nothing unread is overwritten.
        commands[kept++] = commands[i];
      }
      commands.truncate(kept);
    }
    // Has to come after the removal, because partners are stored as positions in the list.
    pairRepeats(commands);
  }

  // Needs the brackets to match, which checkStructure has made sure of; it looks at the innermost
  // open repeat without asking whether there is one. For '[', a note, '|', a note and ']' at 0 to
  // 4, the '[' and the '|' get partner 4 and the ']' gets 0.
  static void pairRepeats(CommandList& commands) {
    std::vector<std::size_t> open;
    // Grows and shrinks together with `open`, so its last entry belongs to the innermost repeat
    // and stays empty if that has no '|'.
    std::vector<std::optional<std::size_t>> breaks;
    commands.forEach([&](std::size_t i, const Command& command) {
      switch (command.kind) {
        case CommandKind::RepeatOpen:
          open.push_back(i);
          breaks.emplace_back();
          break;
        case CommandKind::RepeatBreak:
          breaks.back() = i;
          break;
        case CommandKind::RepeatClose:
          commands[open.back()].partner = static_cast<std::uint32_t>(i);
          if (breaks.back()) commands[*breaks.back()].partner = static_cast<std::uint32_t>(i);
          commands[i].partner = static_cast<std::uint32_t>(open.back());
          open.pop_back();
          breaks.pop_back();
          break;
        default:
          break;
      }
    });
  }

  // One pass over every channel's commands for all the kinds of definition.
  void checkEnvelopeReferences() {
    // Runs when the song is finished, by which time every definition written in it or above it is
    // known.
    for (Channel channel : kAllChannels) {
      model_.score(channel).commands.forEach([&](std::size_t, const Command& command) {
        switch (command.kind) {
          case CommandKind::Envelope:
            checkReference(command, channel, model_.envelopes);
            break;
          case CommandKind::PitchEnvelope:
            checkReference(command, channel, model_.pitchEnvelopes);
            break;
          case CommandKind::DutyEnvelope:
            checkReference(command, channel, model_.dutyEnvelopes);
            break;
          case CommandKind::Vibrato:
            checkReference(command, channel, model_.vibratos);
            break;
          case CommandKind::Arpeggio:
            checkReference(command, channel, model_.arpeggios);
            break;
          case CommandKind::Sweep:
            checkReference(command, channel, model_.sweeps);
            break;
          default:
            break;
        }
      });
    }
  }

  template <typename Definition>
  void checkReference(const Command& command, Channel channel,
                      const std::map<int, Definition>& defined) {
    // A command with no meaning on the channel needs no definition. The value kNoPitchEnvelope
    // needs none either, and that holds for every kind of command that comes here.
    const CommandInfo& info = commandInfo(command.kind);
    if (!info.meaningful[static_cast<std::size_t>(channel)] || command.value == kNoPitchEnvelope ||
        defined.contains(command.value)) {
      return;
    }
    error(command.location,
          std::string(info.name) + " " + std::to_string(command.value) + " is not defined");
  }

  Lexer& lexer_;
  Diagnostics& diagnostics_;
  // The current line's tokens. pos_ is the next one to read; when it reaches the size, the next
  // peek() loads another line.
  std::vector<Token> line_;
  std::size_t pos_ = 0;
  // Set when the lexer has no further line, after which it is not asked again.
  bool exhausted_ = false;
  // The song being read. Its definitions and settings go on into later songs; its channels are
  // emptied for each one.
  SongModel model_;
  std::vector<Command> lineCommands_;  // one line's, before they go to its channels
  bool phraseOverflowReported_ = false;
  std::vector<SongModel> songs_;  // the ones done
  bool songStarted_ = false;
  bool tooManySongsReported_ = false;
  // Set once, by the first channel line, and consulted only by the first '#SONG'.
  std::optional<Location> firstChannelLine_;
  // Kept apart from the model and never cleared, so a phrase can be used in all later songs.
  std::map<std::string, PhraseDefinition, std::less<>> phrases_;
  struct ChannelFill {
    std::size_t repeatDepth = 0;
    std::size_t eventsOutsideRepeats = 0;
    bool slurred = false;  // a slur since the last note or rest
  };
  // One entry for each channel, by its enum value; startSong resets them all.
  std::array<ChannelFill, kChannelCount> fill_{};
};

}  // namespace

// Returns the songs even when mistakes were found, so the caller has to ask the diagnostics
// whether they can be used.
std::vector<SongModel> parse(Lexer& lexer, Diagnostics& diagnostics) {
  return Parser(lexer, diagnostics).run();
}

}  // namespace tambrel::mml
