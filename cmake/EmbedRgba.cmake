include_guard(GLOBAL)

# vistrel_embed_rgba(<target> <name> <png> <symbol>)
# Compiles the pixels of <png> into <target> as `const vistrel::shell::EmbeddedRgba <symbol>`
# (8-bit RGBA, rows top to bottom), declared in the generated header "<name>.hpp". Uses the
# png_to_rgba tool that tools/CMakeLists.txt adds.
function(vistrel_embed_rgba target name png symbol)
  if(NOT IS_ABSOLUTE "${png}")
    set(png ${CMAKE_CURRENT_SOURCE_DIR}/${png})
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/embedded_rgba)
  add_custom_command(
    OUTPUT ${folder}/${name}.cpp ${folder}/${name}.hpp
    COMMAND png_to_rgba ${png} ${folder} ${name} ${symbol}
    DEPENDS png_to_rgba ${png}
    COMMENT "Embedding ${png} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${folder}/${name}.cpp ${folder}/${name}.hpp)
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
