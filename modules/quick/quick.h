#pragma once
// Module 1: the factory quick settings. Every message goes out through a
// callback that ignores whatever comes back.

#include "daemon/ipc.h"

Answer on_set_ssh_enable(const char *param);      // "/3300"
Answer on_set_auto_login(const char *param);      // "/3301"
Answer on_set_record_mode_all(const char *param); // "/3302"
Answer on_set_wizard_enable(const char *param);   // "/3303"
Answer on_set_camera_quick(const char *param);    // "/3304"

void on_aging_callback(void *context, const QxMsgHeader *header, const void *payload);

enum {
    QUICK_CAMERA_ENABLED_CODE = 1201,
    QUICK_CAMERA_DISABLED_CODE = 1202,
    QUICK_RECORD_MODE_CODE = 1407,
    QUICK_MAX_RECORD_MODE = 2,
};
