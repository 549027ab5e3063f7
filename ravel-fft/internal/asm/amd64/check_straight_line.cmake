# Fails unless every function in the given objects is straight-line code: no
# call, no jump into another function (a tail call) and no jump backwards (a
# loop). Run as: cmake -DOBJECTS=<object>|<object>... -P this file.
#
# The disassembly is read with its relocations: a transfer whose target the
# linker fills in (an external function, or any function of an object built
# with -ffunction-sections) is printed as a jump to the next instruction of
# its own function, and only the relocation that follows it shows where it
# really goes. Every call or jump that carries a relocation is refused.
string(REPLACE "|" ";" objects "${OBJECTS}")
if(NOT objects)
  message(FATAL_ERROR "no objects to check")
endif()
set(faults "")
foreach(object IN LISTS objects)
  execute_process(COMMAND objdump -dr --no-show-raw-insn "${object}"
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${object}")
  endif()
  # Function headers, control transfers, and every instruction that carries
  # a relocation together with that relocation (objdump prints it on the
  # line right after the instruction).
  string(REGEX MATCHALL "[^\n]*\n\t+ *[0-9a-f]+: R_[^\n]*|[^\n]*(>:|\tcall|\tj[a-z]+ )[^\n]*"
         lines "${out}")
  set(function "")
  set(count 0)
  foreach(line IN LISTS lines)
    set(relocation "")
    if(line MATCHES "\n\t+ *[0-9a-f]+: (R_[A-Z0-9_]+)\t([^\n]*)$")
      set(relocation "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
      string(REGEX REPLACE "\n.*" "" line "${line}")
    endif()
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
      set(function "${CMAKE_MATCH_1}")
      math(EXPR count "${count} + 1")
    elseif(NOT line MATCHES "^ *([0-9a-f]+):\t(call|j)")
      # Another instruction with a relocation: a data reference.
    elseif(relocation)
      list(APPEND faults "${function}: transfer through ${relocation} at 0x${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *([0-9a-f]+):\tcall")
      list(APPEND faults "${function}: call at 0x${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *([0-9a-f]+):\tj[a-z]+ +([0-9a-f]+) <([^+>]*)")
      set(at "${CMAKE_MATCH_1}")
      set(to "${CMAKE_MATCH_2}")
      set(target "${CMAKE_MATCH_3}")
      math(EXPR ahead "0x${to} - 0x${at}")
      if(NOT target STREQUAL function)
        list(APPEND faults "${function}: jump into ${target} at 0x${at}")
      elseif(ahead LESS_EQUAL 0)
        list(APPEND faults "${function}: jump back at 0x${at}")
      endif()
    elseif(line MATCHES "^ *([0-9a-f]+):\tj")
      list(APPEND faults "${function}: indirect jump at 0x${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(count EQUAL 0)
    list(APPEND faults "${object}: no functions")
  endif()
endforeach()
if(faults)
  # One line each, as they are (a fatal message would re-wrap them).
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  list(LENGTH faults n)
  message(FATAL_ERROR "not straight-line: ${n} faults")
endif()
