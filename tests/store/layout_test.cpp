// A store made by an earlier build must open with this one unchanged: every
// family keeps its schema hash (names, column types, key), its group and
// the table statement a fresh store creates. The values below are those of
// the build that introduced this test; change them only with a change of
// layout that older stores are brought to.

#include "store/store.h"
#include "tests/support/store_files.h"
#include "store_root.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Expected layout of one registered family, matched to the store by name.
struct FamilyLayout {
    const char *name;
    uint32_t hash;
    int group;
    uint32_t table_sql; // FNV-1a of the CREATE TABLE statement in sqlite_master
};

// Rows are looked up by name, so their order is free. On a failure the test prints this build's
// rows in the same format, ready to replace these when a layout change is meant.
const FamilyLayout kLayouts[] = {
    {"access_filter", 0xc5bd3321u, 1, 0x152883beu},
    {"alarm_audio_file", 0x980c481au, 4, 0xec8f70bdu},
    {"alarm_chnIn_event", 0x4554f24cu, 4, 0xba5bec35u},
    {"alarm_chnIn_event_name", 0xe267ffd7u, 4, 0x3a8f090eu},
    {"alarm_chnOut_event_name", 0x005de224u, 4, 0x8b577db9u},
    {"alarm_in", 0xf7d77668u, 4, 0x56fc33b3u},
    {"alarm_out", 0x9b11315eu, 4, 0x1a5a4bbbu},
    {"anpr_event", 0x4b668fd6u, 5, 0x3c6244beu},
    {"auto_restart", 0x26774ebcu, 2, 0x3740582bu},
    {"camera", 0x25d8b269u, 3, 0xe852c492u},
    {"cameraio", 0x2a6d8105u, 4, 0xf7a0a4fdu},
    {"ddns", 0xdd394934u, 1, 0x2fb9eb07u},
    {"device", 0x78e706e1u, 2, 0xf573d854u},
    {"disk", 0x4f314d21u, 2, 0xb3d745acu},
    {"disk_group", 0x6e110191u, 2, 0xe453753eu},
    {"disk_maintenance", 0xfd50cb5eu, 2, 0x1902d0cbu},
    {"display", 0xb1eb6eabu, 2, 0x9c5304f0u},
    {"email", 0xada8295cu, 1, 0xf8057f9du},
    {"esata_auto_backup", 0x234cfae9u, 2, 0x05b75208u},
    {"except_http_notification_params", 0x4bf83b2bu, 4, 0xa6150693u},
    {"exposure", 0x4ab6b4fau, 3, 0x9fb4bba4u},
    {"face_event", 0x00138cd4u, 5, 0x558a7ee0u},
    {"holiday", 0xa56eab00u, 2, 0x368c1bebu},
    {"http_notification_params", 0x6e480c16u, 4, 0xc89ac176u},
    {"ipc_model", 0xfac82095u, 3, 0xa7e0dbe4u},
    {"ipc_protocol", 0xf3d93758u, 3, 0x5a269279u},
    {"motion", 0x3df898cdu, 5, 0x210268e9u},
    {"multicast", 0xc1c5df51u, 1, 0x68e0cb32u},
    {"network", 0x3e23a2bfu, 1, 0x1cf55c8cu},
    {"osd", 0xc1e09483u, 3, 0xddbf589fu},
    {"p2p_info", 0x674e60efu, 1, 0x813630b6u},
    {"peoplecnt_event", 0x9786346bu, 5, 0x15f419d7u},
    {"peoplecnt_report", 0xc5210a15u, 5, 0xe9e750e0u},
    {"peoplecnt_settings", 0x93ea6aaeu, 5, 0x5ab993ccu},
    {"port", 0xf3967e54u, 1, 0x0f79a66bu},
    {"pos_event", 0xd11cb46bu, 5, 0x6f00f72du},
    {"pos_setting", 0x20d541f6u, 5, 0xcc333ab5u},
    {"pppoe", 0x03a16122u, 1, 0x1d6eabf9u},
    {"privacy_mask", 0xc56987efu, 3, 0x326ce362u},
    {"ptz_params", 0x10e58507u, 4, 0xbffd1508u},
    {"ptz_port", 0x4e20c3c3u, 3, 0xd49bf16du},
    {"ptz_speed", 0xccb47b6eu, 3, 0xcead5cd5u},
    {"ptz_tour", 0xf0e0278eu, 3, 0x091368fdu},
    {"push_msg_event", 0x4c11be46u, 1, 0x5f94c3a7u},
    {"push_msg_nvr_event", 0xf8af77c8u, 1, 0x82eb3cd1u},
    {"record", 0x14fa1609u, 2, 0xb48c2aaeu},
    {"regional_pcnt_event", 0xc1fe547fu, 5, 0x8c92af74u},
    {"smart_event", 0xcf074969u, 5, 0x06c5f1e4u},
    {"snapshot", 0x9acfbb32u, 4, 0x72d3d0d3u},
    {"snmp", 0xf31c4cd8u, 1, 0x3f7566c9u},
    {"ssl_params", 0x6521fc37u, 1, 0xcfb10bafu},
    {"time", 0x7a48ea8bu, 1, 0x355d5ea8u},
    {"trigger_alarm", 0x606477fbu, 4, 0x24d229cfu},
    {"upnp", 0xf2d98f7fu, 1, 0x3c08d334u},
    {"user", 0xb4ba0d15u, 0, 0x014be712u},
    {"video_loss", 0xf56e26ccu, 5, 0x66137eafu},
    {"volumedetect", 0xf28ce34bu, 4, 0x092dfc67u},
    {"whiteled_params", 0x241e851bu, 4, 0xdd166adau},
};

