# The updater's Windows side and the program's installer. Included by this folder's
# CMakeLists.txt on Windows builds, after webview.cmake (which makes the executable).
#   orvane::windows_installer  the installer launcher (installer_launcher.hpp), which the
#                              executable's ServiceHost hands out as its InstallerLauncher
#   orvane_setup               tarnwell-orvane-<version>-setup.exe in the build folder: the NSIS
#                              installer (installer/orvane.nsi) around the executable
set(orvane_installer_folder "${CMAKE_CURRENT_LIST_DIR}")
orvane_layer(windows_installer
  SOURCES "${orvane_installer_folder}/installer_launcher.cpp"
  PUBLIC orvane::host
  PRIVATE orvane::windows_adapters advapi32 bcrypt shell32)

find_program(ORVANE_MAKENSIS makensis)

# WebView2Loader.dll of the SDK's x64 folder (webview.cmake found the SDK).
set(_orvane_loader "${ORVANE_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll")
set(ORVANE_WEBVIEW2_LOADER "${_orvane_loader}" CACHE FILEPATH "The WebView2Loader.dll that the installer installs")

# The installer's icon is the program's (webview.cmake makes it).
set(_orvane_icon "${ORVANE_PROGRAM_ICO}")

if(TARGET tarnwell-orvane AND ORVANE_MAKENSIS)
  set(ORVANE_SETUP "${CMAKE_BINARY_DIR}/tarnwell-orvane-${PROJECT_VERSION}-setup.exe")
  add_custom_command(OUTPUT "${ORVANE_SETUP}"
    COMMAND "${ORVANE_MAKENSIS}" -V2 "-DVERSION=${PROJECT_VERSION}" "-DPROGRAM_FILE=$<TARGET_FILE:tarnwell-orvane>"
      "-DLOADER_FILE=${ORVANE_WEBVIEW2_LOADER}" "-DICON_FILE=${_orvane_icon}" "-DOUTPUT_FILE=${ORVANE_SETUP}"
      "${orvane_installer_folder}/installer/orvane.nsi"
    DEPENDS tarnwell-orvane "${orvane_installer_folder}/installer/orvane.nsi" "${ORVANE_WEBVIEW2_LOADER}"
      "${_orvane_icon}"
    COMMENT "Building the installer ${ORVANE_SETUP}")
  add_custom_target(orvane_setup ALL DEPENDS "${ORVANE_SETUP}")
else()
  message(STATUS "No installer: it needs the executable target tarnwell-orvane and makensis")
endif()

# Under Wine, in fresh prefixes: the installer around a stand-in program (and around the real
# one when it is built), the running-program check, the updater's hand-over, the uninstaller.
if(ORVANE_BUILD_TESTS)
  set(_orvane_installer_test "${PROJECT_SOURCE_DIR}/tests/windows_installer/run_installer_tests.sh")
  if(TARGET orvane_setup)
    add_test(NAME windows_installer COMMAND sh "${_orvane_installer_test}" --setup "${ORVANE_SETUP}"
      --program "$<TARGET_FILE:tarnwell-orvane>")
  else()
    add_test(NAME windows_installer COMMAND sh "${_orvane_installer_test}")
  endif()
  set_tests_properties(windows_installer PROPERTIES TIMEOUT 900
    ENVIRONMENT "ORVANE_WEBVIEW2_LOADER=${ORVANE_WEBVIEW2_LOADER}")
endif()
