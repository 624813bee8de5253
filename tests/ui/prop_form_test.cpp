// The Properties window as a user meets it: opened from the Effects bar's button, edited, applied,
// cancelled and closed; tags applied there reach the file through Save.

#include "ui/prop_form.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/numeric.h"
#include "fileio/commands.h"
#include "fileio/properties.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvora::ui {
namespace {

using testing::Bytes;

// A stereo 16-bit WAV with an INFO list of the four tags and a track number.
Bytes taggedWav() {
  // The LIST chunk's body starts with the list type INFO, followed by one sub-chunk for each tag.
  Bytes info;
  testing::putText(info, "INFO");
  for (const auto& [id, text] : {std::pair{"IART", "Ann Artist"},
                                 {"INAM", "First Light"},
                                 {"IPRD", "Dawn"},
                                 {"IGNR", "Ambient"},
                                 {"ITRK", "7"}}) {
    Bytes body;
    testing::putText(body, text);
    // Each tag text ends with a zero byte inside its sub-chunk.
    body.push_back(0);
    const Bytes c = testing::chunk(id, body);
    info.insert(info.end(), c.begin(), c.end());
  }
  // The data chunk holds six words, three stereo frames, at 22050 Hz.
  return testing::riff({testing::chunk("fmt ", testing::fmtBody(1, 2, 22050, 16)),
                        testing::chunk("data", testing::le16({1, -1, 2, -2, 3, -3})),
                        testing::chunk("LIST", info)});
}

// The command's standard output is returned as one string, and an empty string is returned if
// popen fails.
std::string run(const std::string& command) {
  std::string out;
  // The pclose deleter closes the pipe and reaps the child on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe.get()) != nullptr) out += buf;
  return out;
}

class PropFormTest : public testing::MainWindowFixture {
 protected:
  // The field is looked up as a QLabel first, then as a QLineEdit. If it is neither, a failure is
  // recorded and an empty string returned.
  QString value(PropForm* form, const char* name) {
    auto* label = form->findChild<QLabel*>(name);
    if (label != nullptr) return label->text();
    auto* box = form->findChild<QLineEdit*>(name);
    EXPECT_NE(box, nullptr) << name;
    return box != nullptr ? box->text() : QString();
  }
  QPushButton* button(PropForm* form, const char* name) {
    return form->findChild<QPushButton*>(name);
  }
  // Each press goes through the Prop picture button. The form is then looked up by object name and
  // may be nullptr if none exists.
  PropForm* pressProp() {
    auto* prop = window.findChild<PictureButton*>("Prop");
    EXPECT_NE(prop, nullptr);
    QTest::mouseClick(prop, Qt::LeftButton);
    return window.findChild<PropForm*>("PropForm");
  }
  void openFile(const std::string& path) {
    state.doc.pendingPath = path;
    ASSERT_EQ(fileio::open(state, services), fileio::OpenResult::Loaded);
  }

  testing::ScratchDir dir;
};

TEST_F(PropFormTest, AtStartUpShowsTheDefaultsUnknownDateAndApplyDisabledUntilATagIsEdited) {
  PropForm* form = pressProp();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isModal());
  EXPECT_EQ(form->windowTitle(), "Properties");
  EXPECT_EQ(value(form, "FileName"), "");
  // The number fields carry a leading space, the same form leadingSpace gives in later tests.
  EXPECT_EQ(value(form, "FileSize"), " 0");
  EXPECT_EQ(value(form, "SampleRate"), " 44100");
  EXPECT_EQ(value(form, "Bits"), " 16");
  for (const char* tag : {"Artist", "Title", "Album", "Genre", "DateModified"})
    EXPECT_EQ(value(form, tag), "Unknown") << tag;
  EXPECT_FALSE(button(form, "ApplyChanges")->isEnabled());

  // Typing in one tag box enables Apply but leaves the document unmodified.
  QTest::keyClicks(form->findChild<QLineEdit*>("Genre"), "x");
  EXPECT_TRUE(button(form, "ApplyChanges")->isEnabled());
  EXPECT_FALSE(state.doc.modified);
}

