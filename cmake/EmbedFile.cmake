# Embeds a file into a library as a constant byte array.
#
# ambivox_embed_file(<out_var> INPUT <file> SYMBOL <name> NAMESPACE <ns>
#                    [INCLUDE <header>])
#   Adds a build step that turns <file> into a generated C++ source defining
#     alignas(16) const unsigned char <name>[];   // the file's bytes
#     const std::size_t <name>Size;               // their count
#   in namespace <ns>, both with external linkage. The source is written below
#   the calling folder's build directory and regenerated whenever the file
#   changes; its path is returned in <out_var> for target_sources(). INCLUDE
#   names a header (from the repository root) that declares the two symbols,
#   so the compiler checks the declarations against the definitions.
#   The conversion is plain CMake (file(READ ... HEX)): no extra tool is used.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -DNAMESPACE=...
# [-DINCLUDE=...] -P EmbedFile.cmake), it writes one such source.

if(CMAKE_SCRIPT_MODE_FILE)
  foreach(var INPUT OUTPUT SYMBOL NAMESPACE)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "EmbedFile.cmake: ${var} is not set")
    endif()
  endforeach()
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size EQUAL 0)
    message(FATAL_ERROR "EmbedFile.cmake: ${INPUT} is empty")
  endif()
  # Sixteen bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(REGEX REPLACE "\n    $" "" bytes "    ${bytes}")
  get_filename_component(name "${INPUT}" NAME)
  set(header "")
  if(DEFINED INCLUDE AND NOT INCLUDE STREQUAL "")
    set(header "#include \"${INCLUDE}\"\n")
  endif()
  file(WRITE "${OUTPUT}.tmp"
    "// Generated at build time from ${name}. Do not edit.\n"
    "${header}"
    "#include <cstddef>\n\n"
    "namespace ${NAMESPACE} {\n\n"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}Size;\n\n"
    "alignas(16) const unsigned char ${SYMBOL}[${size}] = {\n"
    "${bytes}\n"
    "};\n"
    "const std::size_t ${SYMBOL}Size = ${size};\n\n"
    "}  // namespace ${NAMESPACE}\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(AMBIVOX_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(ambivox_embed_file out_var)
  cmake_parse_arguments(ARG "" "INPUT;SYMBOL;NAMESPACE;INCLUDE" "" ${ARGN})
  foreach(arg INPUT SYMBOL NAMESPACE)
    if(NOT ARG_${arg})
      message(FATAL_ERROR "ambivox_embed_file: ${arg} is missing")
    endif()
  endforeach()
  get_filename_component(input "${ARG_INPUT}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${ARG_SYMBOL}.cpp")
  file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${input}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}"
            "-DSYMBOL=${ARG_SYMBOL}" "-DNAMESPACE=${ARG_NAMESPACE}"
            "-DINCLUDE=${ARG_INCLUDE}" -P "${AMBIVOX_EMBED_SCRIPT}"
    DEPENDS "${input}" "${AMBIVOX_EMBED_SCRIPT}"
    COMMENT "Embedding ${shown}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
