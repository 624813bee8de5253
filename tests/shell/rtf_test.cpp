// The RTF reader on the constructs the help file uses and on input that is not well formed.

#include "shell/rtf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kelvora::shell {
namespace {

// Joins every run's text in order, so a test can check a block's words without caring how format
// changes split them into runs.
std::string runsText(const RtfRuns& runs) {
  std::string t;
  for (const RtfRun& r : runs) t += r.text;
  return t;
}

TEST(RtfTest, CharacterFormatsFollowGroupsAndSwitches) {
  const auto doc = parseRtf(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\fs20 plain {\b bold \i both} )"
                            R"(\b on\b0  off \ul under\ulnone  \fs36 big\plain  reset\par})");
  ASSERT_EQ(doc.blocks.size(), 1u);
  const RtfRuns& runs = doc.blocks[0].runs;
  EXPECT_EQ(runsText(runs), "plain bold both on off under big reset");
  struct Expect {
    const char* text;
    RtfFormat format;
  };
  // Brace lists below follow the field order bold, italic, underline, half-points, colour index;
  // \fs20 gives 20 half-points, which is 10 points.
  const RtfFormat plain{false, false, false, 20, 0};
  // The last entry expects RtfFormat{} rather than plain, because \plain also drops the \fs20 size
  // set at the top, not just the switches.
  const Expect expected[] = {
      {"plain ", plain},
      {"bold ", {true, false, false, 20, 0}},
      {"both", {true, true, false, 20, 0}},
      {" ", plain},
      {"on", {true, false, false, 20, 0}},
      {" off ", plain},
      {"under", {false, false, true, 20, 0}},
      {" ", plain},
      {"big", {false, false, false, 36, 0}},
      {" reset", {}},
  };
  // A count mismatch stops the test here, so the loop below never indexes past the end of
  // expected.
  ASSERT_EQ(runs.size(), std::size(expected));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Streaming i into the message names the run that failed.
    EXPECT_EQ(runs[i].text, expected[i].text) << i;
    EXPECT_EQ(runs[i].format, expected[i].format) << i;
  }
}

TEST(RtfTest, EscapesHexAndUnicodeBecomeUtf8) {
  const auto doc = parseRtf(
      R"({\rtf1 a\{b\}c\\d\~e\'e9\'93q\'94 \u8364? \uc2\u-3913xx! \u-10180??\u-8448?? \emdash\par})");
  // \u-3913 is U+F0B7; the pair D83C DF00 (written signed) is U+1F300.
  EXPECT_EQ(plainText(doc),
            "a{b}c\\d\u00a0e\u00e9\u201cq\u201d \u20ac \uf0b7! \U0001F300 \u2014\n");
}

TEST(RtfTest, ColourTableAndColouredRuns) {
  const auto doc = parseRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green128\blue255;})"
                            R"(\cf2 blue\cf1 red\cf0 auto\par})");
  // The empty entry before the first semicolon becomes colour 0, marked automatic, and \cf indexes
  // this table, so \cf2 picks the second explicit colour.
  ASSERT_EQ(doc.colors.size(), 3u);
  EXPECT_TRUE(doc.colors[0].automatic);
  EXPECT_EQ(doc.colors[2].green, 128);
  EXPECT_FALSE(doc.colors[1].automatic);
  const RtfRuns& runs = doc.blocks.at(0).runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].format.color, 2);
  EXPECT_EQ(runs[1].format.color, 1);
  EXPECT_EQ(runs[2].format.color, 0);
}

