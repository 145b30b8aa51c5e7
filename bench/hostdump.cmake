# hostdump of a 32,767-record USER.LST, for people and as JSON, against od of the same bytes.
add_executable(hostdump_bench ${CMAKE_CURRENT_SOURCE_DIR}/hostdump_bench.cc)
target_link_libraries(hostdump_bench PRIVATE fixture testkit benchmark::benchmark)
target_compile_definitions(hostdump_bench PRIVATE HOSTDUMP_EXE="$<TARGET_FILE:hostdump>")
add_dependencies(hostdump_bench hostdump)
