// nvrstore: look inside a device's configuration store.
//
//   nvrstore [--db PATH] dump          whole store as JSON
//   nvrstore [--db PATH] get KEY       one parameter's value
//   nvrstore [--db PATH] set KEY VALUE change an existing parameter
//   nvrstore [--db PATH] add KEY VALUE create (or change) a parameter
//   nvrstore [--db PATH] init         create the store with factory defaults
//   nvrstore [--db PATH] layout       say what layout the store's files have
//
// PATH is a device path (default /mnt/nand/app/qxdb.db); NVR_ROOT roots it as
// it does for webcgi.

#include "store/dump.h"
#include "store/store.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage(FILE *out)
{
    fprintf(out, "usage: nvrstore [--db PATH] COMMAND\n"
                 "  dump           print every parameter, record family and schedule as JSON\n"
                 "  get KEY        print a parameter's value\n"
                 "  set KEY VALUE  change an existing parameter\n"
                 "  add KEY VALUE  create a parameter (or change it)\n"
                 "  init           create the store with the factory defaults (no change if it exists)\n"
                 "  layout         say what layout the store's files have, changing nothing\n"
                 "PATH is a device path, default " QXDB_PATH "; NVR_ROOT roots it as for webcgi.\n");
    return out == stdout ? 0 : 2;
}

int fail(const char *what)
{
    fprintf(stderr, "nvrstore: %s: %s\n", what, store_last_error());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const char *db = QXDB_PATH;
    int i = 1;
    if (i < argc && (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0))
        return usage(stdout);
    if (i + 1 < argc && strcmp(argv[i], "--db") == 0) {
        db = argv[i + 1];
        i += 2;
    }
    if (i >= argc)
        return usage(stderr);
    const char *cmd = argv[i++];
    int rest = argc - i;

    if (strcmp(cmd, "dump") == 0 && rest == 0) {
        json_object *d = store_dump(db);
        if (!d)
            return fail("dump");
        printf("%s\n", json_object_to_json_string_ext(d, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE));
        json_object_put(d);
        return 0;
    }
    if (strcmp(cmd, "layout") == 0 && rest == 0) {
        char said[1024];
        int rc = store_describe_layout(db, said, sizeof said);
        printf("%s\n", said);
        return rc == 0 ? 0 : 1;
    }
    if (strcmp(cmd, "init") == 0 && rest == 0)
        return store_init(db) == 0 ? 0 : fail("init");
    if (strcmp(cmd, "get") == 0 && rest == 1) {
        if (store_init(db) != 0)
            return fail("open");
        if (check_param_key(db, argv[i]) != 0) {
            fprintf(stderr, "nvrstore: no parameter %s\n", argv[i]);
            return 1;
        }
        std::string buf(64 * 1024, '\0');
        if (get_param_value(db, argv[i], buf.data(), (int)buf.size(), "") < 0)
            return fail("get");
        printf("%s\n", buf.c_str());
        return 0;
    }
    if (strcmp(cmd, "set") == 0 && rest == 2) {
        if (store_init(db) != 0)
            return fail("open");
        if (check_param_key(db, argv[i]) != 0) {
            fprintf(stderr, "nvrstore: no parameter %s (use add to create it)\n", argv[i]);
            return 1;
        }
        return set_param_value(db, argv[i], argv[i + 1]) == 0 ? 0 : fail("set");
    }
    if (strcmp(cmd, "add") == 0 && rest == 2)
        return add_param_value(db, argv[i], argv[i + 1]) == 0 ? 0 : fail("add");
    return usage(stderr);
}
