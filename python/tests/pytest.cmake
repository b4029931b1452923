# Registers the Python package's pytest suite with ctest: it loads this build's shared library
# through ctypes and runs it on the default simulated firmware.
#
# The interpreter must have pytest. Debian's /usr/bin/python3 has it with python3-pytest,
# while a python3 that comes first on PATH (pyenv, a virtual environment) often has not, so
# each candidate is asked. VESK_PYTEST_PYTHON names one by hand.
set(VESK_PYTEST_PYTHON "" CACHE FILEPATH "Python interpreter with pytest, for the package tests")

# An instrumented library loads into an uninstrumented interpreter only with the sanitizer
# runtime preloaded; the sanitizer builds cover the library through the C++ tests.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  message(STATUS "Python package tests: not registered in a sanitizer build")
  return()
endif()

if(VESK_PYTEST_PYTHON)
  set(vesk_pytest_candidates "${VESK_PYTEST_PYTHON}")
else()
  find_package(Python3 3.8 COMPONENTS Interpreter QUIET)
  set(vesk_pytest_candidates ${Python3_EXECUTABLE} /usr/bin/python3)
endif()
set(vesk_pytest_python "")
foreach(candidate IN LISTS vesk_pytest_candidates)
  execute_process(COMMAND "${candidate}" -c "import pytest" RESULT_VARIABLE missing
                  OUTPUT_QUIET ERROR_QUIET)
  if(missing EQUAL 0)
    set(vesk_pytest_python "${candidate}")
    break()
  endif()
endforeach()
if(NOT vesk_pytest_python)
  message(WARNING "Python package tests: not registered; no interpreter with pytest among "
                  "${vesk_pytest_candidates} (scripts/install-deps.sh native installs "
                  "python3-pytest)")
  return()
endif()
message(STATUS "Python package tests: ${vesk_pytest_python} -m pytest")

add_test(NAME python_package
         COMMAND "${vesk_pytest_python}" -m pytest -q -p no:cacheprovider
                 ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(python_package PROPERTIES ENVIRONMENT
  "VESK_LIBRARY=$<TARGET_FILE:VeskCommands>;VESK_DEVICE_PROFILE=builtin:default;PYTHONDONTWRITEBYTECODE=1")
