# Each layer of the game is a library whose public include root holds its own source folders only, so a
# header of a layer above cannot be found from below: an upward include fails to compile, not only to link.
# The root is a folder of the build with a link per source folder (build/include-roots/TARGET/FOLDER).
function(tiravel_layer_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
