# Cross build for the recorder's 32-bit ARM (hard-float) with Debian's cross
# compiler and the armhf packages of the libraries (scripts/deps installs
# both). Programs and tests then run on the build machine under qemu user
# emulation: CTest starts every test program through the emulator, and the
# tests start the programs they run through it too (NVR_EMULATOR), so no
# binfmt registration is needed.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(NVR_TRIPLET arm-linux-gnueabihf)

set(CMAKE_C_COMPILER ${NVR_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${NVR_TRIPLET}-g++)
# 64-bit file offsets: the recorder's disks hold files past 2 GiB, and a
# directory of a 64-bit host's file system (emulation) hands out 64-bit
# positions that the 32-bit readdir would refuse.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")

# Debian multiarch: the armhf libraries live beside the host's.
set(CMAKE_LIBRARY_ARCHITECTURE ${NVR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${NVR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${NVR_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(NVR_QEMU_ARM NAMES qemu-arm qemu-arm-static)
if(NVR_QEMU_ARM)
  # The armhf loader and libraries come from the multiarch packages (one C
  # library throughout; the cross compiler's own copy may be of another
  # Debian revision and must not be mixed in with -L).
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NVR_QEMU_ARM})
endif()
