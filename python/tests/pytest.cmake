# Registers the Python package's pytest suite with ctest: it loads this build's shared library
# through ctypes and runs it on the default simulated firmware.
#
# The interpreter must have pytest (vesk_python_with asks each candidate); VESK_PYTEST_PYTHON
# names one by hand.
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
  set(vesk_pytest_candidates ${Python3_EXECUTABLE} /usr/bin/python3)
endif()

# The wheel is built and installed offline (setuptools, wheel and pip from Debian, a venv) and
# the package's types are checked with mypy. Where the modules are missing the tests fail and
# say so, rather than pass having checked nothing.
vesk_python_with(vesk_wheel_python setuptools wheel pip venv ensurepip
                 FROM ${vesk_pytest_candidates})
vesk_python_with(vesk_mypy_python mypy FROM ${vesk_pytest_candidates})
set(vesk_python_missing "scripts/install-deps.sh native installs them")
if(vesk_mypy_python)
  add_test(NAME python_types
           COMMAND "${vesk_mypy_python}" -m mypy --strict --no-incremental --cache-dir=/dev/null
                   ${CMAKE_CURRENT_LIST_DIR}/../vesk)
else()
  add_test(NAME python_types
           COMMAND sh -c "echo 'no Python with mypy: ${vesk_python_missing}'; exit 1")
endif()
if(vesk_wheel_python)
  # With the Windows builds' DLLs where they exist, to check their wheels too.
  set(vesk_wheel_dlls "")
  foreach(tree windows windows-x64)
    if(EXISTS ${PROJECT_SOURCE_DIR}/build/${tree}/VeskCommands.dll)
      list(APPEND vesk_wheel_dlls ${PROJECT_SOURCE_DIR}/build/${tree}/VeskCommands.dll)
    endif()
  endforeach()
  add_test(NAME python_wheel_in_fresh_venv
           COMMAND "${vesk_wheel_python}" ${CMAKE_CURRENT_LIST_DIR}/check_wheel.py
                   $<TARGET_FILE:VeskCommands> ${vesk_wheel_dlls})
  set_tests_properties(python_wheel_in_fresh_venv PROPERTIES TIMEOUT 600)
else()
  add_test(NAME python_wheel_in_fresh_venv
           COMMAND sh -c "echo 'no Python with setuptools, wheel, pip and venv: ${vesk_python_missing}'; exit 1")
endif()

vesk_python_with(vesk_pytest_python pytest FROM ${vesk_pytest_candidates})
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
# VESKCTL: the module's output is compared with veskctl's.
set(vesk_pytest_veskctl "")
if(TARGET veskctl)
  set(vesk_pytest_veskctl "VESKCTL=$<TARGET_FILE:veskctl>")
endif()
set_tests_properties(python_package PROPERTIES ENVIRONMENT
  "VESK_LIBRARY=$<TARGET_FILE:VeskCommands>;VESK_DEVICE_PROFILE=builtin:default;PYTHONDONTWRITEBYTECODE=1;${vesk_pytest_veskctl}")
