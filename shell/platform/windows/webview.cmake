# The Windows program: the window, the WebView2 page and its bridge, the start (run_shell) and
# the executable tarnwell-orvane.exe (GUI subsystem) with its icon, version record and
# manifest. Included by this folder's CMakeLists.txt on Windows builds, after adapters.cmake.
set(orvane_webview_folder "${CMAKE_CURRENT_LIST_DIR}")
set(orvane_webview_generated "${CMAKE_CURRENT_BINARY_DIR}/generated")

# --- the WebView2 SDK (NuGet package Microsoft.Web.WebView2, restored into the deps prefix)
file(GLOB orvane_webview2_candidates LIST_DIRECTORIES true "${ORVANE_WINDOWS_DEPS}/nuget/microsoft.web.webview2/*")
list(SORT orvane_webview2_candidates COMPARE NATURAL ORDER DESCENDING)
list(GET orvane_webview2_candidates 0 orvane_webview2_default)
set(ORVANE_WEBVIEW2_SDK "${orvane_webview2_default}" CACHE PATH
  "The restored WebView2 SDK package (the folder holding build/native/include/WebView2.h)")
set(orvane_webview2_native "${ORVANE_WEBVIEW2_SDK}/build/native")
if(NOT EXISTS "${orvane_webview2_native}/include/WebView2.h")
  message(FATAL_ERROR "The WebView2 SDK is missing (no build/native/include/WebView2.h in '${ORVANE_WEBVIEW2_SDK}'): "
    "set ORVANE_WEBVIEW2_SDK or restore it into the deps prefix")
endif()
set(orvane_webview2_loader "${orvane_webview2_native}/x64/WebView2Loader.dll")
# The SDK's header names <EventToken.h>; MinGW ships it in lower case.
file(MAKE_DIRECTORY "${orvane_webview_generated}/webview2-compat")
file(WRITE "${orvane_webview_generated}/webview2-compat/EventToken.h.tmp" "#include <eventtoken.h>\n")
file(COPY_FILE "${orvane_webview_generated}/webview2-compat/EventToken.h.tmp"
  "${orvane_webview_generated}/webview2-compat/EventToken.h" ONLY_IF_DIFFERENT)
add_library(orvane_webview2_sdk INTERFACE)
target_include_directories(orvane_webview2_sdk SYSTEM INTERFACE
  "${orvane_webview2_native}/include" "${orvane_webview_generated}/webview2-compat")

# --- the page's scripts, compiled in
orvane_embed_text("${PROJECT_SOURCE_DIR}/bridge/page_bridge.js" "orvane::windows::page_bridge_script"
  "platform/windows/page_bridge_script.hpp" "${orvane_webview_generated}/page_bridge_script.cpp")
orvane_embed_text("${orvane_webview_folder}/page_bridge_webview2.js" "orvane::windows::page_bridge_webview2_script"
  "platform/windows/page_bridge_script.hpp" "${orvane_webview_generated}/page_bridge_webview2_script.cpp")

# --- the backend
orvane_layer(windows_webview
  SOURCES
    "${orvane_webview_generated}/page_bridge_script.cpp"
    "${orvane_webview_generated}/page_bridge_webview2_script.cpp"
    "${orvane_webview_folder}/com_callback.cpp"
    "${orvane_webview_folder}/command_line.cpp"
    "${orvane_webview_folder}/fatal_notice.cpp"
    "${orvane_webview_folder}/main_thread.cpp"
    "${orvane_webview_folder}/main_window.cpp"
    "${orvane_webview_folder}/page_scripts.cpp"
    "${orvane_webview_folder}/run_shell.cpp"
    "${orvane_webview_folder}/webview2_assets.cpp"
    "${orvane_webview_folder}/webview2_bridge.cpp"
    "${orvane_webview_folder}/webview2_environment.cpp"
    "${orvane_webview_folder}/webview2_navigation.cpp"
    "${orvane_webview_folder}/webview2_page.cpp"
    "${orvane_webview_folder}/window_operations.cpp"
    "${orvane_webview_folder}/windows_shell.cpp"
  PUBLIC orvane::windows_adapters orvane::windows_installer orvane::assets orvane_webview2_sdk
  PRIVATE PkgConfig::Sodium advapi32 ole32 shell32 shlwapi user32)
# Windows 10's calls (per-monitor scale); Unicode calls come with the adapters.
target_compile_definitions(orvane_windows_webview PUBLIC _WIN32_WINNT=0x0A00 WINVER=0x0A00)

# --- the program's resources: icon, version record, manifest
find_program(ORVANE_IMAGEMAGICK_CONVERT convert HINTS /usr/bin NO_CACHE REQUIRED)
set(ORVANE_PROGRAM_ICO "${orvane_webview_generated}/tarnwell-orvane.ico")
add_custom_command(
  OUTPUT "${ORVANE_PROGRAM_ICO}"
  COMMAND "${ORVANE_IMAGEMAGICK_CONVERT}" "${ORVANE_UI_DIR}/assets/favicon.png"
    -define icon:auto-resize=256,64,48,32,24,16 "${ORVANE_PROGRAM_ICO}"
  DEPENDS "${ORVANE_UI_DIR}/assets/favicon.png"
  COMMENT "Making the program's icon from the user interface's"
  VERBATIM)
# The manifest's assembly version is the program's, as the version record's.
set(ORVANE_PROGRAM_MANIFEST "${orvane_webview_generated}/tarnwell-orvane.manifest")
configure_file("${orvane_webview_folder}/tarnwell-orvane.manifest.in" "${ORVANE_PROGRAM_MANIFEST}" @ONLY)
configure_file("${orvane_webview_folder}/tarnwell-orvane.rc.in" "${orvane_webview_generated}/tarnwell-orvane.rc" @ONLY)
set_source_files_properties("${orvane_webview_generated}/tarnwell-orvane.rc" PROPERTIES
  OBJECT_DEPENDS "${ORVANE_PROGRAM_ICO};${ORVANE_PROGRAM_MANIFEST};${orvane_webview_folder}/program_resources.h")

# --- the executable
add_executable(tarnwell-orvane WIN32
  "${PROJECT_SOURCE_DIR}/app/main.cpp"
  "${PROJECT_SOURCE_DIR}/app/setup.cpp"
  "${orvane_webview_generated}/tarnwell-orvane.rc")
target_include_directories(tarnwell-orvane PRIVATE "${orvane_webview_folder}")
target_link_libraries(tarnwell-orvane PRIVATE orvane::windows_webview orvane::builtin orvane::instance
  orvane::secret orvane::system orvane::store orvane::http orvane::updater)
orvane_strict_warnings(tarnwell-orvane)
# At the top of the build tree, beside the installer.
set_target_properties(tarnwell-orvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
# The loader is loaded from the program's own folder and nowhere else: it goes beside it.
add_custom_command(TARGET tarnwell-orvane POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${orvane_webview2_loader}" "$<TARGET_FILE_DIR:tarnwell-orvane>"
  VERBATIM)
install(TARGETS tarnwell-orvane RUNTIME DESTINATION .)
install(FILES "${orvane_webview2_loader}" DESTINATION .)

# --- tests
if(ORVANE_BUILD_TESTS)
  add_subdirectory("${PROJECT_SOURCE_DIR}/tests/windows_webview" "${CMAKE_BINARY_DIR}/tests/windows_webview")
endif()
