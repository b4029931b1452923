# GoogleTest for a cross build: no mingw package exists, so Debian's source package
# (googletest, in /usr/src/googletest) is compiled here with the cross compiler.
set(VESK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${VESK_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${VESK_GTEST_SOURCE}: "
                      "apt-get install googletest")
endif()
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# On mingw GoogleTest uses Win32 threads either way; this keeps pthreads off its link line.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# SYSTEM: the suite is built with -Werror, which must not apply to GoogleTest's headers.
add_subdirectory(${VESK_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# GTest::gtest_main gets a main() that runs the tests on a thread of their own; see there why.
set_target_properties(gtest_main PROPERTIES SOURCES ${PROJECT_SOURCE_DIR}/tests/windows/gtest_main.cpp)
