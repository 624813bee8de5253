// Files as users have them: pipes, devices, folders, links and read-only files given to Open and
// Save, long names, and saves that are interrupted.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "fileio/atomic_file.h"
#include "fileio/command_fixture.h"
#include "fileio/pipe_release.h"
#include "fileio/wav_reader.h"

namespace kelvora::fileio {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::PipeRelease;

// The names in a folder, sorted.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  // directory_iterator yields neither "." nor "..", and it throws if the folder can't be read, so
  // a listing holds only real entries.
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The iterator's order is unspecified, so sorting is what lets two listings of the same folder
  // compare equal with ==.
  std::sort(names.begin(), names.end());
  return names;
}

// A listening Unix socket at `path`; the descriptor stays open for the test's life.
int makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr was zero-filled, and copying at most sizeof sun_path - 1 bytes keeps the last byte zero,
  // so sun_path stays terminated; a longer path would be cut short.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // A successful bind creates the socket's entry at path. On failure the test is marked failed,
  // but the descriptor is still returned.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << path;
  return fd;
}

class SpecialFilesTest : public testing::CommandTest {
 protected:
  ~SpecialFilesTest() override {
    // Only the socket case sets socket_, so -1 means there is no descriptor to close.
    if (socket_ >= 0) ::close(socket_);
  }
  // Two channels of 16 bits holding the samples 1, 2, 3, 4 give 8 data bytes, or two frames;
  // storeBytes(8) is later checked against these same bytes.
  Bytes wav() const { return testing::canonicalWav(2, 44100, 16, testing::le16({1, 2, 3, 4})); }

  // Kept on the fixture so that the socket made inside a case's lambda stays open until the test
  // ends.
  int socket_ = -1;
};

TEST_F(SpecialFilesTest, OpenRefusesAnythingButARegularFileAtOnceAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<std::string()> make;  // returns the path to open
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"FIFO",
       [this] {
         const auto p = dir.path("pipe.wav").string();
         EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
         return p;
       },
       "It is a named pipe (FIFO), not a regular file"},
      {"directory",
       [this] {
         fs::create_directory(dir.path("folder.wav"));
         return dir.path("folder.wav").string();
       },
       "Is a directory"},
      {"device",
       [this] {
         // Open gets the link's name and must judge what the link points to, so the device reason
         // is expected rather than a reason about the link.
         fs::create_symlink("/dev/zero", dir.path("zero.wav"));
         return dir.path("zero.wav").string();
       },
       "It is a device, not a regular file"},
      {"socket",
       [this] {
         const auto p = dir.path("socket.wav").string();
         socket_ = makeSocket(p);
         return p;
       },
       "It is a socket, not a regular file"},
      {"dangling symlink",
       [this] {
         // The relative target resolves beside the link, where no gone.wav exists.
         fs::create_symlink("gone.wav", dir.path("link.wav"));
         return dir.path("link.wav").string();
       },
       "No such file or directory"},
      {"missing", [this] { return dir.path("missing.wav").string(); }, "No such file or directory"},
      {"0 bytes", [this] { return dir.write("empty.wav", {}); }, "The file is empty"},
  };
  for (const auto& c : cases) {
    const std::string path = c.make();
    // Taken after make, so the case's own entry is in both listings, and the comparison checks
    // only that Open adds or removes nothing.
    const auto before = listing(dir.path(""));
    const PipeRelease release(path);
    const OpenOutcome outcome = openPath(path);
    // The PipeRelease is made before Open and checked after it; if it reports released, the case
    // fails with "Open waited on the file".
    EXPECT_FALSE(release.released()) << c.name << ": Open waited on the file";
    EXPECT_EQ(outcome.result, OpenResult::Failed) << c.name;
    EXPECT_EQ(prompts.messages().back(), kNotValidWav) << c.name;
    EXPECT_EQ(outcome.reason, c.reason) << c.name;
    EXPECT_EQ(listing(dir.path("")), before) << c.name;
  }
}

TEST_F(SpecialFilesTest, UnreadableFileIsRefusedWithTheSystemsReason) {
  // Mode bits do not bind root, so this refusal can't be produced there.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000; nothing to refuse";
  const std::string path = dir.write("locked.wav", wav());
  fs::permissions(path, fs::perms::none);
  const OpenOutcome outcome = openPath(path);
  EXPECT_EQ(outcome.result, OpenResult::Failed);
  EXPECT_EQ(prompts.messages().back(), kNotValidWav);
  EXPECT_EQ(outcome.reason, "Permission denied");
}

