// Reaching the session bus: the session's own bus or none, never a new one.
#include "files/session_bus.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testing_support::EnvGuard;

namespace {

TEST(OpenSessionBus, ConnectsToTheSessionsBus) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs a session bus (scripts/with-display)";
  DBusConnection *bus = pixlib::openSessionBus();
  ASSERT_NE(bus, nullptr);
  EXPECT_NE(dbus_bus_get_unique_name(bus), nullptr) << "registered on the bus";
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
}

// libdbus on its own would launch a bus (dbus-launch, with a display) when
// the session names none; a helper that only wants to show a file must not.
TEST(OpenSessionBus, WithoutABusNamedGivesNone) {
  testing_support::TempDir runtime; // holds no "bus" socket
  EnvGuard address("DBUS_SESSION_BUS_ADDRESS", std::nullopt), folder("XDG_RUNTIME_DIR", runtime.path().string());
  EXPECT_EQ(pixlib::openSessionBus(), nullptr);
  EnvGuard empty("DBUS_SESSION_BUS_ADDRESS", "");
  EXPECT_EQ(pixlib::openSessionBus(), nullptr);
}

} // namespace
