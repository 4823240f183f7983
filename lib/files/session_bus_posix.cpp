// freedesktop side of reaching the session bus. Only D-Bus and POSIX code
// lives here.
#include "files/session_bus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace pixlib {

namespace {

// The address the session set, else the per-user bus of systemd sessions.
// libdbus's own lookup would start a new bus when it finds none.
std::string sessionBusAddress() {
  if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return address;
  if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string socket = std::string(runtime) + "/bus";
    struct stat st;
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      return "unix:path=" + socket;
  }
  return {};
}

} // namespace

DBusConnection *openSessionBus() {
  std::string address = sessionBusAddress();
  if (address.empty())
    return nullptr;
  dbus_threads_init_default();
  DBusError error;
  dbus_error_init(&error);
  DBusConnection *bus = dbus_connection_open_private(address.c_str(), &error);
  if (bus && !dbus_bus_register(bus, &error)) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    bus = nullptr;
  }
  dbus_error_free(&error);
  if (bus)
    dbus_connection_set_exit_on_disconnect(bus, false);
  return bus;
}

} // namespace pixlib
