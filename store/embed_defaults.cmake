# Turns the factory defaults file into a C++ source: the text as a byte
# array and its SHA-1, which stamps the store schema.
file(READ ${IN} hex HEX)
file(SHA1 ${IN} sha)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp
"// Generated from data/factory_defaults.json; do not edit.\n"
"extern const char nvr_factory_defaults[];\n"
"extern const char nvr_factory_defaults_hash[];\n"
"const char nvr_factory_defaults[] = {\n${bytes}0x00};\n"
"const char nvr_factory_defaults_hash[] = \"${sha}\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
