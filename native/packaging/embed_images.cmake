# cmake -DOUT=<file.cpp> -DIMAGES=<a.png|b.png|...> -P embed_images.cmake
# Writes window_icon_images() with the files' bytes, in the order given.
string(REPLACE "|" ";" images "${IMAGES}")
set(body "")
foreach(image IN LISTS images)
  file(READ "${image}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # 64 bytes a line; every byte escaped, so no escape runs into the next.
  string(APPEND body "      std::string(\n")
  foreach(at RANGE 0 ${digits} 128)
    string(SUBSTRING "${hex}" ${at} 128 chunk)
    if(chunk STREQUAL "")
      break()
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
    string(APPEND body "          \"${chunk}\"\n")
  endforeach()
  string(APPEND body "          , ${size}),\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Written at build time from the rendered icon images.
#include \"window_icon.hpp\"

namespace moravine {

const std::vector<std::string>& window_icon_images() {
  static const std::vector<std::string> k = {
${body}  };
  return k;
}

}  // namespace moravine
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