TEST_F(SpecialFilesTest, SaveRefusesTargetsItMustNotReplaceAndLeavesThemAsTheyWere) {
  // A loaded document gives Save something to write in every case.
  ASSERT_EQ(openBytes("in.wav", wav()), OpenResult::Loaded);
  const Bytes old{'o', 'l', 'd'};
  struct Case {
    const char* name;
    std::function<std::string()> make;  // returns the name given to Save
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"read-only file",
       [&] {
         const auto p = dir.write("readonly.wav", old);
         // Mode 0440: readable, with no write bit for anyone.
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read);
         return p;
       },
       "The file is read-only"},
      {"FIFO",
       [this] {
         const auto p = dir.path("pipe.wav").string();
         EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
         return p;
       },
       "It is a named pipe (FIFO), not a regular file"},
      {"device",
       [this] {
         fs::create_symlink("/dev/null", dir.path("null.wav"));
         return dir.path("null.wav").string();
       },
       "It is a device, not a regular file"},
      {"dangling symlink",
       [this] {
         // This is the same link as in the Open test, but here Save must name the dangling link
         // rather than give the system's no-such-file text.
         fs::create_symlink("gone.wav", dir.path("link.wav"));
         return dir.path("link.wav").string();
       },
       "It is a symbolic link to a file that does not exist"},
      {"folder",
       [this] {
         // The "folder with a slash" case reuses this folder, so it must run after this one; the
         // vector's order is the run order.
         fs::create_directory(dir.path("folder"));
         return dir.path("folder").string();
       },
       "Is a directory"},
      {"folder with a slash", [this] { return dir.path("folder").string() + "/"; },
       "Is a directory"},
      {"folder named .wav",
       [this] {
         fs::create_directory(dir.path("folder.wav"));
         return dir.path("folder.wav").string();
       },
       "Is a directory"},
      {"empty name", [] { return std::string(); }, "No file name was given"},
      {"256-byte name", [this] { return dir.path(std::string(252, 'n') + ".wav").string(); },
       "File name too long"},
  };
  // The cases run in order on one folder and one document. For example, the 256-byte name is 252
  // n's plus ".wav", one byte past the 255 that the next test writes.
  for (const auto& c : cases) {
    const std::string target = c.make();
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link reads as a symlink. Because ec is
    // given, an empty or too-long name yields not_found or sets ec instead of throwing, and
    // existed stays false.
    const auto type = fs::symlink_status(target, ec).type();
    const bool existed = type != fs::file_type::not_found && !ec;
    // is_regular_file follows links, so only the read-only file has its bytes recorded; every
    // other case records nothing.
    const Bytes contents = fs::is_regular_file(target, ec) ? testing::readFile(target) : Bytes{};
    const auto before = listing(dir.path(""));
    // Set before each Save so that the check after it can tell a failed Save left the document
    // marked modified.
    state.doc.modified = true;

    const PipeRelease release(target);
    const SaveOutcome outcome = saveTo(state, services, target);
    EXPECT_FALSE(release.released()) << c.name << ": Save waited on the file";
    EXPECT_FALSE(outcome.written) << c.name;
    EXPECT_EQ(outcome.reason, c.reason) << c.name;
    EXPECT_EQ(prompts.messages().back(), "The file " + target + " could not be saved.") << c.name;
    EXPECT_TRUE(state.doc.modified) << c.name;
    EXPECT_EQ(listing(dir.path("")), before) << c.name << ": something was left or removed";
    if (existed) {
      // The target must keep its kind: a link stays a link, a FIFO stays a FIFO.
      EXPECT_EQ(fs::symlink_status(target, ec).type(), type) << c.name;
    }
    if (fs::is_regular_file(target, ec)) {
      EXPECT_EQ(testing::readFile(target), contents) << c.name;
    }
    if (fs::is_directory(target, ec)) {
      // An empty folder shows that Save left no temporary inside it, including for the name with a
      // trailing slash.
      EXPECT_TRUE(fs::is_empty(target)) << c.name;
    }
  }
}

