// Recorder and camera firmware upgrades: images placed in /dev/shm by the
// web server or downloaded by the daemon, installed by the daemon.

#include "modules/system/maint_wire.h"
#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "platform/paths.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

using namespace webjson;

namespace {

// Fixed image paths: "/1011" and "/6086" type 0 look at or remove the recorder image, while
// "/6082" and "/6084" do the same for the camera one.
const char kRecorderImage[] = "/dev/shm/updateFM.bin";
const char kCameraImage[] = "/dev/shm/updateIPCFM.bin";

// The done flag of a 6713 reply too short to hold a status: neither a
// success nor a status to show.
const int kNoStatus = INT_MIN;

// Checks existence only, through the device path, not readability.
bool exists(const char *device_path) { return access(dev_path(device_path).c_str(), F_OK) == 0; }

// Every exchange here uses the module's one reply callback.
IpcOutcome exchange(int code, const void *payload, int length, int error_kind)
{
    return ipc_exchange(on_system_ipc_callback, code, payload, length, error_kind);
}

// Sends 1713 and waits: 1 for success (the daemon's 0 or 1), 0 when no reply
// came, kNoStatus for a reply without a status, else the daemon's status.
// No error is answered here: each request answers a missing reply its way.
int install_recorder_image(int reset)
{
    // The reset flag is the whole order: 1 asks for a reset with the install.
    maint::UpgradeOrder order{reset};
    return exchange(SYS_UPGRADE_CODE, &order, sizeof order, -1).done;
}

// Logs the restart before asking the daemon for it. Passed to Answer::then so it runs after the
// answer is sent.
void restart()
{
    cgi_log_operation(LOG_SUB_RESTART, LOG_PARAM_NONE, 0, on_system_ipc_callback);
    ipc_notice(SYS_RESTART_CODE);
    cgi_stop_ipc();
}

// Answers the JSON object {"res": res}.
Answer answer_res(int32_t res)
{
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", res);
    return Answer::json(out.get());
}

// Reads 0 when the reply holds no record.
int32_t first_int(int count, const void *payload, uint32_t length)
{
    return count >= 1 ? ipc_read_i32(payload, length, 0) : 0;
}

} // namespace

int on_upgrade_status_cb(int count, const void *payload, uint32_t length)
{
    // INT_MIN cannot be mistaken for a real status or for 0 meaning no reply.
    if (count < 1)
        return kNoStatus;
    const int32_t status = ipc_read_i32(payload, length, 0);
    // 0 and 1 both mean success; any other status is shown as it is.
    return status == 0 ? 1 : status;
}

Answer on_upgrade_system(const char *param)
{
    // Any "reset" after the first " & " asks for a reset, for example "/dev/shm/x & reset=1".
    const char *query = param ? strstr(param, " & ") : nullptr;
    const bool reset = query && strstr(query + 3, "reset");
    cgi_log_operation(LOG_SUB_UPGRADE, LOG_PARAM_NONE, 0, on_system_ipc_callback);
    // The upgrade is logged before the install is asked for, whatever its outcome.
    const int done = install_recorder_image(reset ? 1 : 0);
    // The browser has its answer before the device goes down.
    if (done == 1)
        return Answer::text("OK").then(restart);
    char text[16];
    // A reply without a status prints "0", the same as no reply; other statuses print as they are,
    // such as "5".
    snprintf(text, sizeof text, "%d", done == kNoStatus ? 0 : done);
    return Answer::text(text);
}

Answer on_nvr_online_upgrade(const char *)
{
    // The daemon is told to prepare before the install is asked for.
    ipc_notice(SYS_UPGRADE_PREPARE_CODE);
    cgi_log_operation(LOG_SUB_UPGRADE, LOG_PARAM_NONE, 0, on_system_ipc_callback);
    const int done = install_recorder_image(0);
    if (done == 1)
        return answer_res(0).then(restart);
    // Without a status the upgrade cannot be called a success.
    if (done == 0 || done == kNoStatus)
        return Answer::error(CGI_TEXT);
    return answer_res(done);
}

// "OK" only when no recorder image remains in /dev/shm.
Answer on_clean_upgrade_files(const char *) { return Answer::text(exists(kRecorderImage) ? "Error" : "OK"); }

Answer on_cgi_upgrade_system_init(const char *)
{
    ipc_notice(SYS_UPGRADE_PREPARE_CODE);
    cgi_stop_ipc();
    // Waits half a second after the notice before answering.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return answer_res(0);
}

