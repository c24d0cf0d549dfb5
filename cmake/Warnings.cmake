# Warnings and sanitizers shared by every target of the project.
function(tiravel_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TIRAVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TIRAVEL_SANITIZE)
  add_compile_options(-fsanitize=${TIRAVEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TIRAVEL_SANITIZE})
endif()
