# Compresses the user interface's build into a perfect-hash table compiled into the
# program: orvane-embed-assets writes a gperf input, gperf the lookup code.
add_executable(orvane-embed-assets assets/embed_assets.cpp)
target_link_libraries(orvane-embed-assets PRIVATE PkgConfig::Brotli)
orvane_strict_warnings(orvane-embed-assets)

if(NOT EXISTS "${ORVANE_UI_DIST}/index.html")
  message(FATAL_ERROR "The user interface is not built (${ORVANE_UI_DIST}/index.html is missing): run 'make ui' first")
endif()
file(GLOB_RECURSE ORVANE_UI_FILES CONFIGURE_DEPENDS "${ORVANE_UI_DIST}/*")

set(_generated "${CMAKE_CURRENT_BINARY_DIR}/generated")
add_custom_command(
  OUTPUT "${_generated}/asset_table.gperf"
  COMMAND orvane-embed-assets "${ORVANE_UI_DIST}" "${_generated}/asset_table.gperf"
  DEPENDS orvane-embed-assets ${ORVANE_UI_FILES}
  COMMENT "Compressing the user interface (Brotli, quality 11)"
  VERBATIM)
add_custom_command(
  OUTPUT "${_generated}/asset_table.inc"
  COMMAND "${GPERF}" --output-file=asset_table.inc asset_table.gperf
  DEPENDS "${_generated}/asset_table.gperf"
  WORKING_DIRECTORY "${_generated}"
  COMMENT "Building the perfect-hash asset table"
  VERBATIM)

orvane_layer(assets
  SOURCES assets/asset_server.cpp assets/asset_table.cpp assets/content_policy.cpp "${_generated}/asset_table.inc"
  PUBLIC orvane::core PkgConfig::Brotli)
target_include_directories(orvane_assets PRIVATE "${_generated}")
orvane_layer_tests(assets asset_server_test.cpp asset_table_test.cpp)
# gperf's output is not ours to tidy; compile it quietly.
set_source_files_properties(assets/asset_table.cpp PROPERTIES COMPILE_OPTIONS "-w")
