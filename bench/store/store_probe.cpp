// One request's worth of store use, or nothing (the baseline): the same
// program either way so that only the store's part differs.

#include "store/store.h"

#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], "store") != 0)
        return 0;
    user_info u{};
    if (read_user(QXDB_PATH, &u, 0) < 0)
        return 1;
    return get_param_int(QXDB_PATH, "permission_update", -1) < 0 ? 1 : 0;
}
