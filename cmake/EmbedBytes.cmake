include_guard(GLOBAL)

# vistrel_embed_bytes(<target> <name> <file> <namespace> <symbol>)
# Compiles the bytes of <file> into <target> as `extern const std::span<const std::uint8_t>
# <namespace>::<symbol>`, declared in the generated header "<name>.hpp".
function(vistrel_embed_bytes target name file namespace symbol)
  if(NOT IS_ABSOLUTE "${file}")
    set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/embedded_bytes)
  add_custom_command(
    OUTPUT ${folder}/${name}.cpp ${folder}/${name}.hpp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DFOLDER=${folder} -DNAME=${name} -DNAMESPACE=${namespace}
            -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBytesScript.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/EmbedBytesScript.cmake
    COMMENT "Embedding ${file} as ${namespace}::${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${folder}/${name}.cpp ${folder}/${name}.hpp)
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
