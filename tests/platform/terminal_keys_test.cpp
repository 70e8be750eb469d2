// Terminal byte sequences into PC key codes, as xterm, tmux, screen, rxvt
// and the Linux console send them.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/terminal_keys.h"

namespace pelm::platform {
namespace {

using Outcome = TerminalKeyDecoder::Outcome;

struct KeyCase {
  std::string bytes;
  Key key;
};

std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) out += "\\e";
    else if (c < 32 || c >= 127) out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    else out += static_cast<char>(c);
  }
  return out;
}

// Every sequence is decoded whole, and only it: what follows stays.
void ExpectKeys(const TerminalKeyDecoder& decoder, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    for (const std::string& tail : {std::string(), std::string("x")}) {
      auto r = decoder.Decode(c.bytes + tail, true);
      ASSERT_EQ(r.outcome, Outcome::kKey) << Show(c.bytes + tail);
      EXPECT_EQ(r.key, c.key) << Show(c.bytes) << " gave " << KeyName(r.key);
      EXPECT_EQ(r.length, c.bytes.size()) << Show(c.bytes + tail);
    }
  }
}

TEST(TerminalKeys, KeysTheProgramNames) {
  ExpectKeys(TerminalKeyDecoder(true), {
      // F1-F10: xterm, vt220 / rxvt, the Linux console.
      {"\eOP", keys::F(1)}, {"\eOQ", keys::F(2)}, {"\eOR", keys::F(3)}, {"\eOS", keys::F(4)},
      {"\e[11~", keys::F(1)}, {"\e[14~", keys::F(4)}, {"\e[15~", keys::F(5)}, {"\e[17~", keys::F(6)},
      {"\e[18~", keys::F(7)}, {"\e[19~", keys::F(8)}, {"\e[20~", keys::F(9)}, {"\e[21~", keys::F(10)},
      {"\e[[A", keys::F(1)}, {"\e[[C", keys::F(3)}, {"\e[[E", keys::F(5)},
      // Cursor keys in normal and application mode, and the editing keys.
      {"\e[A", keys::Up}, {"\eOA", keys::Up}, {"\e[B", keys::Down}, {"\eOB", keys::Down},
      {"\e[C", keys::Right}, {"\e[D", keys::Left}, {"\eOD", keys::Left},
      {"\e[H", keys::Home}, {"\eOH", keys::Home}, {"\e[1~", keys::Home}, {"\e[7~", keys::Home},
      {"\e[F", keys::End}, {"\eOF", keys::End}, {"\e[4~", keys::End}, {"\e[8~", keys::End},
      {"\e[5~", keys::PgUp}, {"\e[6~", keys::PgDn}, {"\e[2~", keys::Ins}, {"\e[3~", keys::Del},
      {"\e[Z", keys::ShiftTab},
      // Alt as an Esc prefix, in either case.
      {"\eg", keys::AltG}, {"\eG", keys::AltG}, {"\eh", keys::AltH}, {"\ev", keys::AltV},
      // ALT+function keys: xterm's modifier, and Esc before the key (rxvt).
      {"\e[15;3~", keys::AltF5}, {"\e[17;3~", keys::AltF6}, {"\e[21;3~", keys::AltF10},
      {"\e\e[15~", keys::AltF5}, {"\e\e[17~", keys::AltF6}, {"\e\e[21~", keys::AltF10},
      {"\e[15;4~", keys::AltF5},  // Shift+Alt: Alt wins
      // Characters.
      {"a", Key::Char('a')}, {"Q", Key::Char('Q')}, {"\r", keys::Enter}, {"\t", keys::Tab},
      {"\x7f", keys::Backspace}, {"\b", keys::Backspace}, {"\x03", Key::Char(3)},
      {"\u00E9", Key::Char(130)}, {"\u00BD", Key::Char(171)}, {"\u00C7", Key::Char(128)},
      {"\u2591", Key::Char(176)}, {"\u00A0", Key::Char(255)},
  });
}

