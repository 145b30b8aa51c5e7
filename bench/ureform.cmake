# ureform on 32,767 records with QSCAN.LST against a durable copy of both inputs.
add_executable(ureform_bench ${CMAKE_CURRENT_SOURCE_DIR}/ureform_bench.cc)
target_link_libraries(ureform_bench PRIVATE fixture testkit benchmark::benchmark)
target_compile_definitions(ureform_bench PRIVATE UREFORM_EXE="$<TARGET_FILE:ureform>")
add_dependencies(ureform_bench ureform)
