// Peers on the session bus for tests that watch what a program says there:
// a stand-in file manager and a listener for taskbar-progress signals. The
// test command runs a private bus (scripts/with-display).
#pragma once

#include <dbus/dbus.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Opens a private connection of its own, so each peer can close it independently. Turning off
// exit-on-disconnect keeps a closed or lost bus from ending the test process. Throws with the
// bus's error message when no connection is made.
inline DBusConnection *privateSessionBus() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  std::string why = dbus_error_is_set(&error) ? error.message : "";
  dbus_error_free(&error);
  if (!bus)
    throw std::runtime_error("no session bus: " + why);
  dbus_connection_set_exit_on_disconnect(bus, false);
  return bus;
}

/// Owns org.freedesktop.FileManager1 while it lives, writes down what
/// ShowItems receives, and refuses the first `failures` calls.
class FileManagerService {
public:
  // One ShowItems request: the URIs it carried and when it arrived.
  struct Call {
    std::vector<std::string> uris;
    std::chrono::steady_clock::time_point at;
  };

  explicit FileManagerService(int failures = 0) : failures_(failures), bus_(privateSessionBus()) {
    DBusError error;
    dbus_error_init(&error);
    // DO_NOT_QUEUE makes the request fail at once when another client already owns the name,
    // instead of waiting in line, and the constructor then throws.
    int owned = dbus_bus_request_name(bus_, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
      throw std::runtime_error("cannot own org.freedesktop.FileManager1");
    dbus_connection_add_filter(bus_, &FileManagerService::filter, this, nullptr);
    // The filter runs on this thread. The 20 ms dispatch timeout lets the loop see stop_ soon
    // after it is set, and the loop also ends if the connection drops.
    loop_ = std::thread([this] {
      while (!stop_ && dbus_connection_read_write_dispatch(bus_, 20)) {
      }
    });
  }
  // The loop thread is joined before the connection is closed, so the thread never uses a closed
  // connection.
  ~FileManagerService() {
    stop_ = true;
    loop_.join();
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }
  FileManagerService(const FileManagerService &) = delete;
  FileManagerService &operator=(const FileManagerService &) = delete;

  // Returns a copy taken under the lock, because calls_ grows on the loop thread.
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

private:
  // Answers only ShowItems method calls; any other message is passed on unhandled.
  static DBusHandlerResult filter(DBusConnection *bus, DBusMessage *message, void *self) {
    if (!dbus_message_is_method_call(message, "org.freedesktop.FileManager1", "ShowItems"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    auto *service = static_cast<FileManagerService *>(self);
    char **uris = nullptr;
    int count = 0;
    const char *startupId = nullptr;
    Call call{{}, std::chrono::steady_clock::now()};
    // Expects an array of strings and then a startup id. A call with other arguments is still
    // recorded and answered, with no URIs.
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &uris, &count, DBUS_TYPE_STRING,
                              &startupId, DBUS_TYPE_INVALID)) {
      call.uris.assign(uris, uris + count);
      dbus_free_string_array(uris);
    }
    bool refuse;
    {
      std::lock_guard<std::mutex> lock(service->mutex_);
      service->calls_.push_back(call);
      // Calls numbered up to failures_ are refused: with failures set to 2, the first two calls
      // get the error reply and the third succeeds.
      refuse = static_cast<int>(service->calls_.size()) <= service->failures_;
    }
    DBusMessage *reply = refuse ? dbus_message_new_error(message, DBUS_ERROR_FAILED, "not now")
                                : dbus_message_new_method_return(message);
    dbus_connection_send(bus, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  int failures_;
  DBusConnection *bus_;
  std::atomic<bool> stop_{false};
  std::thread loop_;
  std::mutex mutex_;
  std::vector<Call> calls_;
};

/// One com.canonical.Unity.LauncherEntry Update signal as a dock reads it.
struct LauncherUpdate {
  std::string sender, signature, path, uri;
  // -1 and false remain when the signal does not carry those keys.
  double progress = -1;
  bool visible = false;
  bool typesAsDocksExpect = true; ///< progress a double, progress-visible a boolean
};

/// A second client on the session bus that receives every LauncherEntry signal.
class LauncherListener {
public:
  // The match rule has the bus deliver every LauncherEntry Update signal, from any sender, to this
  // connection.
  LauncherListener() : bus_(privateSessionBus()) {
    dbus_bus_add_match(bus_, "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'",
                       nullptr);
  }
  ~LauncherListener() {
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }
  LauncherListener(const LauncherListener &) = delete;
  LauncherListener &operator=(const LauncherListener &) = delete;

  /// The next signal, waiting up to `timeoutMs`.
  std::optional<LauncherUpdate> next(int timeoutMs = 2000) {
    // Reads in 50 ms slices, so the wait ends at most about 50 ms after timeoutMs. Other messages
    // popped along the way are dropped.
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
      dbus_connection_read_write(bus_, 50);
      while (DBusMessage *m = dbus_connection_pop_message(bus_)) {
        std::optional<LauncherUpdate> u;
        if (dbus_message_is_signal(m, "com.canonical.Unity.LauncherEntry", "Update"))
          u = parse(m);
        dbus_message_unref(m);
        if (u)
          return u;
      }
    }
    return std::nullopt;
  }

  /// Every signal that arrives within `quietMs` of the previous one.
  std::vector<LauncherUpdate> drain(int quietMs = 300) {
    std::vector<LauncherUpdate> all;
    while (auto u = next(quietMs))
      all.push_back(*u);
    return all;
  }

private:
  // Sender, signature and path are always filled in; the URI and the dictionary are read only when
  // the signature is sa{sv}.
  static LauncherUpdate parse(DBusMessage *m) {
    LauncherUpdate u;
    u.sender = dbus_message_get_sender(m);
    u.signature = dbus_message_get_signature(m);
    u.path = dbus_message_get_path(m);
    if (u.signature != "sa{sv}")
      return u;
    DBusMessageIter args, dict;
    dbus_message_iter_init(m, &args);
    const char *uri = nullptr;
    dbus_message_iter_get_basic(&args, &uri);
    u.uri = uri;
    dbus_message_iter_next(&args);
    dbus_message_iter_recurse(&args, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, variant;
      dbus_message_iter_recurse(&dict, &entry);
      const char *key = nullptr;
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &variant);
      int type = dbus_message_iter_get_arg_type(&variant);
      // A key carrying the wrong type clears typesAsDocksExpect and leaves progress or visible at
      // its default.
      if (std::string(key) == "progress") {
        u.typesAsDocksExpect &= type == DBUS_TYPE_DOUBLE;
        if (type == DBUS_TYPE_DOUBLE)
          dbus_message_iter_get_basic(&variant, &u.progress);
      } else if (std::string(key) == "progress-visible") {
        u.typesAsDocksExpect &= type == DBUS_TYPE_BOOLEAN;
        dbus_bool_t b = false;
        if (type == DBUS_TYPE_BOOLEAN)
          dbus_message_iter_get_basic(&variant, &b);
        u.visible = b;
      }
    }
    return u;
  }
  DBusConnection *bus_;
};

} // namespace testing_support
