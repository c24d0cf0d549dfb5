# tiravel_add_fuzzer(NAME SOURCES file... LINK library...)
# A libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer. libFuzzer comes with clang,
# so with another compiler nothing is added.
function(tiravel_add_fuzzer name)
  cmake_parse_arguments(FUZZER "" "" "SOURCES;LINK" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${name} ${FUZZER_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZER_LINK})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  tiravel_apply_warnings(${name})
endfunction()
