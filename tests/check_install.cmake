cmake_minimum_required(VERSION 3.25)
# Configures and builds a fresh tree, installs it and checks what it laid out.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... [-DPREFIX=...] -P check_install.cmake
# Without PREFIX the build keeps the default prefix, whose directories must be
# the ones compiled into the program; it is then installed under WORK_DIR/root.
file(REMOVE_RECURSE "${WORK_DIR}")
set(configure_args -DBUILD_TESTING=OFF)
if(PREFIX)
  file(REMOVE_RECURSE "${PREFIX}")
  list(APPEND configure_args "-DCMAKE_INSTALL_PREFIX=${PREFIX}")
  set(root "${PREFIX}")
  set(install_args)
else()
  set(root "${WORK_DIR}/root")
  set(install_args --prefix "${root}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" ${configure_args}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build" --parallel
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

if(NOT PREFIX)
  file(STRINGS "${WORK_DIR}/build/osprine" compiled_in REGEX "^/usr/local/share/")
  foreach(expected "/usr/local/share/locale" "/usr/local/share/osprine/pixmaps")
    if(NOT expected IN_LIST compiled_in)
      message(FATAL_ERROR "${expected} is not compiled in; found: ${compiled_in}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${WORK_DIR}/build" ${install_args}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(id org.osprine.Osprine)
foreach(installed
    bin/osprine
    share/osprine/pixmaps/back2black.bmp
    share/locale/de/LC_MESSAGES/osprine.mo
    share/locale/fr/LC_MESSAGES/osprine.mo
    share/applications/${id}.desktop
    share/metainfo/${id}.metainfo.xml
    share/icons/hicolor/scalable/apps/${id}.svg
    share/icons/hicolor/48x48/apps/${id}.png
    share/man/man1/osprine.1)
  if(NOT EXISTS "${root}/${installed}")
    message(FATAL_ERROR "install did not lay out ${installed}")
  endif()
endforeach()
