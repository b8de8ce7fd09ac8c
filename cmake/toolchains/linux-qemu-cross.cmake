# Shared part of the Linux cross toolchains: set CMAKE_SYSTEM_PROCESSOR, CORVANE_CROSS_TRIPLE and
# CORVANE_QEMU (the qemu-user program) before including this file.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CORVANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CORVANE_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and add_test() run every test executable through the emulator, which finds the target's
# loader and C/C++ runtime under the sysroot given by -L.
find_program(CORVANE_QEMU_PROGRAM ${CORVANE_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_QEMU_PROGRAM} -L /usr/${CORVANE_CROSS_TRIPLE})
