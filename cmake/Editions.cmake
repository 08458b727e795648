# The product ships in two editions built from one tree. Code whose behaviour differs
# by edition reads QLRP_EARLIER_EDITION (see src/core/edition.h); every target that
# contains such code is built twice: NAME for the current edition, NAME_earlier for the
# earlier one. Targets that never differ are built once and shared by both.
set(QLRP_EDITIONS current earlier)

# qlrp_edition_target_name(<out-var> <base> <edition>)
function(qlrp_edition_target_name out base edition)
  if(edition STREQUAL "earlier")
    set(${out} ${base}_earlier PARENT_SCOPE)
  else()
    set(${out} ${base} PARENT_SCOPE)
  endif()
endfunction()

# qlrp_edition_library(<base> [STATIC|SHARED|MODULE] SOURCES ... [LIBS ...] [EDITION_LIBS ...]
#                      [OUTPUT_NAME name])
# LIBS link as they are; EDITION_LIBS name other edition targets by their base name and
# link the one of the same edition.
function(qlrp_edition_library base)
  cmake_parse_arguments(A "STATIC;SHARED;MODULE" "OUTPUT_NAME" "SOURCES;LIBS;EDITION_LIBS;INCLUDES" ${ARGN})
  set(kind STATIC)
  if(A_SHARED)
    set(kind SHARED)
  elseif(A_MODULE)
    set(kind MODULE)
  endif()
  foreach(ed IN LISTS QLRP_EDITIONS)
    qlrp_edition_target_name(t ${base} ${ed})
    add_library(${t} ${kind} ${A_SOURCES})
    if(kind STREQUAL "SHARED")
      # One process may hold both editions of a library (the client links the current
      # runtime and loads an earlier plug-in). Each edition's symbols carry a version of
      # their own, so every library binds to the definitions of its own edition.
      string(TOUPPER "QLRP_${ed}" node)
      set(script ${CMAKE_BINARY_DIR}/edition-${ed}.map)
      file(WRITE ${script} "${node} { global: *; };\n")
      target_link_options(${t} PRIVATE "LINKER:--version-script=${script}")
    endif()
    target_link_libraries(${t} PUBLIC ${A_LIBS})
    foreach(l IN LISTS A_EDITION_LIBS)
      qlrp_edition_target_name(lt ${l} ${ed})
      target_link_libraries(${t} PUBLIC ${lt})
    endforeach()
    if(A_INCLUDES)
      target_include_directories(${t} PUBLIC ${A_INCLUDES})
    endif()
    if(ed STREQUAL "earlier")
      target_compile_definitions(${t} PUBLIC QLRP_EARLIER_EDITION=1)
      if(NOT kind STREQUAL "STATIC")
        set_target_properties(${t} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/earlier)
      endif()
    elseif(NOT kind STREQUAL "STATIC")
      set_target_properties(${t} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/current)
    endif()
    if(A_OUTPUT_NAME)
      set_target_properties(${t} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME} PREFIX "")
    endif()
  endforeach()
endfunction()

# qlrp_edition_test(<base> SOURCES ... [LIBS ...] [EDITION_LIBS ...])
# One GoogleTest executable per edition; CTest names carry the edition as a prefix so
# that a failure says which edition broke.
function(qlrp_edition_test base)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;EDITION_LIBS" ${ARGN})
  foreach(ed IN LISTS QLRP_EDITIONS)
    qlrp_edition_target_name(t ${base} ${ed})
    add_executable(${t} ${A_SOURCES})
    target_link_libraries(${t} PRIVATE ${A_LIBS} qlrp_testmain)
    foreach(l IN LISTS A_EDITION_LIBS)
      qlrp_edition_target_name(lt ${l} ${ed})
      target_link_libraries(${t} PRIVATE ${lt})
    endforeach()
    if(ed STREQUAL "earlier")
      target_compile_definitions(${t} PRIVATE QLRP_EARLIER_EDITION=1)
    endif()
    gtest_discover_tests(${t} TEST_PREFIX "${ed}." DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QLRP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()

# qlrp_test(<name> SOURCES ... LIBS ...): a test of code that is the same in both editions.
function(qlrp_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qlrp_testmain)
  gtest_discover_tests(${name} TEST_PREFIX "both." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QLRP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
