// Where Open's and Save's dialogs start and what they offer: the document's folder, the files
// opened last, the document's own name; and what a Save writes once Erase has emptied the
// document.

#include <filesystem>

#include "core/numeric.h"
#include "fileio/command_fixture.h"

namespace kelvora::fileio {
namespace {

using testing::Bytes;

class DialogTest : public testing::CommandTest {
 protected:
  std::string wav(const std::string& name) {
    return dir.write(name, testing::canonicalWav(2, 44100, 16, Bytes(4 * 44100, 3)));
  }
  // Open with its dialog, cancelled: the dialog as it was shown.
  platform::FileDialog openDialog() {
    prompts.choose(std::nullopt);
    EXPECT_EQ(open(state, services), OpenResult::Cancelled);
    return prompts.shown().back().dialog;
  }
};

TEST_F(DialogTest, OpenStartsInTheDocumentsFolderAndOffersTheFilesOpenedLast) {
  EXPECT_TRUE(openDialog().folder.empty());  // no file yet: the dialog's own choice
  EXPECT_TRUE(openDialog().recent.empty());
  const std::string a = wav("a.wav");
  std::filesystem::create_directory(dir.path("sub"));
  const std::string b = wav("sub/b.wav");
  ASSERT_EQ(openPath(a), OpenResult::Loaded);
  ASSERT_EQ(openPath(b), OpenResult::Loaded);
  // A file that fails to open is not offered again.
  EXPECT_EQ(openBytes("broken.wav", Bytes{'R', 'I', 'F', 'F'}), OpenResult::Failed);
  EXPECT_EQ(state.recentFiles, (std::vector<std::string>{b, a}));
  ASSERT_EQ(openPath(b), OpenResult::Loaded);  // opened again: once, still first
  ASSERT_EQ(openPath(a), OpenResult::Loaded);
  const platform::FileDialog d = openDialog();
  EXPECT_EQ(d.folder, dir.path("").parent_path().string());
  EXPECT_EQ(d.recent, (std::vector<std::string>{a, b}));
}

TEST(RecentFiles, TheNewestTenAreKeptOnceEach) {
  AppState state;
  for (int i = 1; i <= 12; ++i) rememberOpened(state, "/m/" + std::to_string(i) + ".wav");
  rememberOpened(state, "/m/5.wav");
  EXPECT_EQ(state.recentFiles,
            (std::vector<std::string>{"/m/5.wav", "/m/12.wav", "/m/11.wav", "/m/10.wav", "/m/9.wav",
                                      "/m/8.wav", "/m/7.wav", "/m/6.wav", "/m/4.wav", "/m/3.wav"}));
}

TEST_F(DialogTest, SaveProposesTheDocumentsNameInItsFolder) {
  struct Row {
    const char* what;
    std::string filePath;
    std::string docName;
    std::string proposed;
  };
  const Row rows[] = {
      {"opened from a file", "/music/takes/t.wav", "t.wav", "/music/takes/t.wav"},
      {"at the root", "/t.wav", "t.wav", "/t.wav"},
      {"made here (no file)", "", "untitled.wav", "untitled.wav"},
  };
  for (const Row& r : rows) {
    state.doc.filePath = r.filePath;
    state.doc.docName = r.docName;
    prompts.choose(std::nullopt);
    EXPECT_FALSE(save(state, services)) << r.what;
    EXPECT_EQ(prompts.shown().back().kind, "save") << r.what;
    EXPECT_EQ(prompts.shown().back().dialog.startPath, r.proposed) << r.what;
  }
}

// Erase empties the document: Total shows 0:00, and a Save writes a whole WAV file of the old
// format without samples, which opens again as such.
TEST_F(DialogTest, SaveAfterEraseWritesAnEmptyFileOfTheOldFormat) {
  ASSERT_EQ(openBytes("in.wav", testing::canonicalWav(1, 22050, 8, Bytes(22050 * 3, 200))),
            OpenResult::Loaded);
  EXPECT_EQ(state.texts.total, "0:03");
  eraseWaveform(state);
  EXPECT_EQ(state.texts.total, "0:00");
  EXPECT_EQ(state.doc.lengthSeconds, 0);
  const std::string out = dir.path("erased.wav").string();
  ASSERT_TRUE(saveTo(state, services, out));

  const Bytes file = testing::readFile(out);
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(testing::le32At(file, 4), file.size() - 8);  // the RIFF size covers the file
  AppState reopened;
  platform::Services again{prompts, loop};
  reopened.doc.pendingPath = out;
  ASSERT_EQ(open(reopened, again), OpenResult::Loaded);
  EXPECT_EQ(reopened.doc.channels, 1);
  EXPECT_EQ(reopened.doc.bitsPerSample, 8);
  EXPECT_EQ(reopened.doc.sampleRate, 22050);
  EXPECT_EQ(reopened.doc.audioBytes, 0);
  EXPECT_EQ(reopened.texts.total, "0:00");
}

}  // namespace
}  // namespace kelvora::fileio
