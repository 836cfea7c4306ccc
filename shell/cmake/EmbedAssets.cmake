# Compresses the user interface's build into a perfect-hash table compiled into the
# program: orvane-embed-assets writes a gperf input, gperf the lookup code. Both run on the
# build machine: a cross build takes the embedder from ORVANE_HOST_EMBED_ASSETS or, without
# it, builds the embedder for the build machine as a project of its own (assets/host_tools).
set(ORVANE_HOST_EMBED_ASSETS "" CACHE FILEPATH
  "orvane-embed-assets built for the build machine (cross builds; empty: build it here)")
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(orvane-embed-assets assets/embed_assets.cpp)
  target_link_libraries(orvane-embed-assets PRIVATE PkgConfig::Brotli)
  orvane_strict_warnings(orvane-embed-assets)
  set(_embedder orvane-embed-assets)
elseif(ORVANE_HOST_EMBED_ASSETS)
  if(NOT EXISTS "${ORVANE_HOST_EMBED_ASSETS}")
    message(FATAL_ERROR "ORVANE_HOST_EMBED_ASSETS: ${ORVANE_HOST_EMBED_ASSETS} does not exist")
  endif()
  set(_embedder "${ORVANE_HOST_EMBED_ASSETS}")
else()
  include(ExternalProject)
  set(_host_tools "${CMAKE_CURRENT_BINARY_DIR}/host-tools")
  # The build machine's compiler and libraries: neither the toolchain file nor the
  # prefix's pkg-config folder reaches this project.
  ExternalProject_Add(orvane_host_tools
    SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/assets/host_tools"
    BINARY_DIR "${_host_tools}"
    CMAKE_COMMAND "${CMAKE_COMMAND}" -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_SYSROOT_DIR
      --unset=CC --unset=CXX "${CMAKE_COMMAND}"
    # As the program is built: at -O3 GCC 12 warns of overlapping copies inside std::string.
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${_host_tools}/orvane-embed-assets"
    USES_TERMINAL_CONFIGURE OFF)
  set(_embedder "${_host_tools}/orvane-embed-assets")
endif()

if(NOT EXISTS "${ORVANE_UI_DIST}/index.html")
  message(FATAL_ERROR "The user interface is not built (${ORVANE_UI_DIST}/index.html is missing): run 'make ui' first")
endif()
file(GLOB_RECURSE ORVANE_UI_FILES CONFIGURE_DEPENDS "${ORVANE_UI_DIST}/*")

set(_generated "${CMAKE_CURRENT_BINARY_DIR}/generated")
add_custom_command(
  OUTPUT "${_generated}/asset_table.gperf"
  COMMAND "${_embedder}" "${ORVANE_UI_DIST}" "${_generated}/asset_table.gperf"
  DEPENDS "${_embedder}" ${ORVANE_UI_FILES}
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
