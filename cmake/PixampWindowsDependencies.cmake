# The Windows build's outside libraries: the static ones scripts/build-windows
# made from the pinned sources (their place in PIXAMP_WINDOWS_DEPS), under
# the same target names as on Linux, and GoogleTest from Debian's sources.
set(PIXAMP_WINDOWS_DEPS "$ENV{PIXAMP_WINDOWS_DEPS}" CACHE PATH "Where scripts/build-windows installed the libraries")
if(NOT EXISTS "${PIXAMP_WINDOWS_DEPS}/lib/libboost_regex.a")
  message(FATAL_ERROR "No Windows libraries in '${PIXAMP_WINDOWS_DEPS}': build with scripts/build-windows")
endif()
find_package(Threads REQUIRED)

# Debian's Boost headers, reached through a folder that holds only them.
set(boost_headers ${CMAKE_BINARY_DIR}/boost-headers)
file(MAKE_DIRECTORY ${boost_headers})
file(CREATE_LINK /usr/include/boost ${boost_headers}/boost SYMBOLIC)

function(pixamp_import target library)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEFINES;LIBS" ${ARGN})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${PIXAMP_WINDOWS_DEPS}/lib/lib${library}.a
    INTERFACE_INCLUDE_DIRECTORIES "${PIXAMP_WINDOWS_DEPS}/include;${ARG_INCLUDES}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
endfunction()

pixamp_import(ZLIB::ZLIB z)
pixamp_import(BZip2::BZip2 bz2)
foreach(component atomic chrono filesystem iostreams regex serialization thread)
  pixamp_import(Boost::${component} boost_${component} INCLUDES ${boost_headers}
                DEFINES "BOOST_ALL_NO_LIB;BOOST_THREAD_USE_LIB")
endforeach()
set_property(TARGET Boost::iostreams APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB BZip2::BZip2)
set_property(TARGET Boost::thread APPEND PROPERTY INTERFACE_LINK_LIBRARIES Boost::chrono Threads::Threads)
set_property(TARGET Boost::filesystem APPEND PROPERTY INTERFACE_LINK_LIBRARIES Boost::atomic bcrypt)

if(PIXAMP_TESTS)
  # Built here with the cross compiler; the tests find it under the usual names.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(GTest::gtest_main ALIAS gtest_main)
  add_library(GTest::gmock ALIAS gmock)
endif()