// Each byte is xored into the hash and then multiplied, with uint32_t wrapping modulo 2^32, so a
// change of any one byte or of the byte order changes the result. The text must end in a NUL.
uint32_t fnv_text(const char *s)
{
    uint32_t h = 2166136261u;
    for (; *s; ++s)
        h = (h ^ (unsigned char)*s) * 16777619u;
    return h;
}

// Families named with the "test_" prefix are skipped by name, so they never need a row in kLayouts
// and are not counted.
bool is_test_family(const char *name) { return strncmp(name, "test_", 5) == 0; }

TEST(StoreLayout, EveryFamilyKeepsItsHashGroupAndTable)
{
    std::string db = fresh_db();
    ASSERT_EQ(store_init(db.c_str()), 0) << store_last_error();
    // The test reads each family's table through the group name as schema name (see the query
    // below), so this handle must reach every group of the store.
    sqlite3 *h = nvrtest::open_whole_store(db);
    ASSERT_NE(h, nullptr);

    std::map<std::string, FamilyLayout> want;
    for (const FamilyLayout &l : kLayouts)
        want[l.name] = l;
    // Gets a row for every registered family outside the test ones, including families missing
    // from kLayouts, so the printed table is complete.
    std::string now; // the table as it should read, printed on a mismatch
    int seen = 0;
    for (int i = 0; i < store_family_count(); ++i) {
        const StoreFamily *f = store_family_at(i);
        if (is_test_family(f->name))
            continue;
        // The group name selects the schema whose sqlite_master is read, so a table is found only
        // in the group file the family says it belongs to.
        std::string q = std::string("SELECT sql FROM \"") + store_group_name((int)f->group) +
                        "\".sqlite_master WHERE type='table' AND name=?";
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, q.c_str(), -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, f->name, -1, SQLITE_STATIC);
        // Stays 0 when the group holds no such table, so a table created in another group, or not
        // at all, fails the comparison below.
        uint32_t table_sql = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            table_sql = fnv_text((const char *)sqlite3_column_text(st, 0));
        sqlite3_finalize(st);

        char line[160];
        snprintf(line, sizeof line, "    {\"%s\", 0x%08xu, %d, 0x%08xu},\n", f->name, f->hash, (int)f->group,
                 table_sql);
        now += line;
        auto it = want.find(f->name);
        // An unlisted family fails here but still gets its row in the printed layout.
        if (it == want.end()) {
            ADD_FAILURE() << "family " << f->name << " is not in the layout table";
            continue;
        }
        ++seen;
        EXPECT_EQ(f->hash, it->second.hash) << f->name;
        EXPECT_EQ((int)f->group, it->second.group) << f->name;
        EXPECT_EQ(table_sql, it->second.table_sql) << f->name;
    }
    sqlite3_close(h);
    // seen counts only families that matched a row, so a row whose family is no longer registered
    // leaves it short of the table's size.
    EXPECT_EQ(seen, (int)want.size()) << "a family of the layout table is no longer registered";
    // The whole layout is printed once, after all checks, and only when any check failed.
    if (HasFailure())
        ADD_FAILURE() << "this build's layout:\n" << now;
}

} // namespace
