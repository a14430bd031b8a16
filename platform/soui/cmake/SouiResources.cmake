# Resources compiled into an executable, found by SResProviderPE as "TYPE:NAME".
#
# soui_add_resources(<target> INDEX <file> [GENERATED_INDEX <file> DEPENDS <targets/files...>])
# The index lists one resource per line: TYPE NAME path (relative to the index's folder, or
# absolute); blank lines and lines starting with # are skipped. Types and names match without
# regard to case at run time. GENERATED_INDEX is an index written at build time (by a tool
# among DEPENDS, which also stands for the files it lists); its lines join the first index's.
set(SOUI_RES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SouiResourcesGen.cmake CACHE INTERNAL "")

function(soui_add_resources target)
  cmake_parse_arguments(R "" "INDEX;GENERATED_INDEX" "DEPENDS" ${ARGN})
  get_filename_component(index ${R_INDEX} ABSOLUTE)
  get_filename_component(dir ${index} DIRECTORY)
  file(STRINGS ${index} lines)
  set(deps ${index} ${SOUI_RES_SCRIPT})
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX MATCH "^[^ \t]+[ \t]+[^ \t]+[ \t]+(.+)$" _ "${line}")
    if(NOT CMAKE_MATCH_1)
      message(FATAL_ERROR "${index}: bad resource line: ${line}")
    endif()
    if(IS_ABSOLUTE "${CMAKE_MATCH_1}")
      list(APPEND deps ${CMAKE_MATCH_1})
    else()
      list(APPEND deps ${dir}/${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(R_GENERATED_INDEX)
    list(APPEND deps ${R_GENERATED_INDEX} ${R_DEPENDS})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINDEX=${index} "-DEXTRA_INDEX=${R_GENERATED_INDEX}" -DOUT=${out} -P ${SOUI_RES_SCRIPT}
    DEPENDS ${deps}
    COMMENT "Compiling resources of ${target}")
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE soui)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${index})
endfunction()
