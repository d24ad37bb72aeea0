#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "cpu6502.hpp"
#include "nsf_machine.hpp"
#include "song_fixture.hpp"
#include "tambrel/driver/driver_image.hpp"
#include "tambrel/testing/pairs_once.hpp"
#include "tambrel/testing/square_free.hpp"

namespace tambrel::driver::testing {
namespace {

Event withEnvelope(Event event, std::uint8_t envelope) {
  event.envelope = envelope;
  return event;
}

// Every voice, envelopes that loop and hold, gates, slurs, a sample, and
// loops with fractional passes; vibratos, arpeggios, glides, a sweep,
// release parts of every kind and an envelope numbered past 63.
Song busySong() {
  Song song;
  Event gated = withEnvelope(note(300, 9), 0);
  gated.gateFrames = 5;
  Event slurred = withEnvelope(note(280, 7), 1);
  slurred.slur = true;
  song.tracks[0].events = {withEnvelope(note(253, 12), 0), gated, slurred, rest(4),
                           note(1800, 300)};
  song.tracks[0].loop = Loop{1, {12, 1}, {3205, 10}, {}};
  song.tracks[1].events = {withEnvelope(note(190, 5), 1), withEnvelope(note(600, 6), 0)};
  song.tracks[1].loop = Loop{0, {0, 1}, {109, 10}, {}};
  song.tracks[2].events = {note(700, 8), rest(3), withEnvelope(note(1017, 20), 2)};
  song.tracks[2].loop = Loop{0, {0, 1}, {31, 1}, {}};
  Event metallic = withEnvelope(note(7, 4), 2);
  metallic.tone = 1;
  song.tracks[3].events = {withEnvelope(note(12, 3), 0), metallic, rest(2)};
  song.tracks[3].loop = Loop{0, {0, 1}, {28, 3}, {}};
  song.tracks[4].events = {note(0, 15), rest(7), note(1, 9)};
  song.tracks[4].loop = Loop{0, {0, 1}, {31, 1}, {}};
  song.tracks[0].events[1].pitchEnvelope = 0;
  song.tracks[2].events[0].pitchEnvelope = 1;
  song.tracks[3].events[1].pitchEnvelope = 1;
  song.pitchEnvelopes[0] = {{0, -127, 127, 3}, std::nullopt, std::nullopt};
  song.pitchEnvelopes[1] = {{20, -20, 5}, 1, std::nullopt};
  song.envelopes[0] = {{15, 12, 9, 7, 5}, std::nullopt, std::nullopt};
  song.envelopes[1] = {{4, 8, 12, 8}, 1, std::nullopt};
  song.envelopes[2] = {{15, 0, 15, 0, 3}, 4, std::nullopt};
  song.vibratos[0] = {2, 3, 40};
  song.arpeggios[5] = {{0, 4, 7, 12, -12}, 1, 4};
  song.dutyEnvelopes[2] = {{1, 0, 3, 2}, 1, 3};
  song.envelopes[70] = {{9, 8, 7, 6}, 2, 3};
  song.pitchEnvelopes[1].releaseIndex = 2;
  for (Event& event : song.tracks[0].events) event.vibrato = 0;
  song.tracks[1].events[0].arpeggio = 5;
  song.tracks[1].events[0].arpeggioNote = 100;
  song.tracks[1].events[0].dutyEnvelope = 2;
  song.tracks[1].events[1].sweep = 0xA3;
  song.tracks[2].events[2].glideFrames = 6;
  song.tracks[2].events[2].vibrato = 0;
  song.tracks[2].events[2].arpeggio = 5;
  song.tracks[2].events[2].envelope = 70;
  song.tracks[2].events[2].gateFrames = 12;
  song.tracks[3].events[0].dutyEnvelope = 2;
  song.tracks[3].events[1].slideCents = 30;
  song.samples[0] = {std::vector<std::uint8_t>(129, 0x0F), 15};
  song.samples[1] = {std::vector<std::uint8_t>(33, 0xF0), 9};
  return song;
}

struct DriverRun {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> apuWrites;
  std::vector<std::string> faults;
  int deepestStack = 0;
};

DriverRun run(const std::vector<std::uint8_t>& nsf, std::uint8_t ramFill, std::uint8_t a,
              std::uint8_t x, int frames) {
  NsfMachine machine(nsf, ramFill);
  Cpu6502 cpu(machine);
  const DriverImage& driver = driverImage();
  DriverRun result;
  if (auto fault = cpu.call(driver.init, a, x); !fault.empty()) result.faults.push_back(fault);
  for (int frame = 1; frame <= frames && result.faults.empty(); ++frame) {
    if (auto fault = cpu.call(driver.play, 0x5A, 0xA5); !fault.empty()) {
      result.faults.push_back("frame " + std::to_string(frame) + ": " + fault);
    }
  }
  result.apuWrites = machine.apuWrites;
  result.faults.insert(result.faults.end(), machine.faults.begin(), machine.faults.end());
  result.deepestStack = cpu.deepestStack();
  return result;
}

// Run instruction by instruction: nothing but official instructions, none
// that an NSF must not use, writes to the zero page and the APU only, the
// stack only through calls, a few bytes deep, and $4010 without its IRQ bit.
TEST(DriverRunTest, KeepsToTheNsfRulesFrameAfterFrame) {
  const DriverRun result = run(nsfOf(busySong()), 0, 0, 0, 3000);
  for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
  EXPECT_LE(result.deepestStack, 6);  // the return address and two calls deep
  // Every voice was played: its pitch register written.
  for (std::uint16_t pitchRegister : {0x4003, 0x4007, 0x400B, 0x400E, 0x4012}) {
    EXPECT_TRUE(std::any_of(result.apuWrites.begin(), result.apuWrites.end(),
                            [&](const auto& write) { return write.first == pitchRegister; }))
        << std::hex << pitchRegister;
  }
}

// Init may rely on nothing but A and X, and a single song needs neither:
// whatever RAM holds and whatever A and X say, the APU hears the same writes.
TEST(DriverRunTest, DependsOnNothingButItsOwnInit) {
  const DriverRun clean = run(nsfOf(busySong()), 0, 0, 0, 600);
  for (const auto& [fill, a, x] : {std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>{0xA5, 3, 1},
                                   {0xFF, 0xFF, 0xFF},
                                   {0x5A, 0, 1}}) {
    const DriverRun dirty = run(nsfOf(busySong()), fill, a, x, 600);
    EXPECT_TRUE(dirty.faults.empty());
    EXPECT_EQ(dirty.apuWrites, clean.apuWrites) << "RAM filled with " << int(fill);
  }
}

// Four voices of `events` notes, a few bytes each, on pitches drawn at
// random (the same for every count): no run of them comes back, to be
// called or played as a loop.
Song longSong(std::size_t events) {
  Song song;
  for (std::size_t v = 0; v < 4; ++v) {
    std::uint32_t random = 2463534242u + std::uint32_t(v);
    for (std::size_t i = 0; i < events; ++i) {
      random ^= random << 13;
      random ^= random >> 17;
      random ^= random << 5;
      const auto timer = static_cast<std::uint16_t>(v == 3 ? random % 16 : 150 + random % 700);
      Event event = withEnvelope(note(timer, std::uint32_t(2 + (i + v) % 3)), 0);
      event.gateFrames = i % 2;
      song.tracks[v].events.push_back(event);
    }
  }
  song.envelopes[0] = {{15, 12, 9, 7, 5}, std::nullopt, std::nullopt};
  return song;
}

// An album: init maps the banks of the song that A names, and that song then
// plays exactly as its own NSF plays it, whatever RAM holds; a song too long
// for the address space through its tracks' banks, past their first cuts.
TEST(DriverRunTest, EachSongOfAnAlbumPlaysAsItsOwnNsf) {
  Song second = busySong();
  second.tracks[0].events = {note(400, 20), rest(5)};
  second.tracks[0].loop.reset();
  Song third = songOf(Voice::Triangle, {note(500, 30)});
  third.samples = busySong().samples;
  Song fourth = longSong(6000);
  fourth.samples = busySong().samples;
  const std::vector<Song> songs = {busySong(), second, third, fourth};
  const NsfBuild album = buildNsf(songs);
  ASSERT_FALSE(album.image.empty());
  for (std::size_t song = 0; song < songs.size(); ++song) {
    const int frames = song == 3 ? 5000 : 900;
    const DriverRun alone = run(nsfOf(songs[song]), 0, 0, 0, frames);
    const DriverRun banked = run(album.image, 0xA5, static_cast<std::uint8_t>(song), 1, frames);
    for (const std::string& fault : banked.faults)
      ADD_FAILURE() << "song " << song << ": " << fault;
    EXPECT_EQ(banked.apuWrites, alone.apuWrites) << "song " << song;
  }
}

// Bars that repeat back to back on every voice, the first voice's loop
// point inside its repeats, and 600 notes alike on the second (past the 256
// passes a loop holds). With `distinct`, each note names one of 64
// envelopes of the same levels, no two in turn twice (each sample one of
// three samples of the same bytes, no run of them twice in a row): the same
// sound, with nothing to play as a loop or to call.
Song repeatedBars(bool distinct) {
  Song song;
  for (int e = 0; e < 64; ++e) song.envelopes[e] = {{15, 12, 9, 7, 5}, std::nullopt, std::nullopt};
  for (int s = 0; s < 3; ++s) song.samples[s] = {std::vector<std::uint8_t>(129, 0x0F), 15};
  const std::vector<int> envelopes = tambrel::testing::pairsOnceSequence(64);
  const std::vector<int> samples = tambrel::testing::squareFreeSequence(4000);
  std::size_t next = 0;
  const auto voiced = [&](Event event, Voice voice) {
    const bool sample = voice == Voice::Dpcm;
    const auto choice =
        static_cast<std::uint8_t>(distinct ? (sample ? samples : envelopes)[next++] : 0);
    if (sample) {
      event.pitch = choice;
    } else {
      event.envelope = choice;
    }
    return event;
  };
  const std::vector<std::pair<Voice, std::vector<Event>>> bars = {
      {Voice::Pulse1, {note(300, 6), note(250, 6), note(200, 12)}},
      {Voice::Triangle, {note(500, 18), rest(6)}},
      {Voice::Noise, {note(3, 6), note(9, 6), rest(12)}},
      {Voice::Dpcm, {note(0, 12), rest(12)}}};
  for (const auto& [voice, bar] : bars) {
    auto& events = song.tracks[std::size_t(voice)].events;
    for (int repeat = 0; repeat < 40; ++repeat) {
      for (const Event& event : bar) events.push_back(voiced(event, voice));
    }
  }
  for (int i = 0; i < 600; ++i)
    song.tracks[1].events.push_back(voiced(note(190, 3), Voice::Pulse2));
  song.tracks[0].loop = Loop{7, {6 * 4, 1}, {24 * 40 - 6 * 4, 1}, {}};
  return song;
}

TEST(DriverRunTest, RepeatsPlayAsLoopsAsTheSameEventsWithoutRepeats) {
  const NsfBuild looped = buildNsf(repeatedBars(false));
  const NsfBuild plain = buildNsf(repeatedBars(true));
  ASSERT_FALSE(looped.image.empty());
  ASSERT_FALSE(plain.image.empty());
  // The samples stand at $C000 in both: the song data ends at its last byte
  // that is not 0 before them.
  const auto dataEnd = [](const std::vector<std::uint8_t>& nsf) {
    const auto data = nsf.begin() + 128;
    return std::find_if(std::make_reverse_iterator(data + 0x4000), std::make_reverse_iterator(data),
                        [](std::uint8_t byte) { return byte != 0; })
        .base();
  };
  EXPECT_LT(dataEnd(looped.image) - looped.image.begin() + 1000,
            dataEnd(plain.image) - plain.image.begin())
      << "the repeats as loops";
  const DriverRun heard = run(looped.image, 0xA5, 0, 0, 3000);
  for (const std::string& fault : heard.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(heard.apuWrites, run(plain.image, 0, 0, 0, 3000).apuWrites);
}

// Phrases in several places that do not follow each other: on two voices,
// inside a repeat played as a loop, at the first voice's loop point, and
// across the triangle's loop point, where no call may hold it. With
// `distinct`, each note names one of 64 envelopes of the same levels, in
// turn: the same sound, with nothing to call.
Song sharedPhrases(bool distinct) {
  Song song;
  for (int e = 0; e < 64; ++e) song.envelopes[e] = {{15, 12, 9, 7, 5}, std::nullopt, std::nullopt};
  song.samples[0] = {std::vector<std::uint8_t>(129, 0x0F), 15};
  const std::vector<int> envelopes = tambrel::testing::pairsOnceSequence(64);
  std::size_t next = 0;
  const std::vector<Event> phrase = {note(300, 6), note(250, 6),  note(200, 12), note(180, 6),
                                     rest(6),      note(160, 12), note(300, 3),  note(320, 3),
                                     note(340, 6), note(250, 18), note(200, 4),  note(180, 2)};
  const std::vector<Event> drums = {note(3, 6), note(9, 6),  rest(6), note(3, 3),
                                    note(3, 3), note(12, 6), rest(6), note(9, 12)};
  const auto bar = [](std::uint16_t pitch) {
    return std::vector<Event>{note(pitch, 8), note(pitch + 40, 8), rest(8)};
  };
  const auto play = [&](Voice voice, const std::vector<std::vector<Event>>& parts) {
    Track& track = song.tracks[std::size_t(voice)];
    for (const std::vector<Event>& part : parts) {
      for (Event event : part) {
        if (event.kind == Event::Kind::Note && voice != Voice::Dpcm) {
          event.envelope = std::uint8_t(distinct ? envelopes[next++ % envelopes.size()] : 0);
        }
        track.events.push_back(event);
      }
    }
  };
  const auto loopFrom = [&](Voice voice, std::size_t firstEvent) {
    Track& track = song.tracks[std::size_t(voice)];
    std::uint64_t start = 0, total = 0;
    for (std::size_t i = 0; i < track.events.size(); ++i) {
      if (i == firstEvent) start = total;
      total += track.events[i].frames;
    }
    track.loop = Loop{firstEvent, {start, 1}, {total - start, 1}, {}};
  };
  play(Voice::Pulse1, {bar(400), phrase, bar(500), phrase, bar(420), phrase, bar(420), phrase,
                       bar(420), phrase, bar(600)});
  // The loop point at the last phrase's first note.
  loopFrom(Voice::Pulse1, song.tracks[0].events.size());
  play(Voice::Pulse1, {phrase, bar(700)});
  play(Voice::Pulse2, {bar(450), bar(460), phrase, bar(470), phrase});
  play(Voice::Triangle, {bar(800), phrase, bar(810), phrase, bar(820)});
  loopFrom(Voice::Triangle, 3 + phrase.size() + 3 + 4);
  play(Voice::Noise, {drums, bar(5), drums, bar(6), drums, bar(7)});
  loopFrom(Voice::Noise, 0);
  play(Voice::Dpcm, {{note(0, 12), rest(12), note(0, 6), rest(18)},
                     bar(0),
                     {note(0, 12), rest(12), note(0, 6), rest(18)}});
  return song;
}

TEST(DriverRunTest, SharedPhrasesPlayAsCallsAsTheSameEventsWithoutThem) {
  const NsfBuild called = buildNsf(sharedPhrases(false));
  const NsfBuild plain = buildNsf(sharedPhrases(true));
  ASSERT_FALSE(called.image.empty());
  ASSERT_FALSE(plain.image.empty());
  const DriverRun heard = run(called.image, 0xA5, 0, 0, 3000);
  for (const std::string& fault : heard.faults) ADD_FAILURE() << fault;
  EXPECT_LE(heard.deepestStack, 6);
  EXPECT_EQ(heard.apuWrites, run(plain.image, 0, 0, 0, 3000).apuWrites);
}

// A banked song: its tracks, cut into banks, play as the same tracks uncut
// in a song that needs no banks, whatever RAM holds, within the NSF rules.
TEST(DriverRunTest, BankedTracksPlayAsTheSameTracksUncut) {
  const NsfBuild banked = buildNsf(longSong(6000));
  ASSERT_FALSE(banked.image.empty());
  ASSERT_TRUE(std::any_of(banked.image.begin() + 0x70, banked.image.begin() + 0x78,
                          [](std::uint8_t bank) { return bank != 0; }));
  const NsfBuild uncut = buildNsf(longSong(1700));
  ASSERT_TRUE(std::all_of(uncut.image.begin() + 0x70, uncut.image.begin() + 0x78,
                          [](std::uint8_t bank) { return bank == 0; }));
  // 1700 events of 3 frames on average, 3 to 4 bytes each: past every
  // track's first cut, at 4090 bytes.
  const DriverRun cut = run(banked.image, 0xA5, 0, 0, 5000);
  for (const std::string& fault : cut.faults) ADD_FAILURE() << fault;
  EXPECT_LE(cut.deepestStack, 6);
  EXPECT_EQ(cut.apuWrites, run(uncut.image, 0, 0, 0, 5000).apuWrites);
}

// A banked song of four voices: bars that repeat back to back between runs
// of one-frame notes drawn at random, each naming one of three envelopes of
// the same levels. With `distinct`, the bars' notes name them too, no run
// of them twice in a row: the same sound, with nothing to play as a loop.
Song bankedRepeats(bool distinct) {
  Song song;
  for (int e = 0; e < 3; ++e) song.envelopes[e] = {{15, 12, 9, 7, 5}, std::nullopt, std::nullopt};
  const std::vector<int> which = tambrel::testing::squareFreeSequence(40000);
  std::size_t next = 0;
  std::uint32_t random = 2463534242u;
  for (std::size_t v = 0; v < 4; ++v) {
    std::vector<Event>& events = song.tracks[v].events;
    for (std::size_t section = 0; section < 120; ++section) {
      for (int i = 0; i < 30; ++i) {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        const auto pitch = std::uint16_t(v == 3 ? random % 16 : 150 + random % 600);
        events.push_back(withEnvelope(note(pitch, 1), std::uint8_t(random / 16 % 3)));
      }
      const auto bar = std::uint16_t(v == 3 ? section % 16 : 150 + 7 * section);
      for (int pass = 0; pass < 6; ++pass) {
        for (std::uint16_t step = 0; step < 8; ++step) {
          const auto choice = std::uint8_t(distinct ? which[next++] : 0);
          events.push_back(
              withEnvelope(note(v == 3 ? (bar + step) % 16 : bar + 20 * step, 2), choice));
        }
      }
    }
  }
  return song;
}

// Loops in banked tracks: each lies in one bank, and the song plays as the
// same song without them, past the tracks' first cuts.
TEST(DriverRunTest, BankedTracksPlayTheirRepeatsAsLoopsAsTheSameEventsWithout) {
  const NsfBuild looped = buildNsf(bankedRepeats(false));
  const NsfBuild plain = buildNsf(bankedRepeats(true));
  ASSERT_FALSE(looped.image.empty());
  ASSERT_FALSE(plain.image.empty());
  ASSERT_TRUE(std::any_of(looped.image.begin() + 0x70, looped.image.begin() + 0x78,
                          [](std::uint8_t bank) { return bank != 0; }));
  EXPECT_LT(looped.image.size() + 4 * 0x1000, plain.image.size()) << "the repeats as loops";
  const DriverRun heard = run(looped.image, 0xA5, 0, 0, 12000);
  for (const std::string& fault : heard.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(heard.apuWrites, run(plain.image, 0, 0, 0, 12000).apuWrites);
}

}  // namespace
}  // namespace tambrel::driver::testing