TEST(RtfTest, ParagraphsLinesTablesAndSkippedDestinations) {
  // The \* and \info groups are dropped whole, so "x" and "T" never reach the text, and the \r\n
  // between control words is not text either.
  const auto doc = parseRtf(
      "{\\rtf1{\\*\\generator x;}{\\info{\\title T}}\\pard\\qc Title\\par\\pard "
      "one\\line two\\tab three\\par\r\n"
      "\\trowd\\cellx2000\\cellx6000\\intbl {\\b Open}\\cell Ctrl+O\\cell\\row"
      "\\trowd\\intbl Save\\cell Ctrl+S\\par more\\cell\\row\\pard after\\par}");
  // Five blocks: the centred title, the one/two/three paragraph, two table rows and "after"; the
  // second \pard ends the centring.
  ASSERT_EQ(doc.blocks.size(), 5u);
  EXPECT_TRUE(doc.blocks[0].centred);
  EXPECT_EQ(runsText(doc.blocks[0].runs), "Title");
  EXPECT_FALSE(doc.blocks[1].centred);
  // \line and \tab become newline and tab characters inside the run text instead of starting new
  // blocks.
  EXPECT_EQ(runsText(doc.blocks[1].runs), "one\ntwo\tthree");
  ASSERT_TRUE(doc.blocks[2].tableRow);
  ASSERT_EQ(doc.blocks[2].cells.size(), 2u);
  EXPECT_EQ(runsText(doc.blocks[2].cells[0]), "Open");
  EXPECT_TRUE(doc.blocks[2].cells[0].at(0).format.bold);
  // Inside a row \par breaks the line within the cell rather than closing the block, and the
  // second \trowd still yields two cells without any \cellx.
  EXPECT_EQ(runsText(doc.blocks[3].cells[1]), "Ctrl+S\nmore");
  EXPECT_EQ(runsText(doc.blocks[4].runs), "after");
}

TEST(RtfTest, BrokenInputStillGivesADocument) {
  // Each input only has to parse without throwing; a hundred thousand nested groups would exhaust
  // the stack in a reader that recursed once per group.
  const std::string cases[] = {"",
                               "plain text",
                               "{\\rtf1 {{{{ unclosed",
                               "}}}} x {",
                               "\\",
                               "\\'",
                               "\\'zz",
                               "\\u",
                               "\\u99999999999999 x",
                               "{\\colortbl\\red999999999999;}",
                               "\\fs-5 a",
                               "\\ud800 lone",
                               std::string(100000, '{') + "deep" + std::string(100000, '}')};
  // Whatever the input, every run keeps a size of at least 2 half-points, so \fs-5 and overflowing
  // numbers must never reach a stored format.
  for (const std::string& c : cases) {
    const auto doc = parseRtf(c);
    for (const RtfBlock& b : doc.blocks)
      for (const RtfRun& r : b.runs) EXPECT_GE(r.format.halfPoints, 2) << c.substr(0, 40);
  }
  EXPECT_EQ(plainText(parseRtf("plain text")), "plain text\n");
  // Groups that never close still give up their text, ended by the paragraph's newline.
  EXPECT_EQ(plainText(parseRtf(std::string(100000, '{') + "deep")), "deep\n");
}

// The shipped help file: headings, bold runs and the table of commands come through.
TEST(RtfTest, TheHelpFileReads) {
  // The file is opened in binary mode so its bytes reach the parser unchanged.
  std::ifstream in(std::string(KELVORA_SOURCE_DATA) + "/help.rtf", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // Checks that the file really is RTF before parsing, so a failure below points at the reader
  // rather than at the file that was read.
  ASSERT_TRUE(bytes.str().starts_with("{\\rtf1"));
  const auto doc = parseRtf(bytes.str());
  const std::string text = plainText(doc);
  // A backslash or brace in the plain text would mean a control word or a group delimiter leaked
  // through as text.
  EXPECT_EQ(text.find('\\'), std::string::npos) << "a control word came through as text";
  EXPECT_EQ(text.find('{'), std::string::npos);
  int headings = 0, boldRuns = 0, rows = 0;
  for (const RtfBlock& b : doc.blocks) {
    if (b.tableRow) {
      ++rows;
      continue;
    }
    // Counts a heading as a non-table block whose first run is bold and at least 28 half-points,
    // which is 14 points.
    if (!b.runs.empty() && b.runs[0].format.bold && b.runs[0].format.halfPoints >= 28) ++headings;
    // Adding the bool counts each bold run as 1.
    for (const RtfRun& r : b.runs) boldRuns += r.format.bold;
  }
  EXPECT_GE(headings, 10);
  EXPECT_GE(boldRuns, 30);
  EXPECT_GE(rows, 10);
  for (const char* must : {"Kelvora Help", "Ctrl+O", "Ctrl+S", "Space", "F1", "Ctrl+Z",
                           "kelvora-cli", "Properties", "Apply Changes", "Adjust Amplitude",
                           "Echo F/X", "Play List", "Music Notes", "16 Track Mixer"})
    EXPECT_NE(text.find(must), std::string::npos) << must;
}

}  // namespace
}  // namespace kelvora::shell
