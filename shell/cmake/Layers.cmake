# One layer of the shell: a static library orvane_<name>, reached as orvane::<name>, built
# with our strict warnings on top of the layers it names. A layer links only what is below
# it, so the linker refuses a call upwards; tests/layer_rules.cmake refuses an include.
function(orvane_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;PUBLIC;PRIVATE")
  add_library(orvane_${name} STATIC ${layer_SOURCES})
  add_library(orvane::${name} ALIAS orvane_${name})
  target_link_libraries(orvane_${name} PUBLIC ${layer_PUBLIC} PRIVATE ${layer_PRIVATE})
  orvane_strict_warnings(orvane_${name})
endfunction()

# Adds unit tests of a layer to the one test program, when tests are built.
function(orvane_layer_tests name)
  if(TARGET orvane_unit_tests)
    list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/tests/unit/")
    target_sources(orvane_unit_tests PRIVATE ${ARGN})
    target_link_libraries(orvane_unit_tests PRIVATE orvane::${name})
  endif()
endfunction()
