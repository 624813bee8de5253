#pragma once
// What commands ask of the user: modal message boxes, an input box and the file dialogs.
// The desktop implementation shows Qt dialogs; tests script the answers.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvora::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No };

// Title of a message box when the caller gives none.
inline constexpr const char* kDefaultTitle = "Kelvora";

// A file dialog's filter in the "Description|pattern|Description|pattern" form, and the
// 1-based index of the filter shown first; the dialog writes back the index the user chose.
struct FileDialog {
  FileDialog() = default;
  FileDialog(std::string filter, int filterIndex = 1, std::string startPath = {})
      : filter(std::move(filter)), filterIndex(filterIndex), startPath(std::move(startPath)) {}

  std::string filter;
  int filterIndex = 1;
  std::string startPath;  // the file proposed first, in its folder; empty: the dialog chooses
  std::string folder;     // where the dialog opens when no start path is given; empty: its choice
  std::vector<std::string> recent;  // files offered besides the folder's, newest first
};

class Prompts {
 public:
  virtual ~Prompts() = default;

  virtual Answer message(const std::string& text, Buttons buttons = Buttons::Ok,
                         Icon icon = Icon::None, const std::string& title = kDefaultTitle) = 0;
  // The text typed, or nothing when the user cancels.
  virtual std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                           const std::string& initial) = 0;
  // The chosen path, or nothing when the user cancels.
  virtual std::optional<std::string> openFile(FileDialog& dialog) = 0;
  virtual std::optional<std::string> saveFile(FileDialog& dialog) = 0;
};

}  // namespace kelvora::platform
