// The QSettings store, in a scratch configuration folder set before Qt first looks for one.

#include "platform/qt/qt_settings.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/env_var.h"
#include "support/test_files.h"

namespace kelvora::platform {
namespace {

// The scratch configuration folder main set up for this run.
std::filesystem::path configHome() {
  return std::getenv("XDG_CONFIG_HOME");
}

using testing::readText;

TEST(QtSettings, MissingValuesGiveTheFallback) {
  QtSettings settings;
  EXPECT_EQ(settings.get("Kelvora", "Properties", "NeverWritten", ""), "");
  EXPECT_EQ(settings.get("Kelvora", "Properties", "NeverWritten", "fallback"), "fallback");
}

TEST(QtSettings, ValuesLandInTheUsersKelvoraFolder) {
  QtSettings settings;
  settings.save("Kelvora", "Properties", "RegLoaded", "TRUE");
  settings.save("Kelvora", "Properties", "UndoEnabled", "1");

  const std::string conf = readText(configHome() / "Kelvora" / "Kelvora.conf");
  EXPECT_NE(conf.find("[Properties]"), std::string::npos) << conf;
  EXPECT_NE(conf.find("RegLoaded=TRUE"), std::string::npos) << conf;
  EXPECT_NE(conf.find("UndoEnabled=1"), std::string::npos) << conf;

  // Another store object, as the next run would have, reads them back.
  QtSettings later;
  EXPECT_EQ(later.get("Kelvora", "Properties", "RegLoaded", ""), "TRUE");
  EXPECT_EQ(later.get("Kelvora", "Properties", "UndoEnabled", ""), "1");
  EXPECT_EQ(later.get("Kelvora", "Other", "UndoEnabled", "none"), "none");
}

TEST(QtSettings, TextsComeBackAsTheyWereSaved) {
  QtSettings settings;
  for (const std::string value : {"0", "", "a, b, c", "two words", "1.5", "\"quoted\""}) {
    settings.save("Kelvora", "Properties", "Text", value);
    EXPECT_EQ(QtSettings().get("Kelvora", "Properties", "Text", "<missing>"), value);
  }
}

TEST(QtSettings, HandEditedListsReadAsOneText) {
  const auto conf = configHome() / "Edited" / "Edited.conf";
  std::filesystem::create_directories(conf.parent_path());
  std::ofstream(conf) << "[Properties]\nUndoEnabled=1, 0\n";
  EXPECT_EQ(QtSettings().get("Edited", "Properties", "UndoEnabled", ""), "1,0");
}

}  // namespace
}  // namespace kelvora::platform

int main(int argc, char** argv) {
  // QSettings fixes its folders the first time it is used, so the scratch folder comes first.
  kelvora::testing::ScratchDir dir;
  const std::string config = dir.path("config").string();
  const std::string home = dir.path("home").string();
  kelvora::testing::EnvVar xdg("XDG_CONFIG_HOME", config.c_str()), homeVar("HOME", home.c_str());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
