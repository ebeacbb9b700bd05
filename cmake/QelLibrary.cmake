# The tree is a stack of floors. Each floor is one folder built as an object
# library that sees only its own headers and those of the floors below it, so
# an include of a higher floor fails with the compiler's "no such file".
# `libqel.so` is the union of every floor; the program and the benchmarks link
# it, each test program links the objects of its own floor and those below.
#
# Object libraries, not static ones: units register their classes in static
# initialisers, which the linker would drop from an archive nobody calls into.

find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
find_library(SYBDB_LIBRARY NAMES sybdb REQUIRED)
find_path(SYBDB_INCLUDE_DIR NAMES sybdb.h REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

# The libraries a floor's objects need at link time; every target that links
# those objects links these too. The rest of a floor's dependencies are floors.
add_library(qel_ext_sybdb INTERFACE)
target_include_directories(qel_ext_sybdb INTERFACE ${SYBDB_INCLUDE_DIR})
target_link_libraries(qel_ext_sybdb INTERFACE ${SYBDB_LIBRARY})

# Build speed: a target precompiles the standard headers every unit includes
# (and the heavy headers it names), and a BATCHED target compiles its sources
# in batches, so one compiler run parses the shared headers once for the whole
# batch. QEL_UNITY_BATCH=0 builds file by file.
set(QEL_UNITY_BATCH 8 CACHE STRING "Source files per compiler run (0: one by one)")
set(QEL_PCH_STANDARD
  <algorithm> <cstdint> <cstring> <functional> <map> <memory> <set> <stdexcept>
  <string> <string_view> <unordered_map> <utility> <vector>)

function(qel_speed_up target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "BATCHED" "" "PCH")
  if(arg_BATCHED AND QEL_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QEL_UNITY_BATCH})
    # In a batch every .cpp is an included file, so a class of one .cpp that
    # holds a type of that file's unnamed namespace draws the warning meant
    # for classes of headers.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_precompile_headers(${target} PRIVATE ${QEL_PCH_STANDARD} ${arg_PCH})
endfunction()

set(QEL_FLOORS "")
set(QEL_FLOOR_ROOT ${CMAKE_BINARY_DIR}/floors)

