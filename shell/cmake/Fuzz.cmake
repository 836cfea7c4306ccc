# The fuzz build: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer on
# every object of ours, so that a fault anywhere under the bridge stops the run. Undefined
# behaviour is fatal rather than a report the run goes past.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ORVANE_FUZZ needs clang (CXX=clang++-16 CC=clang-16), not ${CMAKE_CXX_COMPILER_ID}")
endif()
set(ORVANE_BUILD_TESTS OFF)
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# clang 16 has the conditionally trivial special members that libstdc++ 12's <expected>
# needs, but still announces the older concepts level that the header checks for; without
# this the header defines nothing.
add_compile_options(-Wno-macro-redefined -D__cpp_concepts=202002L)
