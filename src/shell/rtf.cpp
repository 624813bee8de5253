/*
 * Parses RTF text into an RtfDocument of paragraph blocks, table-row blocks and a colour table,
 * and flattens such a document to plain text. A Reader walks the input once. It keeps a stack of
 * per-group state that is copied from the enclosing group at each '{' and popped at '}'. Control
 * words change the top state's format, open skipped or colour-table destinations, or end
 * paragraphs, cells and rows. Literal bytes and escapes become UTF-8 and go into the current
 * paragraph or cell, and a new run starts whenever the format differs from the last run's.
 */
#include "shell/rtf.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace kelvora::shell {

namespace {

// Code page 1252, which RTF writers use for \'hh escapes: 0x80 to 0x9f differ from Latin-1.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Writes one code point as one to four UTF-8 bytes; out-of-range values and lone surrogates become
// U+FFFD. For example, U+20AC gives 0xE2 0x82 0xAC.
void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Bytes 0x80 to 0x9F are looked up at index b - 0x80, so 0x93 uses entry 19; every other byte
// keeps its own value as a code point.
char32_t fromCp1252(unsigned char b) {
  return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}

// The -1 tells the \' handler that the escape is not valid hex.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups whose content is not text of the document.
constexpr std::string_view kSkippedDestinations[] = {"fonttbl",
                                                     "stylesheet",
                                                     "info",
                                                     "pict",
                                                     "header",
                                                     "footer",
                                                     "headerl",
                                                     "headerr",
                                                     "footerl",
                                                     "footerr",
                                                     "filetbl",
                                                     "listtable",
                                                     "listoverridetable",
                                                     "revtbl",
                                                     "rsidtbl",
                                                     "generator",
                                                     "xmlnstbl",
                                                     "themedata",
                                                     "colorschememapping",
                                                     "datastore",
                                                     "latentstyles",
                                                     "fldinst",
                                                     "object",
                                                     "nonshppict",
                                                     "bkmkstart",
                                                     "bkmkend"};

// Each '{' copies the enclosing group's entry, so formatting set inside a group is undone at its
// '}'.
struct GroupState {
  RtfFormat format;
  bool skip = false;
  bool colorTable = false;
  int unicodeSkip = 1;  // \uc: fallback characters after each \u
};

// A group nesting deeper than this is read as if flat, so a hostile file cannot exhaust memory.
constexpr std::size_t kMaxDepth = 256;

class Reader {
 public:
  // The base entry stands for text outside any group; a '}' pops only when the stack holds more
  // than this entry, so it stays.
  explicit Reader(std::string_view text) : s_(text) { stack_.emplace_back(); }

