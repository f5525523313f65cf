# Run by the `package` target (cmake -P): puts PROGRAMS and TEXTS into the
# folder STAGE and zips its contents into ZIP. Texts get Windows line ends,
# so that every editor on the user's machine shows their lines.

foreach(variable STAGE ZIP PROGRAMS TEXTS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "PackageZip.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
set(names)
foreach(program IN LISTS PROGRAMS)
  file(COPY ${program} DESTINATION ${STAGE})
  get_filename_component(name ${program} NAME)
  list(APPEND names ${name})
endforeach()
foreach(text IN LISTS TEXTS)
  file(READ ${text} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  get_filename_component(name ${text} NAME)
  file(WRITE ${STAGE}/${name} "${content}")
  list(APPEND names ${name})
endforeach()

get_filename_component(folder ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${ZIP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip -- ${names}
  WORKING_DIRECTORY ${STAGE}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
message(STATUS "Wrote ${ZIP}")
