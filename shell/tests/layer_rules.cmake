# Headers are text, so the linker cannot see a lower layer include an upper one's header
# for an inline function or a type; this check does. Each folder may include only the
# folders listed for it (and the standard and system headers in angle brackets). A folder
# under platform/ is a layer of its own: a backend reaches the services only through the
# host's interfaces, so it includes no service's header.
# Run as: cmake -DSHELL_DIR=<shell folder> -P layer_rules.cmake
cmake_minimum_required(VERSION 3.25)
set(portable "core,bridge,host")
set(rules
  "core:core"
  "bridge:core,bridge"
  "host:${portable}"
  "assets:core,assets"
  "builtin:${portable},builtin"
  "instance:${portable},instance"
  "secret:${portable},secret"
  "system:${portable},system"
  "store:${portable},store"
  "http:${portable},http"
  "update:core,update"
  "updater:${portable},http,update,updater"
  "platform/xdg:${portable},platform/xdg"
  "platform/linux:${portable},assets,platform/xdg,platform/linux"
  "platform/windows:${portable},assets,platform/windows")

set(broken "")
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" rule "${rule}")
  list(POP_FRONT rule folder)
  string(REPLACE "," ";" rule "${rule}")
  file(GLOB_RECURSE sources "${SHELL_DIR}/${folder}/*.hpp" "${SHELL_DIR}/${folder}/*.cpp" "${SHELL_DIR}/${folder}/*.in")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"(platform/[a-z_]+|[a-z_]+)/.*" "\\1" included "${line}")
      if(NOT included IN_LIST rule)
        file(RELATIVE_PATH shown "${SHELL_DIR}" "${source}")
        list(APPEND broken "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " shown)
  message(FATAL_ERROR "includes across the layers:\n  ${shown}")
endif()
