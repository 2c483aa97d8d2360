// User accounts: the list, adding, changing and deleting users, the OEM
// accounts and the notices that tell the daemon the table changed.

#include "modules/system/system.h"

#include "json/fields.h"
#include "json/kit.h"
#include "frontend/web_utils.h"
#include "modules/change.h"

#include <cstdio>
#include <cstring>

using namespace webjson;

namespace {

// The permission flags, answered and changed under the same names.
#define USER_FLAG(m) WIRE_MEMBER(user_info, m, #m, #m)
constexpr WireField kLocalFlags[] = {
    USER_FLAG(localLiveView), USER_FLAG(localPlayback), USER_FLAG(localRetrieve), USER_FLAG(localSmartAnalysis),
    USER_FLAG(localEvent),    USER_FLAG(localCamera),   USER_FLAG(localStorage),  USER_FLAG(localSettings),
    USER_FLAG(localStatus),   USER_FLAG(localShutdown),
};
constexpr WireField kRemoteFlags[] = {
    USER_FLAG(remoteLiveView), USER_FLAG(remotePlayback), USER_FLAG(remoteRetrieve), USER_FLAG(remoteSmartAnalysis),
    USER_FLAG(remoteEvent),    USER_FLAG(remoteCamera),   USER_FLAG(remoteStorage),  USER_FLAG(remoteSettings),
    USER_FLAG(remoteStatus),   USER_FLAG(remoteShutdown),
};
#undef USER_FLAG
constexpr WireTable kLocalFlagsTable = WIRE_TABLE(kLocalFlags, sizeof(user_info));
constexpr WireTable kRemoteFlagsTable = WIRE_TABLE(kRemoteFlags, sizeof(user_info));
static_assert(wire_fields_fit(kLocalFlagsTable) && wire_fields_fit(kRemoteFlagsTable));

// What a change of a user takes only where the request carries it (the
// name is checked against the other users first).
constexpr WireField kUserChange[] = {
    WIRE_MEMBER_NULL(user_info, password, nullptr, "password"),
    WIRE_MEMBER(user_info, type, nullptr, "type"),
    WIRE_MEMBER_NULL(user_info, localliveview, nullptr, "localliveview"),
    WIRE_MEMBER_NULL(user_info, localplayback, nullptr, "localplayback"),
    WIRE_MEMBER_NULL(user_info, remoteliveview, nullptr, "remoteliveview"),
    WIRE_MEMBER_NULL(user_info, remoteplayback, nullptr, "remoteplayback"),
};
constexpr WireTable kUserChangeTable = WIRE_TABLE(kUserChange, sizeof(user_info));
static_assert(wire_fields_fit(kUserChangeTable));

constexpr MemberRule kUserId[] = {int_rule("id", 0, MAX_USER_NUM - 1)};
constexpr MemberRule kUserIdAndType[] = {int_rule("id", 0, MAX_USER_NUM - 1), int_rule("type", 0, 3)};
// A permission of -1 is the daemon's "none".
constexpr MemberRule kNewUser[] = {
    int_rule("type", 0, 3),
    int_rule("permission", -1, INT32_MAX),
    int_rule("remotePermission", -1, INT32_MAX),
};

struct ChannelField {
    const char *key;
    char (user_info::*text)[65];
    uint32_t user_info::*mask;
};

const ChannelField channel_fields[] = {
    {"localliveview", &user_info::localliveview, &user_info::localliveview_mask},
    {"localplayback", &user_info::localplayback, &user_info::localplayback_mask},
    {"remoteliveview", &user_info::remoteliveview, &user_info::remoteliveview_mask},
    {"remoteplayback", &user_info::remoteplayback, &user_info::remoteplayback_mask},
};

// Bit i for a '1' at position i; the daemon's masks cover 32 channels.
uint32_t channel_mask_of(const char *text)
{
    uint32_t mask = 0;
    for (int i = 0; i < 32 && text[i]; ++i)
        if (text[i] == '1')
            mask |= 1u << i;
    return mask;
}

// Tells the daemon that the user table changed; id < 0: the whole table.
void send_users_changed(int id)
{
    int32_t payload = id;
    if (id < 0)
        ipc_notice(SYS_USERS_CHANGED_CODE);
    else
        ipc_notice(SYS_USERS_CHANGED_CODE, payload);
}

// After a change of the user table: the daemon's notice, the operation log
// (log_param 0: none) and the end of the link.
void finish_user_change(int id, int32_t log_param)
{
    send_users_changed(id);
    if (log_param != 0)
        cgi_log_operation(LOG_SUB_SETTINGS, log_param, 0, on_system_ipc_callback);
    cgi_stop_ipc();
}

// The members every kind of account answers first; an OEM account has no
// more than its two permissions after them.
constexpr WireField kUserAccountFields[] = {
    WIRE_MEMBER(user_info, id, "id", nullptr),     WIRE_MEMBER(user_info, enable, "enable", nullptr),
    WIRE_MEMBER(user_info, name, "name", nullptr), WIRE_MEMBER(user_info, password, "password", nullptr),
    WIRE_MEMBER(user_info, type, "type", nullptr),
};
constexpr WireTable kUserAccountTable = WIRE_TABLE(kUserAccountFields, sizeof(user_info));
static_assert(wire_fields_fit(kUserAccountTable));

constexpr WireField kOemAccountFields[] = {
    WIRE_MEMBER(oem_user_info, id, "id", nullptr),
    WIRE_MEMBER(oem_user_info, enable, "enable", nullptr),
    WIRE_MEMBER(oem_user_info, name, "name", nullptr),
    WIRE_MEMBER(oem_user_info, password, "password", nullptr),
    WIRE_MEMBER(oem_user_info, type, "type", nullptr),
    WIRE_MEMBER(oem_user_info, permission, "permission", nullptr),
    WIRE_MEMBER(oem_user_info, remotePermission, "remotePermission", nullptr),
};
constexpr WireTable kOemAccountTable = WIRE_TABLE(kOemAccountFields, sizeof(oem_user_info));
static_assert(wire_fields_fit(kOemAccountTable));

// The enabled accounts as a JSON list: each account's members of the table,
// then those extra adds.
template <typename Account, typename Extra>
Answer answer_accounts(const Account *users, int count, const WireTable &table, Extra extra)
{
    JsonPtr list(json_object_new_array());
    for (int i = 0; i < count; ++i) {
        const Account &u = users[i];
        if (!u.enable)
            continue;
        json_object *obj = json_object_new_object();
        fields_to_json(obj, &u, sizeof u, table);
        extra(obj, u);
        json_object_array_add(list.get(), obj);
    }
    return Answer::json(list.get());
}

} // namespace

