// The desktop's session bus, reached the same way by every helper that
// speaks on it (the file manager, the taskbar).
#pragma once

#include <dbus/dbus.h>

namespace pixlib {

/// A private, registered connection to the session bus named by
/// DBUS_SESSION_BUS_ADDRESS, else the per-user bus of a systemd session
/// ($XDG_RUNTIME_DIR/bus); null when neither is there. A bus is never
/// launched for the call, and losing the bus never ends the process. The
/// caller closes and unrefs the connection.
DBusConnection *openSessionBus();

} // namespace pixlib
