# clang in MSVC mode for 32-bit Windows (or VESK_MSVC_TARGET, e.g. x86_64-pc-windows-msvc),
# linking with lld-link, with no C runtime or Windows SDK: programs bring their own entry
# point and import libraries.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT VESK_MSVC_TARGET)
  set(VESK_MSVC_TARGET i686-pc-windows-msvc)
endif()
# The compiler checks read this file again, in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESK_MSVC_TARGET)
if(VESK_MSVC_TARGET MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${VESK_MSVC_TARGET})
# Its check links a program with the C runtime, which is not there.
set(CMAKE_C_COMPILER_WORKS ON)
# The compiler checks build a static library instead, so that CMake still learns the pointer
# size, by which the VeskCommands package refuses a tree of the other architecture.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-ffreestanding")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld-link -nostdlib -Xlinker /nodefaultlib")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No Windows SDK libraries" FORCE)