  RtfDocument run() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '{') {
        ++pos_;
        // Past the limit no entry is pushed, so the deeper groups share the deepest state until
        // depth falls back to the limit.
        if (stack_.size() < kMaxDepth) stack_.push_back(stack_.back());
        ++depth_;
        // Marks the next token as the group's first, which only the \* symbol checks.
        startOfGroup_ = true;
        continue;
      }
      if (c == '}') {
        ++pos_;
        // A '}' with no open group is ignored.
        if (depth_ > 0) {
          // Groups beyond the depth limit were read without a state of their own.
          if (stack_.size() - 1 == depth_) stack_.pop_back();
          --depth_;
        }
        startOfGroup_ = false;
        continue;
      }
      const bool groupStart = startOfGroup_;
      startOfGroup_ = false;
      if (c == '\\') {
        controlWord(groupStart);
        continue;
      }
      ++pos_;
      // Raw line breaks are layout only; paragraphs end at \par or a backslash-newline.
      if (c == '\r' || c == '\n') continue;
      text(fromCp1252(static_cast<unsigned char>(c)), c);
    }
    // A trailing paragraph is kept only if it has runs.
    endParagraph(false);
    return std::move(doc_);
  }

 private:
  GroupState& state() { return stack_.back(); }

  void text(char32_t c, char raw = 0) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (state().colorTable) {
      // "\red255\green0\blue0;" pushes one colour; a bare ';' pushes a default, automatic entry.
      if (raw == ';') doc_.colors.push_back(color_), color_ = {};
      return;
    }
    if (state().skip) return;
    // A high surrogate that is not directly followed by its low half becomes U+FFFD here.
    flushSurrogate();
    // Plain bytes of a UTF-8 file come through as they are, so a hand-written help file may use
    // UTF-8 directly.
    if (raw != 0 && (static_cast<unsigned char>(raw) & 0x80) != 0) {
      appendRaw(raw);
      return;
    }
    std::string utf8;
    appendUtf8(utf8, c);
    appendText(utf8);
  }

  void appendRaw(char raw) { appendText(std::string(1, raw)); }

  // Text joins the last run when its format equals the current one, otherwise it opens a new run.
  void appendText(const std::string& utf8) {
    RtfRuns& runs = currentRuns();
    if (runs.empty() || !(runs.back().format == state().format))
      runs.push_back({"", state().format});
    runs.back().text += utf8;
  }

  RtfRuns& currentRuns() {
    if (!inTable_) return block_.runs;
    // In a row, text goes to the last cell, and the first cell is created on demand.
    if (row_.cells.empty()) row_.cells.emplace_back();
    return row_.cells.back();
  }

  void flushSurrogate() {
    if (highSurrogate_ == 0) return;
    const char32_t lone = 0xFFFD;
    highSurrogate_ = 0;
    std::string utf8;
    appendUtf8(utf8, lone);
    appendText(utf8);
  }

  void unicode(long value) {
    pendingSkip_ = 0;
    // Inside skipped or colour-table groups nothing is emitted, but the fallback is still
    // consumed.
    if (state().skip || state().colorTable) {
      pendingSkip_ = state().unicodeSkip;
      return;
    }
    auto c = static_cast<char32_t>(value < 0 ? value + 65536 : value);
    if (c >= 0xD800 && c <= 0xDBFF) {
      flushSurrogate();
      highSurrogate_ = c;
    } else if (c >= 0xDC00 && c <= 0xDFFF && highSurrogate_ != 0) {
      const char32_t full = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
      highSurrogate_ = 0;
      std::string utf8;
      appendUtf8(utf8, full);
      appendText(utf8);
    } else {
      flushSurrogate();
      std::string utf8;
      appendUtf8(utf8, c);
      appendText(utf8);
    }
    pendingSkip_ = state().unicodeSkip;
  }

  // An explicit break (\par or backslash-newline) emits even an empty paragraph as a blank line.
  // An implicit one emits only a paragraph with runs. Centring is taken at the moment the
  // paragraph ends.
  void endParagraph(bool explicitBreak) {
    if (inTable_) {
      // A paragraph mark inside a cell breaks the line there.
      if (explicitBreak && !state().skip) appendText("\n");
      return;
    }
    if (!explicitBreak && block_.runs.empty()) return;
    block_.centred = centred_;
    doc_.blocks.push_back(std::move(block_));
    block_ = {};
  }

  // A \cell with no \intbl before it still opens a row. Each cell ends by opening an empty cell
  // for whatever follows.
  void endCell() {
    if (!inTable_) {
      inTable_ = true;
      row_ = {};
      row_.tableRow = true;
    }
    if (row_.cells.empty()) row_.cells.emplace_back();
    // Drop the line break a \par left before \cell.
    auto& runs = row_.cells.back();
    if (!runs.empty() && runs.back().text.ends_with('\n')) runs.back().text.pop_back();
    row_.cells.emplace_back();
  }

  void endRow() {
    if (!inTable_) return;
    // This drops the empty cell opened by the last \cell, so "a\cell b\cell\row" yields the cells
    // a and b.
    if (!row_.cells.empty() && row_.cells.back().empty()) row_.cells.pop_back();
    doc_.blocks.push_back(std::move(row_));
    row_ = {};
    inTable_ = false;
  }

  void startTableText() {
    if (inTable_) return;
    // Text before the first \cell of a row: leave the paragraph and start the row.
    endParagraph(false);
    inTable_ = true;
    row_ = {};
    row_.tableRow = true;
  }

  // Letters are read up to 32, then an optional '-' and digits. One space after the word is its
  // delimiter and is consumed.
  void controlWord(bool groupStart) {
    ++pos_;  // the backslash
    // A backslash at the very end of the input is dropped.
    if (pos_ >= s_.size()) return;
    const char c = s_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      controlSymbol(c, groupStart);
      return;
    }
    const std::size_t start = pos_;
    while (pos_ < s_.size() && pos_ - start < 32 &&
           std::isalpha(static_cast<unsigned char>(s_[pos_])))
      ++pos_;
    const std::string_view word = s_.substr(start, pos_ - start);
    bool hasParam = false, negative = false;
    long param = 0;
    if (pos_ < s_.size() && s_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      // Only the first nine digits count, so "\fs1234567890" reads as 123456789 and cannot
      // overflow a long before clamping.
      if (digits++ < 9) param = param * 10 + (s_[pos_] - '0');
      hasParam = true;
      ++pos_;
    }
    if (negative) param = -param;
    if (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    apply(word, hasParam, param, groupStart);
  }

  void controlSymbol(char c, bool groupStart) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        text(static_cast<unsigned char>(c), c);
        return;
      case '~':
        text(0xA0);
        return;
      case '_':
        text(0x2011);
        return;
      case '-':
        return;  // an optional hyphen
      case '*':
        // Only "{\*\word" marks the group skipped; a \* elsewhere has no effect.
        if (groupStart) state().skip = true;
        return;
      case '\'': {
        // With fewer than two hex digits nothing is emitted, and the characters after \' are read
        // as ordinary text.
        if (pos_ + 1 < s_.size()) {
          const int hi = hexValue(s_[pos_]), lo = hexValue(s_[pos_ + 1]);
          if (hi >= 0 && lo >= 0) {
            pos_ += 2;
            text(fromCp1252(static_cast<unsigned char>(hi * 16 + lo)));
          }
        }
        return;
      }
      case '\n':
      case '\r':
        endParagraph(true);
        return;
      default:
        return;
    }
  }

  // Skipped destinations are checked first. Nested groups inherit the skip flag, so their text is
  // dropped while formatting words still change state.
  void apply(std::string_view word, bool hasParam, long param, bool groupStart) {
    RtfFormat& f = state().format;
    // A toggle with no parameter or a nonzero one turns on, so \b sets bold and \b0 clears it.
    const bool on = !hasParam || param != 0;
    // Bounds the parameter before narrowing to int; each word then applies its own range.
    const int clamped = static_cast<int>(std::clamp(param, -100000L, 100000L));
    if (std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
        std::end(kSkippedDestinations)) {
      state().skip = true;
      return;
    }
    if (state().colorTable) {
      if (word == "red") color_.red = std::clamp(clamped, 0, 255), color_.automatic = false;
      if (word == "green") color_.green = std::clamp(clamped, 0, 255), color_.automatic = false;
      if (word == "blue") color_.blue = std::clamp(clamped, 0, 255), color_.automatic = false;
      return;
    }
    // A second \colortbl discards the colours collected so far.
    if (word == "colortbl") {
      state().colorTable = true;
      doc_.colors.clear();
      color_ = {};
    } else if (word == "b") {
      f.bold = on;
    } else if (word == "i") {
      f.italic = on;
    } else if (word == "ul") {
      f.underline = on;
    } else if (word == "ulnone") {
      f.underline = false;
    } else if (word == "fs") {
      // A bare \fs resets the size to 24 half-points.
      f.halfPoints = hasParam ? std::clamp(clamped, 2, 400) : 24;
    } else if (word == "cf") {
      f.color = std::max(clamped, 0);
    } else if (word == "plain") {
      // Resets only character formatting; centring is kept in centred_.
      f = {};
    } else if (word == "par") {
      endParagraph(true);
    } else if (word == "qc") {
      centred_ = true;
    } else if (word == "pard" || word == "ql" || word == "qj" || word == "qr") {
      centred_ = false;
    } else if (word == "line") {
      text('\n');
    } else if (word == "tab") {
      text('\t');
    } else if (word == "intbl") {
      startTableText();
    } else if (word == "cell") {
      endCell();
    } else if (word == "row") {
      endRow();
    } else if (word == "uc") {
      state().unicodeSkip = std::clamp(clamped, 0, 10);
    } else if (word == "u") {
      if (hasParam) unicode(std::clamp(param, -32768L, 65535L));
    } else if (word == "emdash") {
      text(0x2014);
    } else if (word == "endash") {
      text(0x2013);
    } else if (word == "bullet") {
      text(0x2022);
    } else if (word == "lquote") {
      text(0x2018);
    } else if (word == "rquote") {
      text(0x2019);
    } else if (word == "ldblquote") {
      text(0x201C);
    } else if (word == "rdblquote") {
      text(0x201D);
    }
    (void)groupStart;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::vector<GroupState> stack_;
  std::size_t depth_ = 0;
  bool startOfGroup_ = false;
  int pendingSkip_ = 0;
  char32_t highSurrogate_ = 0;
  RtfColor color_;
  RtfBlock block_;
  RtfBlock row_;
  // Set while row_ is being filled; text and paragraph marks then go to its cells.
  bool inTable_ = false;
  bool centred_ = false;
  RtfDocument doc_;
};

}  // namespace

RtfDocument parseRtf(std::string_view text) {
  return Reader(text).run();
}

// Each block becomes one line, with a row's cells joined by tabs; line breaks inside runs stay in
// place.
std::string plainText(const RtfDocument& doc) {
  std::string out;
  // Appended piece by piece: GCC 12 at -O3 takes "literal + string" for an overlapping copy.
  auto appendRuns = [&out](const RtfRuns& runs) {
    for (const RtfRun& r : runs) out += r.text;
  };
  for (const RtfBlock& b : doc.blocks) {
    if (b.tableRow) {
      for (std::size_t i = 0; i < b.cells.size(); ++i) {
        if (i > 0) out += '\t';
        appendRuns(b.cells[i]);
      }
    } else {
      appendRuns(b.runs);
    }
    out += '\n';
  }
  return out;
}

}  // namespace kelvora::shell
