# The flavour's settings are shared with the user interface, which is built from the
# same file: the shell's default service address and the page's must never differ.
set(ORVANE_BUILD_SETTINGS_FILE "${ORVANE_UI_DIR}/build-settings/${ORVANE_FLAVOUR}.json")
if(NOT EXISTS "${ORVANE_BUILD_SETTINGS_FILE}")
  message(FATAL_ERROR "No build settings for flavour '${ORVANE_FLAVOUR}': ${ORVANE_BUILD_SETTINGS_FILE} is missing")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVANE_BUILD_SETTINGS_FILE}")
file(READ "${ORVANE_BUILD_SETTINGS_FILE}" _orvane_settings)
string(JSON ORVANE_SERVICE_URL GET "${_orvane_settings}" serviceUrl)
message(STATUS "Flavour ${ORVANE_FLAVOUR}: default service address ${ORVANE_SERVICE_URL}")
