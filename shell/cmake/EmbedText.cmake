# Compiles a text file into the program as a C string (a raw string literal).
function(orvane_embed_text source symbol header output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(READ "${source}" content)
  file(WRITE "${output}.tmp" "// Generated from ${source}. Do not edit.\n#include \"${header}\"\n"
    "const char ${symbol}[] = R\"orvane_embedded(${content})orvane_embedded\";\n")
  file(COPY_FILE "${output}.tmp" "${output}" ONLY_IF_DIFFERENT)
endfunction()
