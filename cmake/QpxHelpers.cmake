find_package(GTest REQUIRED)
include(GoogleTest)

# qpx_test(NAME <name> LIBS <libs...> [SOURCES <files...>] [OWN_MAIN])
# One test executable per test folder: by default every *Test.cpp in the calling folder.
# Tests run on Qt's offscreen platform and never need a display.
function(qpx_test)
  cmake_parse_arguments(T "OWN_MAIN;GUI_MAIN" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  endif()
  if(NOT T_SOURCES)
    message(FATAL_ERROR "qpx_test(${T_NAME}): no test sources")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qpx-test-support GTest::gmock GTest::gtest)
  # OWN_MAIN: the folder brings its own main(); GUI_MAIN: the GUI tests' main, which creates
  # the Qt application first (tests/support/gui).
  if(T_GUI_MAIN)
    target_link_libraries(${T_NAME} PRIVATE qpx-gui-test-main)
  elseif(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gmock_main)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  # One ENVIRONMENT value only: the test properties would split a list. The program folder
  # reaches the tests as a compile definition (QPX_BIN_DIR in the environment wins).
  target_compile_definitions(${T_NAME} PRIVATE QPX_BIN_DIR_DEFAULT="${QPX_BIN_DIR}")
endfunction()