// Unlike "/1011", "OK" here means the camera image is present.
Answer on_upgrade_camera(const char *) { return Answer::text(exists(kCameraImage) ? "OK" : "Error"); }

Answer on_start_upgrade_camera(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    maint::CameraUpgradeOrder order;
    // Zeroing the order leaves unused bytes of its text fields zero.
    memset(&order, 0, sizeof order);
    order.chnid = get_int(body.get(), "chnid");
    order.reset = get_int(body.get(), "reset");
    copy_text(order.path, kCameraImage);
    return exchange(SYS_CAMERA_UPGRADE_CODE, &order, sizeof order, CGI_TEXT).answer;
}

int on_start_upgrade_camera_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, maint::kCameraUpgradeResultTable, CGI_JSON);
}

Answer on_stop_upgrade_camera(const char *)
{
    // The image is removed before the daemon is told to stop.
    unlink(dev_path(kCameraImage).c_str());
    ipc_notice(SYS_CAMERA_UPGRADE_STOP_CODE);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_online_upgrade(const char *param)
{
    JsonPtr body = parse_object(param);
    // A missing or unparsable body gives -1, which the check rejects like any type other than 0 or
    // 1.
    const int type = body ? get_int(body.get(), "type") : -1;
    if (type != 0 && type != 1)
        return Answer::error(CGI_JSON);
    maint::DownloadOrder order;
    memset(&order, 0, sizeof order);
    copy_member_text(order.url, body.get(), "url", NULL_TEXT);
    // Type 0 downloads to the recorder image path, type 1 to the camera one.
    copy_text(order.path, type == 0 ? kRecorderImage : kCameraImage);
    ipc_notice(SYS_UPGRADE_PREPARE_CODE);
    return exchange(SYS_ONLINE_DOWNLOAD_CODE, &order, sizeof order, CGI_TEXT).answer;
}

int on_get_online_upgrade_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    // The reply's first integer is answered as "res".
    return ipc_reply(answer_res(first_int(count, payload, length)));
}

Answer on_del_online_upgrade(const char *param)
{
    JsonPtr body = parse_object(param);
    const int type = body ? get_int(body.get(), "type") : -1;
    // Type 0 removes the recorder image locally with no daemon message; type 1 asks the daemon
    // through 1717.
    if (type == 0) {
        unlink(dev_path(kRecorderImage).c_str());
        return answer_res(0);
    }
    if (type == 1)
        return exchange(SYS_ONLINE_DELETE_CODE, nullptr, 0, CGI_TEXT).answer;
    return Answer::error(CGI_JSON);
}

int on_del_online_upgrade_cb(int count, const void *payload, uint32_t length)
{
    // The delete reply has the same shape as the download reply.
    return on_get_online_upgrade_cb(count, payload, length);
}

Answer on_check_nvr_online_upgrade(const char *)
{
    return exchange(SYS_ONLINE_CHECK_CODE, nullptr, 0, CGI_TEXT).answer;
}

int on_check_nvr_online_upgrade_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, maint::kUpgradeInfoTable, CGI_JSON);
}

Answer on_check_ipc_online_upgrade(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    const char *ch = get_text(body.get(), "ch", "");
    uint64_t mask = 0;
    // Scanning stops at the first character that is not '0' or '1'. A '1' at index i sets bit i,
    // but only below CAMERA_CHANNELS. Example: "1010" gives mask 5.
    for (int i = 0; ch[i] == '0' || ch[i] == '1'; ++i)
        if (ch[i] == '1' && i < maint::CAMERA_CHANNELS)
            mask |= uint64_t{1} << i;
    // The low 32 bits go first, then the high 32.
    maint::CameraCheckOrder order{static_cast<uint32_t>(mask), static_cast<uint32_t>(mask >> 32)};
    return exchange(SYS_CAMERA_ONLINE_CHECK_CODE, &order, sizeof order, CGI_TEXT).answer;
}

int on_check_ipc_online_upgrade_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    const auto *bytes = static_cast<const unsigned char *>(payload);
    // One UpgradeInfo record per channel is read at offset i times its size, so the list always
    // has CAMERA_CHANNELS entries.
    for (int i = 0; i < maint::CAMERA_CHANNELS; ++i) {
        json_object *entry = json_object_new_object();
        fields_to_json(entry, bytes + static_cast<size_t>(i) * sizeof(maint::UpgradeInfo), sizeof(maint::UpgradeInfo),
                       maint::kUpgradeInfoTable);
        json_object_array_add(list, entry);
    }
    add_member(out.get(), "check", list);
    return ipc_reply_json(out.get());
}
