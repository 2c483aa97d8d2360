# nvr_sqlite3: the SQLite every program and test links.
#
# Built from the pinned single-file source that scripts/fetch-sqlite puts in
# .deps/sqlite, with what a request process needs and nothing it would pay
# for at every open: no extensions to register, no loadable extensions, no
# shared cache, no allocation statistics, no page-cache block up front.
# Each function in its own section, so that a static program keeps only
# what it calls. Without that source (a machine where scripts/fetch-sqlite
# has not run) the system's library serves instead.
#
# NVR_SQLITE_ARCHIVE names the library as another tree of the same sources
# and machine has already built it, for a tree that would only build it
# again the same way: the sanitizer and fuzz trees build it outside the
# sanitizers and the coverage, so the release tree's archive serves them
# (scripts/test): the 9 MB source is compiled once for the three x86-64 trees.
set(NVR_SQLITE_SOURCE_DIR "${CMAKE_SOURCE_DIR}/.deps/sqlite" CACHE PATH "Folder of the SQLite single-file source")
set(NVR_SQLITE_ARCHIVE "" CACHE FILEPATH "nvr_sqlite3 archive of another tree of this source, linked instead of building it")
if(NVR_SQLITE_ARCHIVE AND EXISTS "${NVR_SQLITE_SOURCE_DIR}/sqlite3.c")
  if(NOT EXISTS "${NVR_SQLITE_ARCHIVE}")
    message(FATAL_ERROR "NVR_SQLITE_ARCHIVE: no ${NVR_SQLITE_ARCHIVE} (build that tree first)")
  endif()
  add_library(nvr_sqlite3 STATIC IMPORTED GLOBAL)
  set_target_properties(nvr_sqlite3 PROPERTIES IMPORTED_LOCATION "${NVR_SQLITE_ARCHIVE}"
    IMPORTED_LINK_INTERFACE_LANGUAGES C)
  target_include_directories(nvr_sqlite3 SYSTEM INTERFACE "${NVR_SQLITE_SOURCE_DIR}")
  target_link_libraries(nvr_sqlite3 INTERFACE Threads::Threads m)
  set(NVR_OWN_SQLITE ON)
elseif(EXISTS "${NVR_SQLITE_SOURCE_DIR}/sqlite3.c")
  add_library(nvr_sqlite3 STATIC "${NVR_SQLITE_SOURCE_DIR}/sqlite3.c")
  target_include_directories(nvr_sqlite3 SYSTEM PUBLIC "${NVR_SQLITE_SOURCE_DIR}")
  target_compile_definitions(nvr_sqlite3 PRIVATE
    SQLITE_THREADSAFE=1
    SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_DEFAULT_PCACHE_INITSZ=0
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_OMIT_SHARED_CACHE
    SQLITE_OMIT_DEPRECATED
    SQLITE_OMIT_DECLTYPE
    SQLITE_OMIT_PROGRESS_CALLBACK
    SQLITE_OMIT_JSON
    SQLITE_OMIT_UTF16
    SQLITE_OMIT_COMPLETE
    SQLITE_OMIT_GET_TABLE
    SQLITE_OMIT_TCL_VARIABLE
    SQLITE_USE_ALLOCA
    HAVE_USLEEP=1)
  # Third-party code: built as it is, without our warnings, and outside the
  # sanitizers and the fuzzers' coverage (as the system library was).
  target_compile_options(nvr_sqlite3 PRIVATE -w -ffunction-sections -fdata-sections)
  if(NVR_SANITIZE OR NVR_FUZZ)
    target_compile_options(nvr_sqlite3 PRIVATE -fno-sanitize=all)
  endif()
  set_target_properties(nvr_sqlite3 PROPERTIES C_CLANG_TIDY "" C_CPPCHECK "")
  target_link_libraries(nvr_sqlite3 PUBLIC Threads::Threads m)
  set(NVR_OWN_SQLITE ON)
else()
  message(STATUS "no SQLite source in ${NVR_SQLITE_SOURCE_DIR} (scripts/fetch-sqlite): using the system's")
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  add_library(nvr_sqlite3 INTERFACE)
  target_link_libraries(nvr_sqlite3 INTERFACE PkgConfig::SQLITE3)
  set(NVR_OWN_SQLITE OFF)
endif()
