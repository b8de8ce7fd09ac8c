# Cross build for 32-bit ARM Linux (soft-float EABI), run under qemu-user.
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabi.cmake
# Debian packages: g++-arm-linux-gnueabi, qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CORVANE_CROSS_TRIPLE arm-linux-gnueabi)
set(CORVANE_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-qemu-cross.cmake)
