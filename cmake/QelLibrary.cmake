# Every folder but app/, tests/ and bench/ builds into the one library `qel`.
# Sources are collected by folder, so a new unit needs no edit here.

find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)

set(QEL_SOURCE_FOLDERS
  platform/rtl
  platform/classes
  platform/db
  platform/zdb
  platform/ui
  core
  data
  script
  grids
  forms
  bindings
  report/engine
  report/model
  report/output
)

set(QEL_SOURCES "")
foreach(folder IN LISTS QEL_SOURCE_FOLDERS)
  file(GLOB folder_sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND QEL_SOURCES ${folder_sources})
endforeach()

add_library(qel SHARED ${QEL_SOURCES})
target_include_directories(qel PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qel PUBLIC OpenSSL::Crypto ZLIB::ZLIB)
set_target_properties(qel PROPERTIES CXX_VISIBILITY_PRESET default)

# Clients of the database servers and the widget toolkit; only platform/ sees their headers.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
find_library(SYBDB_LIBRARY NAMES sybdb REQUIRED)
find_path(SYBDB_INCLUDE_DIR NAMES sybdb.h REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

target_link_libraries(qel PUBLIC PkgConfig::LIBPQ ${SYBDB_LIBRARY} Qt6::Widgets)
target_include_directories(qel PRIVATE ${SYBDB_INCLUDE_DIR})
set_target_properties(qel PROPERTIES AUTOMOC ON)
