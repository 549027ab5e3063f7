# Fails unless the module exports exactly GetPluginFactory, ModuleEntry and
# ModuleExit (besides nothing at all). Run as: cmake -DSO=<path> -P this file.
execute_process(COMMAND nm -D --defined-only "${SO}" OUTPUT_VARIABLE out
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${SO}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "GetPluginFactory;ModuleEntry;ModuleExit")
  message(FATAL_ERROR "unexpected exports: ${names}")
endif()
