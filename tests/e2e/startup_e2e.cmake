# Start-up and the menus end to end: the real pelm in tmux. Included from
# this folder's CMakeLists.txt.
add_executable(pelm_e2e_startup_test ${CMAKE_CURRENT_LIST_DIR}/startup_e2e_test.cpp)
target_link_libraries(pelm_e2e_startup_test PRIVATE pelm_tmux_driver GTest::gtest_main)
target_compile_definitions(pelm_e2e_startup_test PRIVATE
  PELM_PROGRAM="$<TARGET_FILE:pelm>"
  PELM_MANAGER_MDB="${PELM_MANAGER_MDB}")
add_dependencies(pelm_e2e_startup_test pelm manager_mdb)
gtest_discover_tests(pelm_e2e_startup_test PROPERTIES LABELS e2e TIMEOUT 300)
