# Merges the factory defaults of every module into one JSON text and turns it
# into a C++ source: the text as a byte array and its SHA-1, which stamps the
# store schema.
#   cmake -DINS="a.json|b.json" -DOUT=file.cpp -P embed_defaults.cmake
string(REPLACE "|" ";" INS "${INS}")
set(merged "{\"params\":{},\"rows\":{},\"schedules\":[]}")

# The JSON text of member key of the object at section: strings come back
# from string(JSON GET) unquoted and are quoted again here.
function(json_member_text out doc section key)
  string(JSON type TYPE "${doc}" ${section} "${key}")
  string(JSON value GET "${doc}" ${section} "${key}")
  if(type STREQUAL "STRING")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(value "\"${value}\"")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

foreach(in ${INS})
  file(READ ${in} doc)
  get_filename_component(name ${in} NAME)
  foreach(section params rows)
    string(JSON n ERROR_VARIABLE missing LENGTH "${doc}" ${section})
    if(missing)
      continue()
    endif()
    if(n GREATER 0)
      math(EXPR last "${n} - 1")
      foreach(i RANGE ${last})
        string(JSON key MEMBER "${doc}" ${section} ${i})
        string(JSON taken ERROR_VARIABLE free TYPE "${merged}" ${section} "${key}")
        if(NOT free)
          message(FATAL_ERROR "factory defaults: ${section} \"${key}\" of ${name} is given in another file too")
        endif()
        json_member_text(value "${doc}" ${section} "${key}")
        string(JSON merged SET "${merged}" ${section} "${key}" "${value}")
      endforeach()
    endif()
  endforeach()
  string(JSON n ERROR_VARIABLE missing LENGTH "${doc}" schedules)
  if(NOT missing AND n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON entry GET "${doc}" schedules ${i})
      string(JSON at LENGTH "${merged}" schedules)
      string(JSON merged SET "${merged}" schedules ${at} "${entry}")
    endforeach()
  endif()
endforeach()

string(SHA1 sha "${merged}")
string(HEX "${merged}" hex)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp
"// Generated from data/defaults/*.json; do not edit.\n"
"extern const char nvr_factory_defaults[];\n"
"extern const char nvr_factory_defaults_hash[];\n"
"const char nvr_factory_defaults[] = {\n${bytes}0x00};\n"
"const char nvr_factory_defaults_hash[] = \"${sha}\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
