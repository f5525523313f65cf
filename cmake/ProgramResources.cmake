# What the programs' resource scripts (res/app.rc, res/vncviewer.rc) take
# from the build: the version header made from VERSION, and the application
# icon, drawn by the program's own artwork code (tools/make_app_icon.cpp)
# and written as a multi-size .ico. No picture file is kept in the sources.

set(ZELTO_WINEPREFIX ${CMAKE_BINARY_DIR}/../wineprefix CACHE PATH "Wine prefix the tests and build tools run in")

set(ZELTO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/res/ProgramVersion.h.in ${ZELTO_GENERATED_DIR}/ProgramVersion.h @ONLY)

add_executable(make_app_icon
  ${CMAKE_SOURCE_DIR}/tools/make_app_icon.cpp
  ${CMAKE_SOURCE_DIR}/tools/IconFile.cpp
  ${CMAKE_SOURCE_DIR}/tools/PngFile.cpp
)
target_link_libraries(make_app_icon PRIVATE zelto_win32)
if(MINGW)
  target_link_options(make_app_icon PRIVATE -municode)
endif()
zelto_warnings(make_app_icon)

# The icon tool is a Windows program: when cross-compiling it runs under
# Wine, in the project's prefix. It writes into its working folder, so no
# path needs translating.
set(ZELTO_APP_ICON ${ZELTO_GENERATED_DIR}/ZeltoVNCManager.ico)
if(CMAKE_CROSSCOMPILING)
  set(ZELTO_RUN_TOOL ${CMAKE_COMMAND} -E env WINEPREFIX=${ZELTO_WINEPREFIX} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  set(ZELTO_RUN_TOOL)
endif()
add_custom_command(OUTPUT ${ZELTO_APP_ICON}
  COMMAND ${ZELTO_RUN_TOOL} $<TARGET_FILE:make_app_icon> ZeltoVNCManager.ico
  DEPENDS make_app_icon
  WORKING_DIRECTORY ${ZELTO_GENERATED_DIR}
  COMMENT "Drawing the application icon"
  VERBATIM)
add_custom_target(zelto_app_icon DEPENDS ${ZELTO_APP_ICON})

# Compiles `rc_file` (res/app.rc or res/vncviewer.rc) into `target` with the
# version header and the icon it includes, and recompiles it when they change.
function(zelto_program_resources target rc_file)
  if(NOT IS_ABSOLUTE ${rc_file})
    set(rc_file ${CMAKE_SOURCE_DIR}/${rc_file})
  endif()
  target_sources(${target} PRIVATE ${rc_file})
  target_include_directories(${target} PRIVATE ${ZELTO_GENERATED_DIR})
  add_dependencies(${target} zelto_app_icon)
  get_filename_component(rc_folder ${rc_file} DIRECTORY)
  set_source_files_properties(${rc_file} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
    "${ZELTO_APP_ICON};${ZELTO_GENERATED_DIR}/ProgramVersion.h;${rc_folder}/VersionInfo.rc")
endfunction()