# qel_floor(NAME FOLDER [BELOW floor...] [EXTERNAL lib...] [PCH header...])
#   NAME is the floor's short name, FOLDER its folder under the source root;
#   PCH names heavy headers that most of the floor's units include.
function(qel_floor name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "BELOW;EXTERNAL;PCH")
  set(closure ${name})
  set(external ${arg_EXTERNAL})
  foreach(below IN LISTS arg_BELOW)
    if(NOT below IN_LIST QEL_FLOORS)
      message(FATAL_ERROR "Floor ${name} stands on ${below}, which is not below it")
    endif()
    get_property(below_closure GLOBAL PROPERTY QEL_FLOOR_CLOSURE_${below})
    get_property(below_external GLOBAL PROPERTY QEL_FLOOR_EXTERNAL_${below})
    list(APPEND closure ${below_closure})
    list(APPEND external ${below_external})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  list(REMOVE_DUPLICATES external)
  set_property(GLOBAL PROPERTY QEL_FLOOR_FOLDER_${name} ${folder})
  set_property(GLOBAL PROPERTY QEL_FLOOR_CLOSURE_${name} ${closure})
  set_property(GLOBAL PROPERTY QEL_FLOOR_EXTERNAL_${name} ${external})

  # The floor's view of the tree: a folder of links to the folders it may see.
  set(view ${QEL_FLOOR_ROOT}/${name})
  file(REMOVE_RECURSE ${view})
  # Parents first: a folder inside another visible one is seen through the
  # parent's link.
  set(visible_folders "")
  foreach(visible IN LISTS closure)
    get_property(visible_folder GLOBAL PROPERTY QEL_FLOOR_FOLDER_${visible})
    list(APPEND visible_folders ${visible_folder})
  endforeach()
  list(SORT visible_folders)
  foreach(visible_folder IN LISTS visible_folders)
    if(EXISTS ${view}/${visible_folder})
      continue()
    endif()
    get_filename_component(parent ${view}/${visible_folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${visible_folder} ${view}/${visible_folder} SYMBOLIC)
  endforeach()
  set_property(GLOBAL PROPERTY QEL_FLOOR_VIEW_${name} ${view})

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(qel_${name} OBJECT ${sources})
    target_include_directories(qel_${name} PRIVATE ${view})
    set_target_properties(qel_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    foreach(lib IN LISTS arg_EXTERNAL)
      target_link_libraries(qel_${name} PRIVATE ${lib})
    endforeach()
    qel_speed_up(qel_${name} BATCHED PCH ${arg_PCH})
    set_property(GLOBAL APPEND PROPERTY QEL_FLOORS_WITH_SOURCES ${name})
  endif()
  list(APPEND QEL_FLOORS ${name})
  set(QEL_FLOORS ${QEL_FLOORS} PARENT_SCOPE)
endfunction()

# qel_link_floor(TARGET FLOORS): TARGET gets the objects of each floor of the
# list FLOORS and of every floor below them (each once), the libraries they
# need, and those floors' views of the tree.
function(qel_link_floor target floors)
  set(closure "")
  set(external "")
  set(view "")
  foreach(floor IN LISTS floors)
    get_property(floor_closure GLOBAL PROPERTY QEL_FLOOR_CLOSURE_${floor})
    get_property(floor_external GLOBAL PROPERTY QEL_FLOOR_EXTERNAL_${floor})
    get_property(floor_view GLOBAL PROPERTY QEL_FLOOR_VIEW_${floor})
    list(APPEND closure ${floor_closure})
    list(APPEND external ${floor_external})
    list(APPEND view ${floor_view})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  list(REMOVE_DUPLICATES external)
  get_property(built GLOBAL PROPERTY QEL_FLOORS_WITH_SOURCES)
  foreach(member IN LISTS closure)
    if(member IN_LIST built)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:qel_${member}>)
      add_dependencies(${target} qel_${member})
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
  foreach(lib IN LISTS external)
    target_link_libraries(${target} PRIVATE $<LINK_ONLY:${lib}>)
  endforeach()
endfunction()

# Lowest first; a floor names the floors it stands on directly.
qel_floor(rtl           platform/rtl     EXTERNAL OpenSSL::Crypto)
qel_floor(classes       platform/classes BELOW rtl)
qel_floor(db            platform/db      BELOW classes)
qel_floor(zdb           platform/zdb     BELOW db EXTERNAL PkgConfig::LIBPQ qel_ext_sybdb)
qel_floor(ui            platform/ui      BELOW db EXTERNAL Qt6::Widgets
          PCH <QApplication> <QEvent> <QPainter> <QString> <QWidget>)
qel_floor(core          core             BELOW ui)
qel_floor(data          data             BELOW core zdb EXTERNAL ZLIB::ZLIB)
qel_floor(script        script           BELOW data)
# The script run loop goes from record to record by a jump to each kind's
# label. Every place that is only jumped to starts a fetch block of its own,
# so that how fast a kind of record runs does not move with where the code
# of the kinds before it happens to end; the padding lies where no path
# falls through it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(qel_script PRIVATE -falign-jumps=32)
endif()
qel_floor(application   application      BELOW script)
qel_floor(grids         grids            BELOW application)
qel_floor(forms         forms            BELOW grids)
qel_floor(bindings      bindings         BELOW forms)
qel_floor(report_engine report/engine    BELOW script)
qel_floor(report_model  report/model     BELOW report_engine)
qel_floor(report_output report/output    BELOW report_model)
# The parameter dialog: its window is made of the program's own controls.
qel_floor(report_dialog report/output/dialog BELOW report_output forms)
# The job frame: an object window's panel that runs a stored key script.
qel_floor(report_job    report/job       BELOW report_output forms)

# The union, which the program and the benchmarks link. Its users see the
# whole tree, but not the toolkit's or the database clients' headers.
add_library(qel SHARED)
set_target_properties(qel PROPERTIES LINKER_LANGUAGE CXX)
# Calls between the library's own functions go straight to them rather than
# through the PLT, as -fno-semantic-interposition already lets the compiler
# assume inside one source: nothing replaces them from outside.
target_link_options(qel PRIVATE -Wl,-Bsymbolic-functions)
get_property(all_built GLOBAL PROPERTY QEL_FLOORS_WITH_SOURCES)
set(all_external "")
foreach(floor IN LISTS QEL_FLOORS)
  if(floor IN_LIST all_built)
    target_sources(qel PRIVATE $<TARGET_OBJECTS:qel_${floor}>)
  endif()
  get_property(external GLOBAL PROPERTY QEL_FLOOR_EXTERNAL_${floor})
  list(APPEND all_external ${external})
endforeach()
list(REMOVE_DUPLICATES all_external)
foreach(lib IN LISTS all_external)
  target_link_libraries(qel PRIVATE $<LINK_ONLY:${lib}>)
endforeach()
target_include_directories(qel INTERFACE ${CMAKE_SOURCE_DIR})
