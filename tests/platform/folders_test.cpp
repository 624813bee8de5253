/*
 * Tests where the data and resource folders come from: the data folder uses the override variable,
 * then an absolute XDG_DATA_HOME plus "kelvora", then HOME/.local/share/kelvora. Resources sit in
 * share/kelvora beside the program's bin folder unless KELVORA_RESOURCE_DIR names another folder.
 * Each braced block holds its own EnvVar settings, and nullptr leaves a variable unset.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <string>

#include "support/env_var.h"
#include "support/test_files.h"

namespace kelvora::platform {
namespace {

using testing::EnvVar;

TEST(Folders, DataFolderFollowsOverrideThenXdgThenHome) {
  testing::ScratchDir dir;
  const std::string override_ = dir.path("override").string();
  const std::string xdg = dir.path("xdg").string();
  const std::string home = dir.path("home").string();
  {
    EnvVar a("KELVORA_DATA_DIR", override_.c_str()), b("XDG_DATA_HOME", xdg.c_str());
    const Folders f = locateFolders("/opt/kelvora/bin/kelvora");
    EXPECT_EQ(f.data, override_);
    // The data folder must exist as a directory after the call, not just be named.
    EXPECT_TRUE(std::filesystem::is_directory(f.data));
  }
  {
    EnvVar a("KELVORA_DATA_DIR", nullptr), b("XDG_DATA_HOME", xdg.c_str());
    // Without the override, the XDG folder gets "kelvora" appended; the override is used exactly
    // as given.
    EXPECT_EQ(locateFolders("/x/bin/kelvora").data, dir.path("xdg/kelvora"));
  }
  {
    // A relative XDG_DATA_HOME is invalid and ignored.
    EnvVar a("KELVORA_DATA_DIR", nullptr), b("XDG_DATA_HOME", "relative"), c("HOME", home.c_str());
    EXPECT_EQ(locateFolders("/x/bin/kelvora").data, dir.path("home/.local/share/kelvora"));
  }
}

TEST(Folders, ResourcesSitBesideTheInstalledProgram) {
  {
    EnvVar a("KELVORA_RESOURCE_DIR", nullptr);
    // From /opt/kelvora/bin/kelvora the program's folder is /opt/kelvora/bin, and its parent
    // /opt/kelvora gains share/kelvora.
    EXPECT_EQ(locateFolders("/opt/kelvora/bin/kelvora").resources, "/opt/kelvora/share/kelvora");
  }
  EnvVar a("KELVORA_RESOURCE_DIR", "/res");
  EXPECT_EQ(locateFolders("/opt/kelvora/bin/kelvora").resources, "/res");
}

TEST(XdgDataHome, FollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An empty XDG_DATA_HOME is treated as unset, and with HOME also unset the result is an empty
  // path.
  const Case cases[] = {
      {"/data/ann", "/home/ann", "/data/ann"},
      {"relative/share", "/home/ann", "/home/ann/.local/share"},  // relative is invalid
      {"", "/home/ann", "/home/ann/.local/share"},
      {nullptr, "/home/ann", "/home/ann/.local/share"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    EnvVar xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    // The streamed text names both variable values, so a failing case can be told apart from the
    // others.
    EXPECT_EQ(xdgDataHome(), std::filesystem::path(c.expected))
        << (c.xdg ? c.xdg : "<unset>") << " " << (c.home ? c.home : "<unset>");
  }
}

}  // namespace
}  // namespace kelvora::platform
