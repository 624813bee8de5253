// The ".plf" reader and writer: how lines become entries, and lists that survive a round trip.

#include <gtest/gtest.h>

#include "playlist/list_file.h"
#include "support/test_files.h"

namespace kelvora::playlist {
namespace {

using Tracks = std::vector<std::string>;

// A row holds the test's name, the file's raw bytes and the entries expected from them.
struct ReadRow {
  const char* name;
  std::string text;
  Tracks tracks;
};

class ReadList : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadList, SplitsAtLineEndsOnly) {
  EXPECT_EQ(parseList(GetParam().text), GetParam().tracks);
}

// A line wrapped in quotes loses them, but a lone quote stays a path. A CR followed by CR LF
// leaves a blank line between. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadList,
    ::testing::Values(
        ReadRow{"TwoLinesCrLf", "C:\\a.wav\r\nD:\\b c.mp3\r\n", {"C:\\a.wav", "D:\\b c.mp3"}},
        ReadRow{"CommaStaysInThePath", "C:\\x,y.wav\r\n", {"C:\\x,y.wav"}},
        ReadRow{"QuotesAreDropped",
                "\"/m/b c.mp3\"\r\n\"/m/x,y.wav\"\r\n",
                {"/m/b c.mp3", "/m/x,y.wav"}},
        ReadRow{"LeadingBlanksSkipped", "  \t/m/a.wav\r\n", {"/m/a.wav"}},
        ReadRow{"TrailingBlanksKept", "/m/a.wav \r\n", {"/m/a.wav "}},
        ReadRow{"BlankLinesHoldNoEntry",
                "\r\n/m/a.wav\r\n\r\n   \r\n\"\"\r\n/m/b.wav\r\n\r\n",
                {"/m/a.wav", "/m/b.wav"}},
        ReadRow{"NoFinalLineEnd", "/m/a.wav\r\n/m/b.wav", {"/m/a.wav", "/m/b.wav"}},
        ReadRow{"CrOnly", "/m/a.wav\r/m/b.wav\r", {"/m/a.wav", "/m/b.wav"}},
        ReadRow{"LfOnly", "/m/a.wav\n/m/b.wav\n", {"/m/a.wav", "/m/b.wav"}},
        ReadRow{"CrThenCrLfIsABlankLine", "/m/a.wav\r\r\n/m/b.wav", {"/m/a.wav", "/m/b.wav"}},
        ReadRow{"ByteOrderMarkSkipped", "\xEF\xBB\xBF/m/a.wav\r\n", {"/m/a.wav"}},
        ReadRow{"OneQuoteIsAPath", "\"\r\n", {"\""}}, ReadRow{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain path is written bare, and an empty list gives empty text.
TEST(WriteList, EachPathEndsInCrLf) {
  EXPECT_EQ(formatList({"C:\\a.wav", "D:\\b c.mp3"}), "C:\\a.wav\r\nD:\\b c.mp3\r\n");
  EXPECT_EQ(formatList({}), "");
}

TEST(WriteList, PathsTheReaderWouldChangeSurviveARoundTrip) {
  // Leading blanks, surrounding quotes, a lone quote and a leading byte order mark would each
  // change if written bare. formatList must write them so that parseList gives back the same text.
  const Tracks tracks{"/m/x,y.wav",   " /m/lead.wav",  "\t/m/tab.wav",
                      "\"/m/q.wav\"", "/m/trail.wav ", "/m/\"inner\".wav",
                      "\"",           "/m/ü.mp3",      "\xEF\xBB\xBFm/bom.mp3"};
  EXPECT_EQ(parseList(formatList(tracks)), tracks);
}

TEST(WriteList, FileRoundTripAndRefusals) {
  testing::ScratchDir dir;
  const Tracks tracks{"/m/x,y.wav", "\"/m/q.wav\"", "/music/track03.cda"};
  const auto file = dir.path("list.plf");
  // An empty string means success; otherwise the string describes the problem.
  EXPECT_EQ(writeList(file, tracks), "");
  EXPECT_EQ(readList(file), tracks);

  // A path with a line end cannot be one line: nothing is written and the old file stays.
  const std::string problem = writeList(file, {"/m/a.wav", "/m/two\nlines.wav"});
  // The problem text quotes the offending path. The old list still reads back, so the refusal
  // comes before the file is touched.
  EXPECT_NE(problem.find("/m/two\nlines.wav"), std::string::npos) << problem;
  EXPECT_EQ(readList(file), tracks);

  // A missing file gives no value, which is not the same as an empty list.
  EXPECT_FALSE(readList(dir.path("absent.plf")).has_value());
  // Writing into a folder that does not exist fails with a problem text.
  EXPECT_NE(writeList(dir.path("no/such/folder/x.plf"), tracks), "");
}

// The longest line a list holds is the longest path; one byte more and the file is not a list.
// The line named counts CR, LF and CR LF as one line end each.
TEST(ReadList, ALineLongerThanAnyPathIsRefused) {
  testing::ScratchDir dir;
  const std::string longest(kLongestLine, 'p');
  struct Row {
    const char* name;
    std::string text;
    std::optional<Tracks> tracks;
    std::string problem;
  };
  // 4097 bytes, one past the longest line allowed.
  const std::string tooLong = std::string(kLongestLine + 1, 'p');
  const std::string refused = " is longer than any path (4096 bytes): it is not a play list";
  const std::vector<Row> rows = {
      {"longest", "/m/a.wav\r\n" + longest + "\r\n", Tracks{"/m/a.wav", longest}, ""},
      {"one more", "/m/a.wav\r\n" + tooLong + "\r\n", std::nullopt, "Line 2" + refused},
      {"after CR, LF and CR LF", "a\rb\nc\r\n" + tooLong, std::nullopt, "Line 4" + refused},
      {"blank lines count", "\r\n\r\n\n" + tooLong, std::nullopt, "Line 4" + refused},
      {"no line end", tooLong, std::nullopt, "Line 1" + refused},
  };
  EXPECT_EQ(kLongestLine, 4096u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto file = dir.path("list.plf");
    // The file is removed first, so each row is written to a fresh file.
    std::filesystem::remove(file);
    dir.write("list.plf", testing::Bytes(r.text.begin(), r.text.end()));
    std::string problem;
    // A refused file gives no value and fills in the problem; an accepted one leaves the problem
    // empty.
    EXPECT_EQ(readList(file, &problem), r.tracks);
    EXPECT_EQ(problem, r.problem);
  }
}

}  // namespace
}  // namespace kelvora::playlist
