# Every outside package, found once for the whole tree; the groups only link
# the targets made here.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PixampWindowsDependencies.cmake)
  return()
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# FLTK is found by hand: Debian's FLTK CMake package refers to the fluid tool,
# which the -dev package does not install.
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_library(FLTK_LIBRARY fltk REQUIRED)
find_library(FLTK_IMAGES_LIBRARY fltk_images REQUIRED)
find_package(X11 REQUIRED)
add_library(pixamp_fltk INTERFACE)
target_include_directories(pixamp_fltk INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(pixamp_fltk INTERFACE ${FLTK_IMAGES_LIBRARY} ${FLTK_LIBRARY} X11::X11)
add_library(FLTK::fltk ALIAS pixamp_fltk)

find_package(Boost 1.74 REQUIRED COMPONENTS chrono filesystem iostreams regex serialization thread)
find_package(ZLIB REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)

# The command-line program's own: argument parsing (header-only) and tags.
find_package(CLI11 2.1 CONFIG REQUIRED)
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
