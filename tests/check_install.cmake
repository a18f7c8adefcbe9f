cmake_minimum_required(VERSION 3.20)
# Configures and builds a fresh tree, installs it and checks what it laid out.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... [-DPREFIX=...] -P check_install.cmake
# With -DBUILD=... and PREFIX, installs that build, configured for PREFIX,
# instead of a fresh one.
# Without PREFIX the build keeps the default prefix, whose directories must be
# the ones compiled into the program; it is then installed under WORK_DIR/root.
# That build is configured plainly, as on a machine without what the tests
# need: it must not look for it, and must say once that the tests are off.
file(REMOVE_RECURSE "${WORK_DIR}")
set(configure_args)
if(PREFIX)
  file(REMOVE_RECURSE "${PREFIX}")
  list(APPEND configure_args "-DCMAKE_INSTALL_PREFIX=${PREFIX}")
  set(root "${PREFIX}")
  set(install_args)
else()
  set(root "${WORK_DIR}/root")
  set(install_args --prefix "${root}")
  foreach(package GTest X11 Python3 Threads)
    list(APPEND configure_args -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
  endforeach()
endif()

if(NOT BUILD)
  set(BUILD "${WORK_DIR}/build")
  execute_process(COMMAND ${CMAKE_COMMAND} --no-warn-unused-cli -S "${SOURCE_DIR}" -B "${BUILD}"
                          ${configure_args}
                  OUTPUT_VARIABLE configured COMMAND_ERROR_IS_FATAL ANY)
  if(NOT PREFIX)
    string(REGEX MATCHALL "Tests are off" said "${configured}")
    list(LENGTH said times)
    if(NOT times EQUAL 1)
      message(FATAL_ERROR "a plain configure said ${times} times that the tests are off:\n${configured}")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" --parallel
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

if(NOT PREFIX)
  file(STRINGS "${BUILD}/osprine" compiled_in REGEX "^/usr/local/share/")
  foreach(expected "/usr/local/share/locale" "/usr/local/share/osprine/pixmaps"
                   "/usr/local/share/icons")
    if(NOT expected IN_LIST compiled_in)
      message(FATAL_ERROR "${expected} is not compiled in; found: ${compiled_in}")
    endif()
  endforeach()
  # The manual names the files where the program reads them.
  file(READ "${BUILD}/data/osprine.1" manual)
  foreach(expected "/usr/local/share/osprine/pixmaps/back2black.bmp"
                   "/usr/local/share/locale/*/LC_MESSAGES/osprine.mo")
    string(FIND "${manual}" "\n.I ${expected}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the manual does not name ${expected}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" ${install_args}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# Fails, saying after what, unless the files under root are exactly those
# listed in the variable named expected_var.
function(expect_files_under_root after expected_var)
  set(expected ${${expected_var}})
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT expected)
  list(SORT found)
  if(NOT found STREQUAL expected)
    list(JOIN expected "\n  " expected_text)
    list(JOIN found "\n  " found_text)
    message(FATAL_ERROR "${after}, found:\n  ${found_text}\nexpected:\n  ${expected_text}")
  endif()
endfunction()

# Exactly the files the build says it installs, and the icon cache the
# install refreshes, and nothing else.
file(STRINGS "${BUILD}/installed-files.txt" expected)
find_program(GTK_UPDATE_ICON_CACHE gtk-update-icon-cache)
if(GTK_UPDATE_ICON_CACHE)
  list(APPEND expected share/icons/hicolor/icon-theme.cache)
endif()
expect_files_under_root("installing" expected)

# uninstall.cmake leaves nothing of the install: into a prefix of its own,
# not even the prefix; into one with another program's files, exactly those.
if(NOT PREFIX)
  set(uninstall ${CMAKE_COMMAND} -P "${BUILD}/uninstall.cmake")
  execute_process(COMMAND ${uninstall} COMMAND_ERROR_IS_FATAL ANY)
  if(EXISTS "${root}")
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
    message(FATAL_ERROR "uninstalling left ${root} and in it: ${left}")
  endif()
  set(others share/applications/other.desktop share/icons/hicolor/48x48/apps/other.png)
  foreach(file IN LISTS others)
    file(WRITE "${root}/${file}" "")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" ${install_args}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${uninstall} COMMAND_ERROR_IS_FATAL ANY)
  if(GTK_UPDATE_ICON_CACHE)
    # The other program's icon is still in the theme's cache.
    list(APPEND others share/icons/hicolor/icon-theme.cache)
  endif()
  expect_files_under_root("uninstalling beside another program" others)
  file(GLOB_RECURSE dirs LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY "${root}/${dir}")
      file(GLOB_RECURSE inside LIST_DIRECTORIES false "${root}/${dir}/*")
      if(NOT inside)
        message(FATAL_ERROR "uninstalling left the empty directory ${dir}")
      endif()
    endif()
  endforeach()
endif()
