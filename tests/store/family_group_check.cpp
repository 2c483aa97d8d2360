// Not part of any program: CTest compiles it to check that a family cannot
// be declared without a group (tests/store/CMakeLists.txt). GROUP, when
// defined, is the group given.

#include "store/store.h"

struct check_row {
    int32_t id;
};
constexpr StoreField check_row_fields[] = {STORE_FIELD(check_row, id)};

#ifdef GROUP
STORE_FAMILY(check_row_family, "check_row", check_row, check_row_fields, 1, 0, GROUP);
#else
STORE_FAMILY(check_row_family, "check_row", check_row, check_row_fields, 1, 0);
#endif
