# The appointment session end to end: the real pelm in tmux. Included from
# this folder's CMakeLists.txt.
add_executable(pelm_e2e_appointments_test ${CMAKE_CURRENT_LIST_DIR}/appointments_e2e_test.cpp)
target_link_libraries(pelm_e2e_appointments_test PRIVATE pelm_tmux_driver GTest::gtest_main)
target_compile_definitions(pelm_e2e_appointments_test PRIVATE
  PELM_PROGRAM="$<TARGET_FILE:pelm>"
  PELM_MANAGER_MDB="${PELM_MANAGER_MDB}")
# GCC 12 warns about the members a designated initializer leaves out.
target_compile_options(pelm_e2e_appointments_test PRIVATE -Wno-missing-field-initializers)
add_dependencies(pelm_e2e_appointments_test pelm manager_mdb)
gtest_discover_tests(pelm_e2e_appointments_test PROPERTIES LABELS e2e TIMEOUT 300)
