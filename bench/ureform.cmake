# ureform on 32,767 records with QSCAN.LST against cp of both inputs.
add_executable(ureform_bench ${CMAKE_CURRENT_SOURCE_DIR}/ureform_bench.cc
               ${PROJECT_SOURCE_DIR}/tests/support/testutil.cc)
target_include_directories(ureform_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(ureform_bench PRIVATE fixture)
target_compile_definitions(ureform_bench PRIVATE UREFORM_EXE="$<TARGET_FILE:ureform>")
add_dependencies(ureform_bench ureform)