void add_user_permission_members(json_object *obj, const user_info *user, const char *remote_key)
{
    json_object_object_add(obj, "permission", json_object_new_int(user->permission));
    fields_to_json(obj, user, sizeof *user, kLocalFlagsTable);
    json_object_object_add(obj, "localliveview", json_object_new_string(user->localliveview));
    json_object_object_add(obj, "localplayback", json_object_new_string(user->localplayback));
    json_object_object_add(obj, remote_key, json_object_new_int(user->remotePermission));
    fields_to_json(obj, user, sizeof *user, kRemoteFlagsTable);
    json_object_object_add(obj, "remoteliveview", json_object_new_string(user->remoteliveview));
    json_object_object_add(obj, "remoteplayback", json_object_new_string(user->remoteplayback));
}

Answer on_get_user_list(const char *param)
{
    (void)param;
    static user_info users[MAX_USER_NUM];
    int count = 0;
    if (read_users(QXDB_PATH, users, MAX_USER_NUM, &count) != 0) {
        CGI_LOG("user table unreadable: %s", store_last_error());
        return Answer::error(CGI_JSON);
    }
    return answer_accounts(users, count, kUserAccountTable, [](json_object *obj, const user_info &u) {
        add_user_permission_members(obj, &u, "remotePermission");
    });
}

Answer on_add_new_user(const char *param)
{
    // A full table is refused before anything else is looked at.
    if (read_user_count(QXDB_PATH) >= MAX_USER_NUM)
        return Answer::text("FAILED_FULL");
    JsonPtr req = parse_object(param);
    json_object *r = req.get();
    if (!members_ok(r, kNewUser))
        return {};

    user_info user{};
    user.enable = 1;
    copy_member_text(user.name, r, "name", NULL_TEXT);
    copy_member_text(user.password, r, "password", NULL_TEXT);
    user.type = get_int(r, "type");
    user.permission = get_int(r, "permission");
    user.remotePermission = get_int(r, "remotePermission");
    for (const ChannelField &c : channel_fields) {
        copy_member_text(user.*c.text, r, c.key, NULL_TEXT);
        user.*c.mask = channel_mask_of(user.*c.text);
    }
    present_fields_from_json(r, &user, kLocalFlagsTable);
    present_fields_from_json(r, &user, kRemoteFlagsTable);
    snprintf(user.reserved, sizeof user.reserved, "%s", "0");

    {
        // The name check and the add are one step, so two browsers adding the
        // same name at once do not both succeed.
        StoreTransaction tx(QXDB_PATH);
        user_info same;
        if (read_user_by_name(QXDB_PATH, &same, user.name) == 0) {
            tx.rollback();
            return Answer::text("SAMEUSER");
        }
        if (add_user(QXDB_PATH, &user) < 0) {
            tx.rollback();
            // Another request may have taken the last free row since the count.
            if (read_user_count(QXDB_PATH) >= MAX_USER_NUM)
                return Answer::text("FAILED_FULL");
            CGI_LOG("user not added: %s", store_last_error());
            return Answer::error(CGI_TEXT);
        }
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }

    finish_user_change(-1, LOG_PARAM_USER_ADD);

    char answer[32];
    snprintf(answer, sizeof answer, "id=%d", user.id);
    return Answer::text(answer);
}

