# Builds the simulator's reply files into a C++ source:
#   cmake -DOUT=file.cpp -DINS="a.json|b.json" -P embed.cmake
string(REPLACE "|" ";" INS "${INS}")
set(texts "")
set(names "")
foreach(in ${INS})
  file(READ ${in} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(name ${in} NAME)
  string(MAKE_C_IDENTIFIER ${name} id)
  string(APPEND texts "static const char ${id}[] = {${bytes} 0};\n")
  string(APPEND names "    {\"${name}\", ${id}},\n")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from data/coresim/*.json.\n#include \"tools/coresim/reply_table.h\"\n${texts}"
  "const BuiltinReplies coresim_builtin_replies[] = {\n${names}    {nullptr, nullptr},\n};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
