#pragma once
// A small reader of rich text (RTF) for the help window: paragraphs, bold, italic, underline,
// font sizes, colours, escaped and Unicode characters, and simple tables. Everything else a
// writer may put in the file (fonts, style sheets, pictures, document info) is read over and
// left out. Any input gives a document; text that is not RTF comes through as plain text.

#include <string>
#include <string_view>
#include <vector>

namespace kelvora::shell {

struct RtfFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 24;  // font size in half points (\fs), 12 pt unless the file says otherwise
  int color = 0;        // index into the colour table; 0 is the reader's own text colour
  bool operator==(const RtfFormat&) const = default;
};

// Text of one format, UTF-8. A line break inside a paragraph is '\n', a tab '\t'.
struct RtfRun {
  std::string text;
  RtfFormat format;
};

using RtfRuns = std::vector<RtfRun>;

// A paragraph, or a table row whose cells each hold runs (a paragraph break inside a cell is a
// line break there).
struct RtfBlock {
  RtfRuns runs;
  std::vector<RtfRuns> cells;
  bool tableRow = false;
  bool centred = false;
};

struct RtfColor {
  int red = 0, green = 0, blue = 0;
  bool automatic = true;  // an empty table entry: the reader's own colour
};

struct RtfDocument {
  std::vector<RtfColor> colors;
  std::vector<RtfBlock> blocks;
};

RtfDocument parseRtf(std::string_view text);

// The text of a document without its formats: paragraphs and rows on lines of their own, cells
// separated by tabs.
std::string plainText(const RtfDocument& doc);

}  // namespace kelvora::shell
