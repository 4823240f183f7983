# add_pixamp_library(<group> SOURCES ... [POSIX ...] [WINDOWS ...] [HEADERS ...] [LIBS ...])
# One static library per lib group, aliased as pixamp::<group>. Its headers
# live beside the sources; only those named in HEADERS are public, reachable
# from other groups as "<group>/<name>.h" through links in the build tree.
# The others are the group's own, included as "<name>.h" from its sources
# and its tests.
function(add_pixamp_library group)
  cmake_parse_arguments(ARG "" "" "SOURCES;POSIX;WINDOWS;HEADERS;LIBS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(WIN32)
    list(APPEND sources ${ARG_WINDOWS})
  else()
    list(APPEND sources ${ARG_POSIX})
  endif()
  add_library(pixamp_${group} STATIC ${sources})
  add_library(pixamp::${group} ALIAS pixamp_${group})
  set(public ${PROJECT_BINARY_DIR}/include)
  file(REMOVE_RECURSE ${public}/${group})
  foreach(header IN LISTS ARG_HEADERS)
    file(MAKE_DIRECTORY ${public}/${group})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public}/${group}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(pixamp_${group} PUBLIC ${public})
  target_link_libraries(pixamp_${group} PUBLIC ${ARG_LIBS})
endfunction()

# add_pixamp_test(<name> [NEEDS_DISPLAY] SOURCES ... LIBS ... [TIMEOUT seconds]
#                 [LABEL label])
# A GoogleTest program whose cases CTest discovers one by one, labelled with
# its folder's name (tests/<group>) unless LABEL says otherwise. Tests that
# need the X display take turns on it, since they look for windows by title.
function(add_pixamp_test name)
  cmake_parse_arguments(ARG "NEEDS_DISPLAY" "TIMEOUT;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  get_filename_component(group ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${group})
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT} LABELS ${ARG_LABEL})
  if(ARG_NEEDS_DISPLAY)
    list(APPEND properties RESOURCE_LOCK display)
  endif()
  if(WIN32)
    list(APPEND properties FIXTURES_REQUIRED wine)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # A group's tests may reach its private headers too.
  if(TARGET pixamp_${group})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/lib/${group})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} pixamp_test_support GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# check_pixamp_layers(<group>...) stops the configuration when a library
# group links one that is not below it in the given order: the layers point
# one way, without cycles.
function(check_pixamp_layers)
  set(below "")
  foreach(group IN LISTS ARGN)
    if(TARGET pixamp_${group})
      get_target_property(links pixamp_${group} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link MATCHES "^pixamp::(.+)$" AND NOT CMAKE_MATCH_1 IN_LIST below)
          message(FATAL_ERROR "library group ${group} links ${link}, which is not below it")
        endif()
      endforeach()
    endif()
    list(APPEND below ${group})
  endforeach()
endfunction()
