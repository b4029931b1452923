# Third-party packages, all from Debian.

find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND)
  # Cross builds cannot use the host's CMake package; the header alone is enough.
  find_path(VESK_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
  if(NOT VESK_NLOHMANN_INCLUDE)
    message(FATAL_ERROR "nlohmann-json not found: apt-get install nlohmann-json3-dev")
  endif()
  add_library(nlohmann_json INTERFACE)
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
  # Only the nlohmann folder, never the whole of /usr/include, goes on a cross compiler's path.
  set(VESK_NLOHMANN_SHIM ${CMAKE_BINARY_DIR}/nlohmann-include)
  file(MAKE_DIRECTORY ${VESK_NLOHMANN_SHIM})
  file(CREATE_LINK ${VESK_NLOHMANN_INCLUDE}/nlohmann ${VESK_NLOHMANN_SHIM}/nlohmann SYMBOLIC)
  target_include_directories(nlohmann_json SYSTEM INTERFACE ${VESK_NLOHMANN_SHIM})
endif()
