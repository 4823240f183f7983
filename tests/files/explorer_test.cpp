// ExplorerGoTo against a stand-in file manager on the session bus (the test
// command runs a private one), and its xdg-open fallback.
#include "files/filesystem.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace pixlib;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Owns org.freedesktop.FileManager1 while it lives, writes down what
// ShowItems receives, and refuses the first `failures` calls.
class FileManagerService {
public:
  struct Call {
    std::vector<std::string> uris;
    Clock::time_point at;
  };

  explicit FileManagerService(int failures = 0) : failures_(failures) {
    DBusError error;
    dbus_error_init(&error);
    bus_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus_)
      throw std::runtime_error(std::string("no session bus: ") + error.message);
    dbus_connection_set_exit_on_disconnect(bus_, false);
    if (dbus_bus_request_name(bus_, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
      throw std::runtime_error("cannot own org.freedesktop.FileManager1");
    dbus_connection_add_filter(bus_, &FileManagerService::filter, this, nullptr);
    loop_ = std::thread([this] {
      while (!stop_ && dbus_connection_read_write_dispatch(bus_, 20)) {
      }
    });
  }
  ~FileManagerService() {
    stop_ = true;
    loop_.join();
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }

  std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

private:
  static DBusHandlerResult filter(DBusConnection *bus, DBusMessage *message, void *self) {
    if (!dbus_message_is_method_call(message, "org.freedesktop.FileManager1", "ShowItems"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    auto *service = static_cast<FileManagerService *>(self);
    char **uris = nullptr;
    int count = 0;
    const char *startupId = nullptr;
    Call call{{}, Clock::now()};
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &uris, &count, DBUS_TYPE_STRING,
                              &startupId, DBUS_TYPE_INVALID)) {
      call.uris.assign(uris, uris + count);
      dbus_free_string_array(uris);
    }
    bool refuse;
    {
      std::lock_guard<std::mutex> lock(service->mutex_);
      service->calls_.push_back(call);
      refuse = static_cast<int>(service->calls_.size()) <= service->failures_;
    }
    DBusMessage *reply = refuse ? dbus_message_new_error(message, DBUS_ERROR_FAILED, "not now")
                                : dbus_message_new_method_return(message);
    dbus_connection_send(bus, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  int failures_;
  DBusConnection *bus_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread loop_;
  std::mutex mutex_;
  std::vector<Call> calls_;
};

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
