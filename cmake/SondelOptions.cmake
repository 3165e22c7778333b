# Warnings and sanitizer switches shared by every target.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(SONDEL_WERROR)
  add_compile_options(-Werror)
endif()

if(SONDEL_TSAN AND (SONDEL_SANITIZE OR SONDEL_FUZZ))
  message(FATAL_ERROR "SONDEL_TSAN cannot be combined with SONDEL_SANITIZE or SONDEL_FUZZ")
endif()
if(SONDEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(SONDEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SONDEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SONDEL_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Instrument everything for coverage; the fuzz targets add -fsanitize=fuzzer at link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Helper for test programs: one GoogleTest executable, registered with ctest.
function(sondel_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Each test is labelled with its program (ctest -L picks programs); discovered
  # tests take their environment from a file read after discovery:
  # a list passed through gtest_discover_tests would be split into arguments.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(WRITE ${env_file}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS ${name} ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;SONDEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};SONDEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# Adds every subfolder, in name order, except those named after EXCEPT. Each
# must have a CMakeLists.txt: a folder without one fails the configure step.
function(sondel_add_child_directories)
  cmake_parse_arguments(C "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST C_EXCEPT AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