TEST_F(SpecialFilesTest, SaveWritesAndReplacesTheLongestNamesAndKeepsPermissions) {
  ASSERT_EQ(openBytes("in.wav", wav()), OpenResult::Loaded);
  // 251 n's plus ".wav" makes 255 bytes.
  const std::string longest = dir.path(std::string(251, 'n') + ".wav").string();  // 255 bytes
  ASSERT_TRUE(saveTo(state, services, longest)) << prompts.messages().back();
  // The second save replaces the file the first one created, so both creating and replacing must
  // handle the 255-byte name.
  ASSERT_TRUE(saveTo(state, services, longest)) << prompts.messages().back();
  ASSERT_EQ(openPath(longest), OpenResult::Loaded);
  // Reopening must read back the 8 data bytes of wav().
  EXPECT_EQ(storeBytes(8), testing::le16({1, 2, 3, 4}));

  // A replaced file keeps its permission bits; a new one gets those the umask allows.
  fs::permissions(longest, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(saveTo(state, services, longest));
  // The file was set to 0640 before this save, and that mode must survive the replace.
  EXPECT_EQ(fs::status(longest).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The mask 027 removes group write and every bit for others; the 0640 expected below is what it
  // leaves of 0666.
  const mode_t oldMask = ::umask(027);
  // written is captured before the mask is restored and asserted only afterwards, so a failing
  // save can't leave the test with the mask still changed.
  const bool written = saveTo(state, services, dir.path("new.wav").string()).written;
  ::umask(oldMask);
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::status(dir.path("new.wav")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Saving through a link replaces the file it points to and keeps the link.
  fs::create_symlink("new.wav", dir.path("alias.wav"));
  ASSERT_TRUE(saveTo(state, services, dir.path("alias.wav").string()));
  EXPECT_TRUE(fs::is_symlink(dir.path("alias.wav")));
  // Exactly four names: the link was not replaced by a regular file, and no temporary remains.
  EXPECT_EQ(listing(dir.path("")), (std::vector<std::string>{"alias.wav", "in.wav", "new.wav",
                                                             std::string(251, 'n') + ".wav"}));
}

// The temporary a named save leaves while it writes, if any.
std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  // rfind from position 0 matches only a prefix, so a user's own file such as ".kelvora-notes" is
  // caught as well.
  for (const auto& name : listing(folder))
    if (name.rfind(".kelvora-", 0) == 0) found.push_back(name);
  return found;
}

TEST(AtomicFileTest, UnnamedFileHasNoNameUntilItIsComplete) {
  testing::ScratchDir dir;
  const std::string target = dir.write("out.wav", Bytes{'o', 'l', 'd'});
  {
    // The scope ends the AtomicFile before the checks that follow it.
    AtomicFile file(target);
    ASSERT_TRUE(file.error().empty()) << file.error();
    ASSERT_TRUE(file.unnamed()) << "this filesystem has no O_TMPFILE";
    ASSERT_TRUE(file.write("new", 3));
    // While unnamed and uncommitted, the new data has no name in the folder, and the target still
    // reads as old.
    EXPECT_EQ(listing(dir.path("")), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(testing::readFile(target), (Bytes{'o', 'l', 'd'}));
    ASSERT_TRUE(file.commit()) << file.error();
  }
  EXPECT_EQ(testing::readFile(target), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(listing(dir.path("")), std::vector<std::string>{"out.wav"});

  {  // Given up before commit: nothing changes, nothing stays.
    AtomicFile file(dir.path("fresh.wav").string());
    // The file is destroyed here without commit; the listing that follows shows fresh.wav was
    // never created.
    ASSERT_TRUE(file.write("x", 1));
  }
  EXPECT_EQ(listing(dir.path("")), std::vector<std::string>{"out.wav"});
}

// Every save sweeps the temporaries that processes which have ended left in its folder (a kill
// between the link and the rename of a replacing save leaves one even where the new file is
// written unnamed), and only those. A named temporary is short, however long the target's name.
TEST(AtomicFileTest, EverySaveSweepsLeftoversOfEndedProcesses) {
  for (const auto kind : {AtomicFile::Temporary::Unnamed, AtomicFile::Temporary::Named}) {
    // Each kind runs in a ScratchDir of its own.
    SCOPED_TRACE(kind == AtomicFile::Temporary::Named ? "named" : "unnamed");
    testing::ScratchDir dir;
    // A leftover of a process that has ended, one of a process that runs, and a file of the
    // user's that only looks like one.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string stale = ".kelvora-" + std::to_string(ended) + "-abcdef";
    // Pid 1 is a running process, so this leftover must survive every sweep.
    const std::string running = ".kelvora-1-abcdef";
    const std::string users = ".kelvora-notes";
    for (const auto& name : {stale, running, users}) dir.write(name, Bytes{1});
    // The name is 255 bytes long, so a named temporary must still fit even though the target's
    // name leaves no room for a prefix.
    const std::string targetName = std::string(251, 'n') + ".wav";
    const std::string target = dir.write(targetName, Bytes{'o', 'l', 'd'});

    AtomicFile file(target, kind);
    ASSERT_TRUE(file.error().empty()) << file.error();
    const auto during = temporaries(dir.path(""));
    if (kind == AtomicFile::Temporary::Named) {
      EXPECT_FALSE(file.unnamed());
      // The stale leftover is already gone once the constructor returns. What remains is our own
      // temporary, the running process's leftover and the user's file.
      ASSERT_EQ(during.size(), 3u);  // ours, the running process's, the user's
      const std::string ours = ".kelvora-" + std::to_string(::getpid()) + "-";
      EXPECT_TRUE(std::any_of(during.begin(), during.end(),
                              [&](const std::string& n) { return n.rfind(ours, 0) == 0; }));
    } else {
      ASSERT_TRUE(file.unnamed()) << "this filesystem has no O_TMPFILE";
      // The unnamed file adds nothing to the folder, so only the two files that must survive
      // remain.
      EXPECT_EQ(during, (std::vector<std::string>{running, users}));
    }
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.commit()) << file.error();
    // After commit our temporary is gone too, and the sweep touched neither the running process's
    // leftover nor the user's file.
    EXPECT_EQ(listing(dir.path("")), (std::vector<std::string>{running, users, targetName}));
    EXPECT_EQ(testing::readFile(target), (Bytes{'n', 'e', 'w'}));
  }
}

}  // namespace
}  // namespace kelvora::fileio
