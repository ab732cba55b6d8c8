# One library per folder: every .cpp except *_test.cpp and *_main.cpp.
# Its unit tests: every *_test.cpp of the folder, in one GoogleTest executable.
function(velmora_biblioteca nume)
  cmake_parse_arguments(A "" "" "DEPINDE" ${ARGN})
  file(GLOB surse CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER surse EXCLUDE REGEX "(_test|_main)\\.cpp$")
  add_library(${nume} STATIC ${surse})
  target_include_directories(${nume} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${nume} PUBLIC ${A_DEPINDE})
endfunction()

function(velmora_teste nume)
  cmake_parse_arguments(A "" "" "DEPINDE" ${ARGN})
  file(GLOB surse CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT surse)
    return()
  endif()
  add_executable(${nume} ${surse})
  set_target_properties(${nume} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/teste)
  target_link_libraries(${nume} PRIVATE ${A_DEPINDE} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${nume} PRIVATE
    VELMORA_SURSA="${PROJECT_SOURCE_DIR}" VELMORA_BIN="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${nume} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
