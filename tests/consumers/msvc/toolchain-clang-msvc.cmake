# clang in MSVC mode for 32-bit Windows, linking with lld-link, with no C runtime or Windows
# SDK: programs bring their own entry point and import libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
# Its check links a program with the C runtime, which is not there.
set(CMAKE_C_COMPILER_WORKS ON)
set(CMAKE_C_FLAGS_INIT "-ffreestanding")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld-link -nostdlib -Xlinker /nodefaultlib")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No Windows SDK libraries" FORCE)
