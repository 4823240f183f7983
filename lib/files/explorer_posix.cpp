// Freedesktop side of showing a file: FileManager1 on the session bus, else
// xdg-open on its folder. Only freedesktop D-Bus and POSIX code lives here.
#include "files/filesystem.h"
#include "files/session_bus.h"

#include "base/spawn.h"

#include <dbus/dbus.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace pixlib {

namespace {

std::string absolutePath(const std::string &path) {
  if (!path.empty() && path[0] == '/')
    return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd))
    return path;
  return std::string(cwd) + "/" + path;
}

// True once a file manager has accepted the request.
bool showItem(const std::string &uri) {
  DBusConnection *bus = openSessionBus();
  if (!bus)
    return false;
  DBusError error;
  dbus_error_init(&error);

  bool shown = false;
  DBusMessage *call = dbus_message_new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                   "org.freedesktop.FileManager1", "ShowItems");
  if (call) {
    const char *item = uri.c_str();
    const char **items = &item;
    const char *startupId = "";
    if (dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &items, 1, DBUS_TYPE_STRING, &startupId,
                                 DBUS_TYPE_INVALID)) {
      // The default timeout leaves room for a file manager that the bus has
      // to start first.
      DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, DBUS_TIMEOUT_USE_DEFAULT, &error);
      if (reply) {
        shown = true;
        dbus_message_unref(reply);
      }
      dbus_error_free(&error);
    }
    dbus_message_unref(call);
  }
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return shown;
}

bool showOnce(const std::string &file) {
  return showItem(detail::fileUri(file)) || startDetached({"xdg-open", ExtractDirectory(file, true)});
}

} // namespace

bool ExplorerGoTo(const std::string &path) {
  const std::string file = absolutePath(path);
  if (showOnce(file))
    return true;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return showOnce(file);
}

} // namespace pixlib
