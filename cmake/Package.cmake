# The release package: `cmake --build <tree> --target package` (or
# `./run.sh --package`) writes dist/ZeltoVNCManager-<version>-win64.zip at
# the top of the sources, holding the manager, our viewer, the README, the
# licence and the first-steps text, all side by side.

set(ZELTO_PACKAGE_NAME ZeltoVNCManager-${PROJECT_VERSION}-win64)
set(ZELTO_PACKAGE_ZIP ${CMAKE_SOURCE_DIR}/dist/${ZELTO_PACKAGE_NAME}.zip)
set(ZELTO_PACKAGE_TEXTS
  ${CMAKE_SOURCE_DIR}/README.md
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/res/FIRST-STEPS.txt
)

add_custom_target(package
  COMMAND ${CMAKE_COMMAND}
    -DSTAGE=${CMAKE_BINARY_DIR}/package/${ZELTO_PACKAGE_NAME}
    -DZIP=${ZELTO_PACKAGE_ZIP}
    "-DPROGRAMS=$<TARGET_FILE:ZeltoVNCManager>;$<TARGET_FILE:vncviewer>"
    "-DTEXTS=${ZELTO_PACKAGE_TEXTS}"
    -P ${CMAKE_SOURCE_DIR}/cmake/PackageZip.cmake
  COMMENT "Packing dist/${ZELTO_PACKAGE_NAME}.zip"
  VERBATIM)
add_dependencies(package ZeltoVNCManager vncviewer)
