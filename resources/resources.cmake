# The manifest and the icon, compiled with windres into one object that the
# executable links. The icon is drawn at build time from tools/make_icon.py.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(icon_dir ${PROJECT_BINARY_DIR}/resources/icon)
set(RES_DIR ${PROJECT_SOURCE_DIR}/resources)
set(ICON_DIR ${icon_dir})
# The web application, packed from webapp/ (the page carries its own fonts).
set(ASSET_ARCHIVE ${PROJECT_BINARY_DIR}/resources/assets.zip)
file(GLOB_RECURSE webapp_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/webapp/*)
add_custom_command(
  OUTPUT ${ASSET_ARCHIVE}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/pack_assets.py ${PROJECT_SOURCE_DIR}/webapp
          ${ASSET_ARCHIVE}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/pack_assets.py ${webapp_files}
  COMMENT "Packing the web application")

configure_file(${PROJECT_SOURCE_DIR}/resources/tovira.rc.in ${PROJECT_BINARY_DIR}/resources/tovira.rc @ONLY)

add_custom_command(
  OUTPUT ${icon_dir}/icon_group.bin
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_icon.py ${icon_dir}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_icon.py
  COMMENT "Drawing the icon")

set(res_obj ${PROJECT_BINARY_DIR}/resources/tovira_res.o)
add_custom_command(
  OUTPUT ${res_obj}
  COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff
          ${PROJECT_BINARY_DIR}/resources/tovira.rc ${res_obj}
  DEPENDS ${PROJECT_BINARY_DIR}/resources/tovira.rc ${icon_dir}/icon_group.bin ${PROJECT_SOURCE_DIR}/resources/tovira.manifest
          ${ASSET_ARCHIVE}
  COMMENT "Compiling the resources")
set(TOVIRA_RESOURCE_OBJECT ${res_obj})
