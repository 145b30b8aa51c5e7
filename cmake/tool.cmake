# One tool of the set: its functions as the library <name>_lib (from
# <name>.cc), the program <name> (main.cc calls into the library), and its
# tests <name>_test (<name>_test.cc), which run the built program through
# the path in <NAME>_EXE.
function(hosttools_tool name)
  add_library(${name}_lib STATIC ${name}.cc)
  target_link_libraries(${name}_lib PUBLIC hostrec)
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(${name} main.cc)
  target_link_libraries(${name} PRIVATE ${name}_lib)

  if(BUILD_TESTING)
    string(TOUPPER ${name} upper)
    add_executable(${name}_test ${name}_test.cc)
    target_link_libraries(${name}_test PRIVATE ${name}_lib fixture testkit GTest::gtest_main)
    target_compile_definitions(${name}_test PRIVATE ${upper}_EXE="$<TARGET_FILE:${name}>")
    add_dependencies(${name}_test ${name})
    gtest_discover_tests(${name}_test)
  endif()
endfunction()
