# The flavour's settings are shared with the user interface, which is built from the
# same file: the shell's default service address and the page's must never differ.
set(ORVANE_BUILD_SETTINGS_FILE "${ORVANE_UI_DIR}/build-settings/${ORVANE_FLAVOUR}.json")
if(NOT EXISTS "${ORVANE_BUILD_SETTINGS_FILE}")
  message(FATAL_ERROR "No build settings for flavour '${ORVANE_FLAVOUR}': ${ORVANE_BUILD_SETTINGS_FILE} is missing")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVANE_BUILD_SETTINGS_FILE}")
file(READ "${ORVANE_BUILD_SETTINGS_FILE}" _orvane_settings)
string(JSON ORVANE_SERVICE_URL GET "${_orvane_settings}" serviceUrl)
string(JSON ORVANE_IDENTITY_PROVIDER_URL GET "${_orvane_settings}" identityProviderUrl)
if(NOT ORVANE_IDENTITY_PROVIDER_URL MATCHES "^https://[^\"\\\n\r\t ]+$")
  message(FATAL_ERROR "identityProviderUrl of ${ORVANE_FLAVOUR}: not a plain https address: ${ORVANE_IDENTITY_PROVIDER_URL}")
endif()
# The map's tile service goes into the documents' Content-Security-Policy as it is.
string(JSON ORVANE_TILE_SERVICE_URL GET "${_orvane_settings}" tileServiceUrl)
if(NOT ORVANE_TILE_SERVICE_URL MATCHES "^https://[^\"\\\n\r\t ;,']+$")
  message(FATAL_ERROR "tileServiceUrl of ${ORVANE_FLAVOUR}: not a plain https address: ${ORVANE_TILE_SERVICE_URL}")
endif()
message(STATUS "Flavour ${ORVANE_FLAVOUR}: default service address ${ORVANE_SERVICE_URL}")

# The updater's endpoints and the public half of the release-signing key. A flavour names
# the key itself ("updatePublicKey": base64 of the minisign public-key file) or the
# minisign public-key file ("updatePublicKeyFile", relative to the repository), which
# tools/update-signing-key.sh makes on first use (ORVANE_UPDATE_SIGNING_DIR moves it).
# A flavour without endpoints builds a program whose update check says that none is set.
get_filename_component(_orvane_repository "${PROJECT_SOURCE_DIR}/.." ABSOLUTE)
set(ORVANE_UPDATE_ENDPOINT_COUNT 0)
set(ORVANE_UPDATE_ENDPOINTS "")
string(JSON _orvane_endpoints ERROR_VARIABLE _orvane_no_endpoints GET "${_orvane_settings}" updateEndpoints)
if(NOT _orvane_no_endpoints)
  string(JSON ORVANE_UPDATE_ENDPOINT_COUNT LENGTH "${_orvane_endpoints}")
  set(_orvane_quoted "")
  if(ORVANE_UPDATE_ENDPOINT_COUNT GREATER 0)
    math(EXPR _orvane_last "${ORVANE_UPDATE_ENDPOINT_COUNT} - 1")
    foreach(index RANGE ${_orvane_last})
      string(JSON _orvane_endpoint GET "${_orvane_endpoints}" ${index})
      # The address goes into a C++ string literal as it is.
      if(NOT _orvane_endpoint MATCHES "^https://[^\"\\\\\n\r\t ]+$")
        message(FATAL_ERROR "updateEndpoints of ${ORVANE_FLAVOUR}: not a plain https address: ${_orvane_endpoint}")
      endif()
      list(APPEND _orvane_quoted "\"${_orvane_endpoint}\"")
    endforeach()
  endif()
  list(JOIN _orvane_quoted ", " ORVANE_UPDATE_ENDPOINTS)
endif()

string(JSON ORVANE_UPDATE_PUBLIC_KEY ERROR_VARIABLE _orvane_no_key GET "${_orvane_settings}" updatePublicKey)
string(JSON _orvane_key_file ERROR_VARIABLE _orvane_no_key_file GET "${_orvane_settings}" updatePublicKeyFile)
if(_orvane_no_key AND NOT _orvane_no_key_file)
  get_filename_component(_orvane_key_file "${_orvane_key_file}" ABSOLUTE BASE_DIR "${_orvane_repository}")
  get_filename_component(_orvane_key_folder "${_orvane_key_file}" DIRECTORY)
  if(DEFINED ENV{ORVANE_UPDATE_SIGNING_DIR})
    set(_orvane_key_folder "$ENV{ORVANE_UPDATE_SIGNING_DIR}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "ORVANE_UPDATE_SIGNING_DIR=${_orvane_key_folder}"
            "${_orvane_repository}/tools/update-signing-key.sh"
    OUTPUT_VARIABLE _orvane_key_folder OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _orvane_key_made)
  if(NOT _orvane_key_made EQUAL 0)
    message(FATAL_ERROR "tools/update-signing-key.sh failed (${_orvane_key_made}); is minisign installed?")
  endif()
  set(_orvane_key_file "${_orvane_key_folder}/minisign.pub")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_orvane_key_file}")
  # base64 of the whole file, as a release manifest's reader expects the configured key.
  execute_process(COMMAND base64 -w0 "${_orvane_key_file}" OUTPUT_VARIABLE ORVANE_UPDATE_PUBLIC_KEY
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _orvane_encoded)
  if(NOT _orvane_encoded EQUAL 0)
    message(FATAL_ERROR "cannot encode ${_orvane_key_file}")
  endif()
elseif(_orvane_no_key)
  set(ORVANE_UPDATE_PUBLIC_KEY "")
endif()
if(NOT ORVANE_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/=]*$")
  message(FATAL_ERROR "the update public key of ${ORVANE_FLAVOUR} is not base64 text")
endif()
message(STATUS "Flavour ${ORVANE_FLAVOUR}: ${ORVANE_UPDATE_ENDPOINT_COUNT} update endpoint(s)")