TEST_F(PropFormTest, TagsOfAnOpenedWavEnableApplyAndAppliedTagsAreSavedWithTheTrack) {
  const std::string path = dir.write("tagged.wav", taggedWav());
  openFile(path);
  PropForm* form = pressProp();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(value(form, "FileName").toStdString(), path);
  EXPECT_EQ(value(form, "Artist"), "Ann Artist");
  EXPECT_EQ(value(form, "Album"), "Dawn");
  EXPECT_EQ(value(form, "Track"), "7");
  // FileSize shows the document's dataBytes, not the size of the file on disk.
  EXPECT_EQ(value(form, "FileSize").toStdString(),
            leadingSpace(std::to_string(state.doc.dataBytes)));
  EXPECT_EQ(value(form, "SampleRate"), " 22050");
  EXPECT_EQ(value(form, "DateModified").toStdString(),
            localeDateText(*fileio::fileModifiedTime(path)));
  // After a tagged file is opened, Apply starts enabled with no edit.
  EXPECT_TRUE(button(form, "ApplyChanges")->isEnabled());

  auto* title = form->findChild<QLineEdit*>("Title");
  // Selecting all first makes the typing replace "First Light" rather than add to it.
  title->selectAll();
  QTest::keyClicks(title, "Second Light");
  QTest::mouseClick(button(form, "ApplyChanges"), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(state.doc.tagTitle, "Second Light");
  EXPECT_EQ(state.doc.tagArtist, "Ann Artist");

  const std::string out = dir.path("out.wav").string();
  ASSERT_TRUE(fileio::saveTo(state, services, out));
  // ffprobe reads the saved file independently of the program. The path is wrapped in single
  // quotes for the shell.
  const std::string probed =
      run("ffprobe -v error -show_entries format_tags -of default=nw=1 '" + out + "'");
  EXPECT_NE(probed.find("TAG:title=Second Light"), std::string::npos) << probed;
  EXPECT_NE(probed.find("TAG:artist=Ann Artist"), std::string::npos) << probed;
  EXPECT_NE(probed.find("TAG:album=Dawn"), std::string::npos) << probed;
  EXPECT_NE(probed.find("TAG:genre=Ambient"), std::string::npos) << probed;
  EXPECT_NE(probed.find("TAG:track=7"), std::string::npos) << probed;

  // What `kelvora-cli info` prints for the saved file.
  AppState saved;
  ASSERT_EQ(fileio::inspect(saved, services, out), fileio::OpenResult::Loaded);
  const std::string info = fileio::describeDocument(saved);
  EXPECT_NE(info.find("Title: Second Light\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Genre: Ambient\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Track: 7\n"), std::string::npos) << info;
}

TEST_F(PropFormTest, ApplyWithUnchangedTextsStillMarksModified) {
  openFile(dir.write("tagged.wav", taggedWav()));
  ASSERT_FALSE(state.doc.modified);
  PropForm* form = pressProp();
  QTest::mouseClick(button(form, "ApplyChanges"), Qt::LeftButton);
  // Apply marks the document modified even when no text changed, and the button stays enabled
  // afterwards.
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(state.doc.tagGenre, "Ambient");
  EXPECT_TRUE(button(form, "ApplyChanges")->isEnabled());
}

TEST_F(PropFormTest, CancelKeepsTextsAndApplyStateWhileTheCloseBoxStartsAfresh) {
  PropForm* form = pressProp();
  auto* artist = form->findChild<QLineEdit*>("Artist");
  artist->selectAll();
  QTest::keyClicks(artist, "Typed");
  QTest::mouseClick(button(form, "CancelProp"), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  // Cancel hides the form without writing the typed artist into the document.
  EXPECT_EQ(state.doc.tagArtist, "Unknown");

  // Hidden, not destroyed: the typing and the enabled button survive until the next showing,
  // which fills the boxes again from the document.
  EXPECT_EQ(pressProp(), form);
  EXPECT_TRUE(button(form, "ApplyChanges")->isEnabled());

  // The QPointer becomes null once the form is deleted. Flushing deferred deletes after close
  // shows that closing destroys the form, so the next press builds a new one with Apply disabled.
  QPointer<PropForm> old = form;
  form->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  PropForm* again = pressProp();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(button(again, "ApplyChanges")->isEnabled());
  EXPECT_EQ(value(again, "Artist"), "Unknown");
}

TEST_F(PropFormTest, AFieldThatCannotBeFilledKeepsItsText) {
  const std::string path = dir.write("tagged.wav", taggedWav());
  openFile(path);
  PropForm* form = pressProp();
  const QString date = value(form, "DateModified");
  ASSERT_NE(date, "Unknown");
  // As after opening an MP3 that has since gone: the date row keeps what it showed.
  state.doc.sourceFile = dir.path("gone.mp3").string();
  pressProp();
  EXPECT_EQ(value(form, "DateModified"), date);
}

TEST_F(PropFormTest, AfterAnMp3TheDateIsTheMp3sWhileTheSizeIsThePreviousDocuments) {
  openFile(dir.write("tagged.wav", taggedWav()));
  const std::string size = leadingSpace(std::to_string(state.doc.dataBytes));
  // Sixty-four bytes of 0xFF do not decode, so the open ends with NotDecoded.
  const std::string mp3 = dir.write("song.mp3", Bytes(64, 0xFF));
  // The MP3 is backdated by 400 days, so its date cannot match that of tagged.wav, which was
  // written moments earlier.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(mp3, old);
  state.doc.pendingPath = mp3;
  EXPECT_EQ(fileio::open(state, services), fileio::OpenResult::NotDecoded);
  PropForm* form = pressProp();
  EXPECT_EQ(value(form, "DateModified").toStdString(),
            localeDateText(*fileio::fileModifiedTime(mp3)));
  EXPECT_NE(value(form, "DateModified").toStdString(),
            localeDateText(*fileio::fileModifiedTime(dir.path("tagged.wav").string())));
  // The size shown is still the tagged WAV's dataBytes, while the name and date shown come from
  // the MP3.
  EXPECT_EQ(value(form, "FileSize").toStdString(), size);
  EXPECT_EQ(value(form, "FileName").toStdString(), mp3);
}

}  // namespace
}  // namespace kelvora::ui
