# Cross build for 64-bit big-endian s390x Linux, run under qemu-user.
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake
# Debian packages: g++-s390x-linux-gnu, qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CORVANE_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_C_COMPILER ${CORVANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CORVANE_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and add_test() run every test executable through the emulator, which finds the target's
# loader and C/C++ runtime under the sysroot given by -L.
find_program(CORVANE_QEMU_S390X qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_QEMU_S390X} -L /usr/${CORVANE_CROSS_TRIPLE})
