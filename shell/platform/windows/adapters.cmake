# The Win32 adapters that need no web view: the single-instance guard and its hand-over, the
# foreground request, the per-user known folders, the DPAPI-sealed settings key and the
# shell's default programs. Included by this folder's CMakeLists.txt on Windows builds.
set(orvane_windows_folder "${CMAKE_CURRENT_LIST_DIR}")
orvane_layer(windows_adapters
  SOURCES
    "${orvane_windows_folder}/dpapi_key_source.cpp"
    "${orvane_windows_folder}/foreground.cpp"
    "${orvane_windows_folder}/known_folder_user_folders.cpp"
    "${orvane_windows_folder}/shell_handlers.cpp"
    "${orvane_windows_folder}/single_instance_guard.cpp"
    "${orvane_windows_folder}/wide_text.cpp"
    "${orvane_windows_folder}/win32_error.cpp"
  PUBLIC orvane::host
  PRIVATE bcrypt crypt32 ole32 shell32 shlwapi user32 uuid)
# Unicode Win32 calls everywhere, and no min/max macros over std::min and std::max.
target_compile_definitions(orvane_windows_adapters PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

if(ORVANE_BUILD_TESTS)
  add_subdirectory("${orvane_windows_folder}/../../tests/windows" "${CMAKE_BINARY_DIR}/tests/windows")
endif()