TEST(TerminalKeys, AlternativesForKeysTerminalsKeep) {
  ExpectKeys(TerminalKeyDecoder(true), {
      // Esc (or Alt) with a digit: F1 ... F10.
      {"\e1", keys::F(1)}, {"\e2", keys::F(2)}, {"\e5", keys::F(5)}, {"\e9", keys::F(9)}, {"\e0", keys::F(10)},
      // Ctrl+F5, Ctrl+F6, Ctrl+F10: ALT+F5, ALT+F6, ALT+F10 (xterm and rxvt).
      {"\e[15;5~", keys::AltF5}, {"\e[17;5~", keys::AltF6}, {"\e[21;5~", keys::AltF10},
      {"\e[15^", keys::AltF5}, {"\e[17^", keys::AltF6}, {"\e[21^", keys::AltF10},
      // Shift+F5, Shift+F6, Shift+F10: the same (xterm; the Linux console and rxvt).
      {"\e[15;2~", keys::AltF5}, {"\e[17;2~", keys::AltF6}, {"\e[21;2~", keys::AltF10},
      {"\e[28~", keys::AltF5}, {"\e[29~", keys::AltF6}, {"\e[34~", keys::AltF10},
      // Esc (or Alt) with Tab: Shift+Tab, which the Linux console does not send.
      {"\e\t", keys::ShiftTab},
      // Esc and then the key in one burst.
      {"\e\eOP", Key::Ext(104)}, {"\e\e[[E", Key::Ext(108)},
  });
}

TEST(TerminalKeys, OtherModifiedKeysKeepTheirPcCodes) {
  ExpectKeys(TerminalKeyDecoder(true), {
      {"\e[1;2P", Key::Ext(84)},   {"\e[18;2~", Key::Ext(90)},  {"\e[1;5P", Key::Ext(94)},
      {"\e[1;3P", Key::Ext(104)},  {"\e[1;3S", Key::Ext(107)},  {"\e[18;3~", Key::Ext(110)},
      {"\e[23~", Key::Ext(133)},   {"\e[25~", Key::Ext(86)},    {"\e[33~", Key::Ext(92)},
        {"\e[24;3~", Key::Ext(140)}, {"\eO3P", Key::Ext(104)},
      {"\e[1;5D", Key::Ext(115)},  {"\e[1;5C", Key::Ext(116)},  {"\e[1;5H", Key::Ext(119)},
      {"\e[1;3A", Key::Ext(152)},  {"\e[1;3B", Key::Ext(160)},  {"\e[3;5~", Key::Ext(147)},
      {"\e[1;2A", keys::Up},       {"\e[7$", keys::Home},       {"\e[5;3~", Key::Ext(153)},
      {"\e\e[A", Key::Ext(152)},   {"\e\e[3~", Key::Ext(163)},
      // Extended keyboard protocols: CSI u and xterm's modifyOtherKeys.
      {"\e[103;3u", keys::AltG},   {"\e[27;3;104~", keys::AltH}, {"\e[9;2u", keys::ShiftTab},
      {"\e[97;5u", Key::Char(1)},  {"\e[233u", Key::Char(130)},
      // ALT with the other keys that have a scan code.
      {"\eq", Key::Ext(16)},       {"\ep", Key::Ext(25)},       {"\ea", Key::Ext(30)},
      {"\el", Key::Ext(38)},       {"\ez", Key::Ext(44)},       {"\em", Key::Ext(50)},
      {"\e-", Key::Ext(130)},      {"\e=", Key::Ext(131)},
      // The numeric keypad in application mode.
      {"\eOM", keys::Enter},       {"\eOp", Key::Char('0')},    {"\eOy", Key::Char('9')},
      {"\eOk", Key::Char('+')},
  });
}

TEST(TerminalKeys, AltLettersHaveTheirScanCodes) {
  const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      EXPECT_EQ(AltKeyFor(rows[r][i]), Key::Ext(first[r] + static_cast<int>(i))) << rows[r][i];
      EXPECT_EQ(AltKeyFor(rows[r][i] - 'a' + 'A'), Key::Ext(first[r] + static_cast<int>(i))) << rows[r][i];
    }
  }
  EXPECT_EQ(AltKeyFor('!'), std::nullopt);
  EXPECT_EQ(AltKeyFor(0xE9), std::nullopt);
}

