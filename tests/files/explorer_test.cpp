// ExplorerGoTo against a stand-in file manager on the session bus (the test
// command runs a private one), and its xdg-open fallback.
#include "files/filesystem.h"

#include "bus_peers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace pixlib;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testing_support::FileManagerService;

namespace {

// A folder put first in PATH, holding an xdg-open that writes down its
// argument; or the only folder in PATH, with no xdg-open to be found.
class FakePath {
public:
  explicit FakePath(bool withXdgOpen)
      : guard_("PATH", dir_.path().string() + (withXdgOpen ? ":/usr/bin:/bin" : "")) {
    if (withXdgOpen) {
      testing_support::writeFile(dir_ / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record().string() + ".part'\n"
                                                    "mv '" + record().string() + ".part' '" + record().string() + "'\n");
      fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    }
  }
  fs::path record() const { return dir_ / "opened"; }
  // What the fake xdg-open was given, once it has run.
  std::string opened() const {
    for (int tries = 0; tries < 200 && !fs::exists(record()); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return testing_support::readFile(record());
  }

private:
  testing_support::TempDir dir_;
  testing_support::EnvGuard guard_;
};

TEST(ExplorerGoTo, SendsThePercentEncodedUriToTheFileManager) {
  FileManagerService service;
  FakePath path(true);
  const std::string cwd = fs::current_path().string();
  const struct {
    std::string path, uri;
  } cases[] = {
      {"/tmp/video.mp4", "file:///tmp/video.mp4"},
      {"/tmp/My Videos/ção #1 50%?.mp4", "file:///tmp/My%20Videos/%C3%A7%C3%A3o%20%231%2050%25%3F.mp4"},
      {"/a/b-c_d.e~f/x\\y;z&+=", "file:///a/b-c_d.e~f/x%5Cy%3Bz%26%2B%3D"},
      {"/bad/\xff\xfe", "file:///bad/%FF%FE"},
      {"relative name.mp4", detail::fileUri(cwd) + "/relative%20name.mp4"},
  };
  for (const auto &c : cases) {
    const std::size_t before = service.calls().size();
    EXPECT_TRUE(ExplorerGoTo(c.path)) << c.path;
    auto calls = service.calls();
    ASSERT_EQ(calls.size(), before + 1) << c.path;
    EXPECT_EQ(calls.back().uris, std::vector<std::string>{c.uri});
  }
  EXPECT_FALSE(fs::exists(path.record())); // the fallback was never needed
}

TEST(ExplorerGoTo, WithoutAFileManagerOpensTheFolder) {
  {
    FakePath path(true);
    EXPECT_TRUE(ExplorerGoTo("/tmp/some folder/video.mp4"));
    EXPECT_EQ(path.opened(), "/tmp/some folder/");
  }
  {
    testing_support::EnvGuard noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    FakePath path(true);
    EXPECT_TRUE(ExplorerGoTo("/tmp/video.mp4"));
    EXPECT_EQ(path.opened(), "/tmp/");
  }
}

TEST(ExplorerGoTo, TriesOnceMore200msLater) {
  FakePath path(false);
  {
    FileManagerService refusesOnce(1);
    EXPECT_TRUE(ExplorerGoTo("/tmp/video.mp4"));
    auto calls = refusesOnce.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_GE(calls[1].at - calls[0].at, std::chrono::milliseconds(200));
  }
  {
    FileManagerService refusesAlways(1000);
    EXPECT_FALSE(ExplorerGoTo("/tmp/video.mp4"));
    EXPECT_EQ(refusesAlways.calls().size(), 2u);
  }
}

} // namespace
