# Cross build for 32-bit ARM Linux (soft-float EABI), run under qemu-user.
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabi.cmake
# Debian packages: g++-arm-linux-gnueabi, qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CORVANE_CROSS_TRIPLE arm-linux-gnueabi)
set(CMAKE_C_COMPILER ${CORVANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CORVANE_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and add_test() run every test executable through the emulator, which finds the target's
# loader and C/C++ runtime under the sysroot given by -L.
find_program(CORVANE_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_QEMU_ARM} -L /usr/${CORVANE_CROSS_TRIPLE})