// A lone Esc, and the starts of sequences: they wait for more while more may
// come, and are settled once nothing more will.
TEST(TerminalKeys, StartsOfSequencesWaitThenSettle) {
  TerminalKeyDecoder decoder(true);
  struct Case {
    std::string bytes;
    Outcome outcome;  // once nothing more follows
    Key key;
    std::size_t length;
  };
  for (const Case& c : {
           Case{"\e", Outcome::kKey, keys::Esc, 1},
           Case{"\e[", Outcome::kKey, Key::Ext(26), 2},  // ALT+[
           Case{"\eO", Outcome::kKey, Key::Ext(24), 2},  // ALT+O
           Case{"\e\e", Outcome::kKey, keys::Esc, 1},
           Case{"\e\e[1", Outcome::kKey, keys::Esc, 1},
           Case{"\e[15", Outcome::kSkip, {}, 4},
           Case{"\e[15;3", Outcome::kSkip, {}, 6},
           Case{"\e[[", Outcome::kSkip, {}, 3},
           Case{"\xC3", Outcome::kSkip, {}, 1},
           Case{"\xE2\x94", Outcome::kSkip, {}, 2},
       }) {
    EXPECT_EQ(decoder.Decode(c.bytes, true).outcome, Outcome::kNeedMore) << Show(c.bytes);
    auto r = decoder.Decode(c.bytes, false);
    EXPECT_EQ(r.outcome, c.outcome) << Show(c.bytes);
    EXPECT_EQ(r.length, c.length) << Show(c.bytes);
    if (c.outcome == Outcome::kKey) {
      EXPECT_EQ(r.key, c.key) << Show(c.bytes) << " gave " << KeyName(r.key);
    }
  }
}

TEST(TerminalKeys, WhatMeansNothingIsSkipped) {
  TerminalKeyDecoder decoder(true);
  struct Case {
    std::string bytes;
    std::size_t length;  // skipped
  };
  for (const Case& c : {
           Case{"\e[99~", 5},           // no such key
           Case{"\e[?1;2c", 7},         // a terminal's answer to a query
           Case{"\e[200~", 6},          // start of a bracketed paste
           Case{"\e[1 q", 5},           // with an intermediate byte
           Case{"\e[1\r", 3},           // broken off: the Enter stays
           Case{"\eO\x7f", 2},
           Case{std::string(1, '\0'), 1},
           Case{"\xFF", 1},             // not UTF-8
           Case{"\xC3" "A", 1},         // broken off: the A stays
           Case{"\xC0\x80", 2},         // overlong
           Case{"\xED\xA0\x80", 3},     // a surrogate
       }) {
    auto r = decoder.Decode(c.bytes, true);
    EXPECT_EQ(r.outcome, Outcome::kSkip) << Show(c.bytes) << " gave " << KeyName(r.key);
    EXPECT_EQ(r.length, c.length) << Show(c.bytes);
  }
  // Esc before something that is not a key on its own: Esc, then the rest.
  auto r = decoder.Decode("\e\r", true);
  EXPECT_EQ(r.key, keys::Esc);
  EXPECT_EQ(r.length, 1u);
  r = decoder.Decode("\e\x7f", true);
  EXPECT_EQ(r.key, keys::Esc);
  EXPECT_EQ(r.length, 1u);
}

// A character without a code page 437 form comes as its nearest form, as
// the imports make it: one character as its key, several as one text key;
// one the program cannot take as a text key without characters, which
// every field refuses with the bell. None is skipped.
TEST(TerminalKeys, CharactersBeyondCodePage437ComeAsTheirNearestForm) {
  ExpectKeys(TerminalKeyDecoder(true), {
      {"\u20AC", Key::Text("EUR")},
      {"\u2122", Key::Text("(TM)")},
      {"\u2026", Key::Text("...")},
      {"\u2013", Key::Char('-')},
      {"\u201C", Key::Char('"')},
      {"\u0141", Key::Char('L')},
      {"\u5F20", Key::Text("Zhang")},  // a letter of another script in Latin letters
      {"\u0436", Key::Text("zh")},
      {"\U0001F600", Key::Char('?')},  // no nearer form
      {"\u0301", Key::Text("")},       // a combining accent has none
      {"\u263A", Key::Text("")},       // shown for code 1, but no typing
      {"\u2302", Key::Text("")},       // shown for code 127
      {"\e[8364u", Key::Text("EUR")},   // the extended keyboard protocols
      {"\e[27;1;8211~", Key::Char('-')},
  });
}

