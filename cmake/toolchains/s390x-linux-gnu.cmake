# Cross build for 64-bit big-endian s390x Linux, run under qemu-user.
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake
# Debian packages: g++-s390x-linux-gnu, qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CORVANE_CROSS_TRIPLE s390x-linux-gnu)
set(CORVANE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-qemu-cross.cmake)
