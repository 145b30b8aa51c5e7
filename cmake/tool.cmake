# One tool of the set: its functions as the library <name>_lib (from
# <name>.cc), the program <name> (main.cc calls into the library), and its
# tests <name>_test (<name>_test.cc), which run the built program through
# the path in <NAME>_EXE. <name>_faulty is the same program linked with the
# test seam of hostrec/iofault.h, iofault_on (<NAME>_FAULTY_EXE), for the
# tests that make a chosen I/O call fail; it is never installed.
function(hosttools_tool name)
  add_library(${name}_lib STATIC ${name}.cc)
  target_link_libraries(${name}_lib PUBLIC hostrec)
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(${name} main.cc)
  target_link_libraries(${name} PRIVATE ${name}_lib)

  if(BUILD_TESTING)
    string(TOUPPER ${name} upper)
    add_executable(${name}_faulty main.cc)
    target_link_libraries(${name}_faulty PRIVATE ${name}_lib)
    set_target_properties(${name}_faulty PROPERTIES HOSTTOOLS_FAULT_SEAM ON)

    add_executable(${name}_test ${name}_test.cc)
    target_link_libraries(${name}_test PRIVATE ${name}_lib fixture testkit GTest::gtest_main)
    target_compile_definitions(${name}_test PRIVATE ${upper}_EXE="$<TARGET_FILE:${name}>"
                               ${upper}_FAULTY_EXE="$<TARGET_FILE:${name}_faulty>")
    add_dependencies(${name}_test ${name} ${name}_faulty)
    gtest_discover_tests(${name}_test)
  endif()
endfunction()
