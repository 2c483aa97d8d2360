#pragma once
// Module 10 (system): the handlers of its topics and its one dispatcher of
// daemon replies.

#include "daemon/ipc.h"
#include "store/store.h"

#include <json-c/json.h>

// ---- log-in and sessions (login.cpp, language.cpp) ----
int on_user_login(const char *param);           // "/1000"
int on_user_logout(const char *param);          // "/1014"
int on_user_login_from_mail(const char *param); // "/1018"
int on_change_language(const char *param);      // "/1001"
int on_user_login_from_mail_cb(int count, const void *payload, uint32_t length);

// ---- user accounts (users.cpp) ----
int on_get_user_list(const char *param);         // "/6070"
int on_add_new_user(const char *param);          // "/6071"
int on_set_user_info(const char *param);         // "/6072"
int on_del_user_info(const char *param);         // "/6073"
int on_get_oem_user_list(const char *param);     // "/6074"
int on_cgi_set_poe_password(const char *param);  // "/6075"
int on_cgi_send_user_notice(const char *param);  // "/6076"
int on_cgi_set_user_info(const char *param);     // "/6077"
int on_cgi_clear_permission_update(const char *param); // "/1024"
int on_set_poe_password_cb(int count, const void *payload, uint32_t length);

// The permission members shared by the user list and the log-in answer:
// "permission", the local flags and channel texts, then the remote ones, the
// overall remote value under remote_key (the log-in answer spells it
// "remotePermisson").
void add_user_permission_members(json_object *obj, const user_info *user, const char *remote_key);

// ---- replies ----
void on_system_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);


// Daemon messages of the user and log-in requests.
enum {
    SYS_USERS_CHANGED_CODE = 3505,
    SYS_POE_PASSWORD_CODE = 3265,
    SYS_USER_NOTICE_CODE = 3267,
    SYS_MAIL_LOGIN_CODE = 3504,
};