TEST(TerminalKeys, WithoutUtf8HighBytesAreAlt) {
  TerminalKeyDecoder decoder(false);
  ExpectKeys(decoder, {
      {"\xE7", keys::AltG}, {"\xE8", keys::AltH}, {"\xF6", keys::AltV}, {"\xB1", keys::F(1)},
      {"\xB0", keys::F(10)}, {"\e[15;3~", keys::AltF5}, {"a", Key::Char('a')},
  });
  auto r = decoder.Decode("\x9B", true);  // Alt+Esc
  EXPECT_EQ(r.outcome, Outcome::kSkip);
  EXPECT_EQ(r.length, 1u);
}

TEST(TerminalKeys, TheTerminalsOwnSequencesComeFirst) {
  // A VT52 sends ESC P for PF1: without its description that is ALT+P.
  TerminalKeyDecoder decoder(true);
  EXPECT_EQ(decoder.Decode("\eP", true).key, Key::Ext(25));
  decoder.AddSequence("\eP", keys::F(1));
  decoder.AddSequence("\e[25~", keys::F(3));
  decoder.AddSequence("", keys::F(9));  // an empty capability teaches nothing
  ExpectKeys(decoder, {{"\eP", keys::F(1)}, {"\e[25~", keys::F(3)}, {"\e[15~", keys::F(5)}, {"a", Key::Char('a')}});
  // A prefix of a learned sequence waits for the rest.
  decoder.AddSequence("\e[2$x", keys::F(7));
  EXPECT_EQ(decoder.Decode("\e[2$", true).outcome, Outcome::kNeedMore);
  ExpectKeys(decoder, {{"\e[2$x", keys::F(7)}});
}

// Whatever arrives, the decoder takes at least one byte and no more than
// there are, and says it needs more only while more may follow.
TEST(TerminalKeys, AnyBytesAreTakenApartSafely) {
  const std::string alphabet = "\e\e\e[[O;;0123456789~^$@ABCDPZuqg\t\r\x7f\x80\xC3\xA9\xE2\x94\x82\xFF";
  std::mt19937 random(2302);
  for (bool utf8 : {true, false}) {
    TerminalKeyDecoder decoder(utf8);
    decoder.AddSequence("\eOP", keys::F(1));
    for (int round = 0; round < 20000; ++round) {
      std::string bytes;
      int length = 1 + static_cast<int>(random() % 12);
      for (int i = 0; i < length; ++i) bytes.push_back(alphabet[random() % alphabet.size()]);
      for (std::string_view rest = bytes; !rest.empty();) {
        auto r = decoder.Decode(rest, false);
        ASSERT_NE(r.outcome, Outcome::kNeedMore) << Show(bytes);
        ASSERT_GE(r.length, 1u) << Show(bytes);
        ASSERT_LE(r.length, rest.size()) << Show(bytes);
        auto waiting = decoder.Decode(rest, true);
        if (waiting.outcome != Outcome::kNeedMore) {
          ASSERT_GE(waiting.length, 1u) << Show(bytes);
          ASSERT_LE(waiting.length, rest.size()) << Show(bytes);
        }
        rest.remove_prefix(r.length);
      }
    }
  }
  // A long run of Escs, as a paste can bring, is one Esc key after another.
  TerminalKeyDecoder decoder(true);
  for (const std::string& run : {std::string(3, '\e'), std::string(200000, '\e')}) {
    auto r = decoder.Decode(run, true);
    EXPECT_EQ(r.outcome, Outcome::kKey) << run.size();
    EXPECT_EQ(r.key, keys::Esc) << run.size();
    EXPECT_EQ(r.length, 1u) << run.size();
  }
}

}  // namespace
}  // namespace pelm::platform
