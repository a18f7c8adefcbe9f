cmake_minimum_required(VERSION 3.25)
# Configures a fresh build with the default prefix, builds the program,
# checks the directories compiled into it, and checks what installing lays out.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_install.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -DBUILD_TESTING=OFF
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build" --target osprine
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(STRINGS "${WORK_DIR}/build/osprine" compiled_in REGEX "^/usr/local/share/")
foreach(expected "/usr/local/share/locale" "/usr/local/share/osprine/pixmaps")
  if(NOT expected IN_LIST compiled_in)
    message(FATAL_ERROR "${expected} is not compiled in; found: ${compiled_in}")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${WORK_DIR}/build" --prefix "${WORK_DIR}/root"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(installed bin/osprine share/osprine/pixmaps/back2black.bmp)
  if(NOT EXISTS "${WORK_DIR}/root/${installed}")
    message(FATAL_ERROR "install did not lay out ${installed}")
  endif()
endforeach()
