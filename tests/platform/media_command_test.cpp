// The media layers' command strings without a device: the words of a command, the reply layouts
// and the texts of the result codes.

#include "platform/media_command.h"

#include <gtest/gtest.h>

namespace kelvora::platform {
namespace {

TEST(MediaCommand, SplitsIntoWordsWithQuotedNamesWhole) {
  struct Row {
    const char* text;
    const char* verb;
    const char* device;
    std::vector<std::string> words;
  };
  // The device is the second word in lower case with its quotes removed. An unclosed quote runs to
  // the end of the text, so "alias myDevice" becomes part of the name. A pair of quotes with
  // nothing between them still counts as a word.
  const Row rows[] = {
      {"play cd", "play", "cd", {"play", "cd"}},
      {"  Play   CD  from 2 ", "play", "cd", {"Play", "CD", "from", "2"}},
      {"open \"/music/My Song.wma\" alias myDevice",
       "open",
       "/music/my song.wma",
       {"open", "/music/My Song.wma", "alias", "myDevice"}},
      {"open \"/music/no end.wma alias myDevice",
       "open",
       "/music/no end.wma alias mydevice",
       {"open", "/music/no end.wma alias myDevice"}},
      {"status cd number of tracks wait",
       "status",
       "cd",
       {"status", "cd", "number", "of", "tracks", "wait"}},
      {"close \"\"", "close", "", {"close", ""}},
  };
  for (const Row& r : rows) {
    const auto c = parseMediaCommand(r.text);
    ASSERT_TRUE(c) << r.text;
    EXPECT_EQ(c->verb, r.verb) << r.text;
    EXPECT_EQ(c->device, r.device) << r.text;
    EXPECT_EQ(c->words, r.words) << r.text;
  }
}

// A quoted "play cd" is a single word, so like "dance" it falls short of two words.
TEST(MediaCommand, FewerThanTwoWordsAreNoCommand) {
  for (const char* text : {"", "   ", "dance", "\"play cd\""})
    EXPECT_FALSE(parseMediaCommand(text)) << text;
}

// word() gives the lower-case form and an empty string past the last word; words keeps the
// original case.
TEST(MediaCommand, WordsReadInLowerCaseAndEmptyPastTheEnd) {
  const auto c = parseMediaCommand("SEEK Cd TO Start");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->word(2), "to");
  EXPECT_EQ(c->word(3), "start");
  EXPECT_EQ(c->words[3], "Start");
  EXPECT_EQ(c->word(4), "");
}

// CD times count 75 frames a second: 150 frames is 2 s, and 61*75+3 frames is 1 min 1 s 3 frames.
// Milliseconds are rounded to the nearest whole, so 0.0126 s gives 12.6, which becomes 13.
TEST(MediaCommand, ReplyLayouts) {
  EXPECT_EQ(cdTime(0), "00:00:00");
  EXPECT_EQ(cdTime(150), "00:02:00");
  EXPECT_EQ(cdTime(61 * 75 + 3), "01:01:03");
  EXPECT_EQ(cdTime(200 * 60 * 75), "99:00:00");  // minutes held to two digits
  EXPECT_EQ(cdTrackTime(2, 0), "02:00:00:00");
  EXPECT_EQ(cdTrackTime(3, 75 + 74), "03:00:01:74");
  EXPECT_EQ(milliseconds(0), "0");
  EXPECT_EQ(milliseconds(1.5), "1500");
  EXPECT_EQ(milliseconds(2.0004), "2000");
  EXPECT_EQ(milliseconds(0.0126), "13");
}

// A known code gives its fixed text, and a non-empty detail follows after a newline. kMediaOk
// drops its detail. An unknown code such as 99 gets the failure text plus its detail.
TEST(MediaCommand, ErrorTextsCarryTheDetailBelow) {
  EXPECT_EQ(mediaErrorText(kMediaOk, "ignored"), "The command was carried out.");
  EXPECT_EQ(mediaErrorText(kMediaNotOpen, ""), "The media device is not open.");
  EXPECT_EQ(mediaErrorText(kMediaCannotOpen, "No such file"),
            "The media file cannot be opened.\nNo such file");
  EXPECT_EQ(mediaErrorText(kMediaFailed, ""), "The media cannot be played.");
  EXPECT_EQ(mediaErrorText(99, "gone"), "The media cannot be played.\ngone");
}

}  // namespace
}  // namespace kelvora::platform