Answer on_set_user_info(const char *param)
{
    JsonPtr req = parse_object(param);
    json_object *r = req.get();
    // Only rows the table holds can be changed.
    if (!members_ok(r, kUserId))
        return {};
    const int id = get_int(r, "id");

    {
        StoreTransaction tx(QXDB_PATH);
        user_info user;
        if (read_user(QXDB_PATH, &user, id) < 0) {
            tx.rollback();
            CGI_LOG("user %d unreadable: %s", id, store_last_error());
            return Answer::error(CGI_TEXT);
        }
        user.enable = 1;
        if (has(r, "name")) {
            user_info same;
            if (read_user_by_name(QXDB_PATH, &same, get_text(r, "name", NULL_TEXT)) == 0 && same.id != id) {
                tx.rollback();
                return Answer::text("SAMEUSER");
            }
            copy_member_text(user.name, r, "name", NULL_TEXT);
        }
        // The masks stay as they are: the daemon keeps them in step itself.
        present_fields_from_json(r, &user, kUserChangeTable);
        present_fields_from_json(r, &user, kLocalFlagsTable);
        present_fields_from_json(r, &user, kRemoteFlagsTable);
        if (write_user(QXDB_PATH, &user) != 0 || tx.commit() != 0) {
            tx.rollback();
            CGI_LOG("user %d not written: %s", id, store_last_error());
            return Answer::error(CGI_TEXT);
        }
    }

    finish_user_change(id, 0);
    return Answer::text("OK");
}

Answer on_del_user_info(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!members_ok(req.get(), kUserIdAndType))
        return {};
    const int id = get_int(req.get(), "id");
    if (delete_user(QXDB_PATH, id) != 0) {
        CGI_LOG("user %d not deleted: %s", id, store_last_error());
        return Answer::error(CGI_TEXT);
    }
    finish_user_change(id, LOG_PARAM_USER_DELETE);
    return Answer::text("OK");
}

Answer on_get_oem_user_list(const char *param)
{
    (void)param;
    if (IsFileExisted(QXDB_OEM_PATH) != 0)
        return {};
    static oem_user_info users[MAX_USER_NUM];
    int count = 0;
    if (read_users_oem(QXDB_OEM_PATH, users, MAX_USER_NUM, &count) != 0) {
        CGI_LOG("OEM users unreadable: %s", store_last_error());
        return Answer::error(CGI_JSON);
    }
    return answer_accounts(users, count, kOemAccountTable, [](json_object *, const oem_user_info &) {});
}

int on_set_poe_password_cb(int count, const void *payload, uint32_t length)
{
    // An empty reply carries no result: answer as if none had come.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    char answer[16];
    snprintf(answer, sizeof answer, "%d", ipc_read_i32(payload, length, 0));
    return ipc_reply_text(answer);
}

Answer on_cgi_set_poe_password(const char *param)
{
    (void)param;
    return ipc_exchange(on_system_ipc_callback, SYS_POE_PASSWORD_CODE, nullptr, 0, CGI_JSON).answer;
}

Answer on_cgi_send_user_notice(const char *param)
{
    (void)param;
    ipc_notice(SYS_USER_NOTICE_CODE);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_cgi_set_user_info(const char *param)
{
    (void)param;
    send_users_changed(-1);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_cgi_clear_permission_update(const char *param)
{
    (void)param;
    if (check_param_key(QXDB_PATH, "permission_update") != 0)
        add_param_value(QXDB_PATH, "permission_update", "0");
    else
        set_param_int(QXDB_PATH, "permission_update", 0);
    return Answer::text("OK");
}
