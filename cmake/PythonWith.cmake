# vesk_python_with(VAR MODULE... [FROM CANDIDATE...]): the first candidate interpreter that
# imports all the modules, or "". Debian's /usr/bin/python3 has the python3-* packages, while
# a python3 that comes first on PATH (pyenv, a virtual environment) often has not, so by
# default both are asked.
find_package(Python3 3.8 COMPONENTS Interpreter QUIET)
function(vesk_python_with var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FROM")
  set(candidates ${arg_FROM})
  if(NOT candidates)
    set(candidates ${Python3_EXECUTABLE} /usr/bin/python3)
  endif()
  string(REPLACE ";" ", " imports "${arg_UNPARSED_ARGUMENTS}")
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND "${candidate}" -c "import ${imports}" RESULT_VARIABLE missing
                    OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(${var} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${var} "" PARENT_SCOPE)
endfunction()
