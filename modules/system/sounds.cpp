// The alarm sound files that event actions play: at most ten, uploaded as
// ".wav" files into /tmp, named there by the URL-safe Base64 of their
// display name, then taken over, renamed, played and deleted by the daemon.

#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/system/info_wire.h"
#include "platform/base64url.h"
#include "platform/client_files.h"
#include "platform/paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace webjson;

#define SOUND_DIR "/tmp"

namespace {

enum { SOUND_NAME_MAX = 127 };

// The encoded form of name (at most 127 characters of it) into out; false
// when it is empty or does not fit the 128-byte name field.
bool encode_name(const char *name, char (&out)[128])
{
    const size_t len = strnlen(name, SOUND_NAME_MAX);
    return len > 0 && base64EncodeUrl(reinterpret_cast<const unsigned char *>(name), len, out, sizeof out) == 0 &&
           out[0] != '\0';
}

// A readable regular file (not a link) directly under /tmp, named by name;
// "(null)" is an absent member, not a name.
bool tmp_regular_file(const std::string &name)
{
    return name != NULL_TEXT && regular_file_in_folder(SOUND_DIR, name) &&
           access(dev_path((SOUND_DIR "/" + name).c_str()).c_str(), R_OK) == 0;
}

int rename_in_tmp(const std::string &from, const char *to)
{
    const std::string a = dev_path((SOUND_DIR "/" + from).c_str());
    const std::string b = dev_path((std::string(SOUND_DIR "/") + to).c_str());
    return rename(a.c_str(), b.c_str()) == 0 ? 0 : -1;
}

// A change the daemon makes: its answer, and the log record once it is made.
Answer change_sound_file(int code, const void *payload, int length)
{
    IpcOutcome r = ipc_exchange(on_system_ipc_callback, code, payload, length, CGI_JSON);
    if (r.done > 0)
        cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_AUDIO_FILE, 0, on_system_ipc_callback);
    cgi_stop_ipc();
    return std::move(r.answer);
}

// The stored sound a request names; an absent id names the first.
constexpr MemberRule kAudioFileId[] = {zero_or_int("id", 0, AUDIO_FILE_NUM - 1)};

} // namespace

Answer on_get_audio_file_list(const char *param)
{
    (void)param;
    return ipc_exchange(on_system_ipc_callback, SYS_AUDIO_LIST_CODE, nullptr, 0, CGI_JSON).answer;
}

int on_get_audio_file_list_cb(int count, const void *payload, uint32_t length)
{
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    for (int i = 0; i < count && i < AUDIO_FILE_NUM; ++i) {
        AudioFileEntry e;
        ipc_get_record(payload, length, i, &e);
        if (e.enable != 1)
            continue;
        json_object *item = json_object_new_object();
        add_int(item, "id", e.id);
        add_int(item, "enable", e.enable);
        char encoded[128];
        ipc_field_text(e.name, encoded, sizeof encoded);
        unsigned char name[sizeof encoded];
        const int n = base64DecodeUrl(encoded, name, sizeof name);
        if (n >= 0) {
            name[n < SOUND_NAME_MAX ? n : SOUND_NAME_MAX] = '\0';
            add_text(item, "name", reinterpret_cast<const char *>(name));
        }
        json_object_array_add(list, item);
    }
    add_member(out.get(), "audioFileList", list);
    add_int(out.get(), "status", 0);
    return ipc_reply_json(out.get());
}

int on_audio_status_cb(int count, const void *payload, uint32_t length)
{
    // A status reply without its status is answered at once, not after the
    // budget.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    return on_cgi_common_json_cb(count, payload, length);
}

Answer on_check_audio_file(const char *param)
{
    // The upload's path, without the query text intake appends.
    std::string path = param;
    if (const size_t amp = path.find(" & "); amp != std::string::npos)
        path.resize(amp);
    const std::string base(name_in_folder(path, SOUND_DIR));
    char encoded[128] = "";
    int result = -1;
    if (tmp_regular_file(base)) {
        const std::string file = dev_path(path.c_str());
        if (path.find(".wav") == std::string::npos && path.find(".WAV") == std::string::npos) {
            unlink(file.c_str());
            CGI_LOG("deleted %s: not a .wav file", path.c_str());
        } else if (encode_name(base.c_str(), encoded)) {
            result = rename_in_tmp(base, encoded);
        } else {
            unlink(file.c_str());
        }
    }
    // The status text the daemon's common replies have.
    char answer[256];
    snprintf(answer, sizeof answer, "%s status:[%d], data:[%s]", result < 0 ? "CGI ERROR" : "CGI OK", result,
             result == 0 ? encoded : "");
    return Answer::text(answer);
}

Answer on_add_audio_file(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return Answer::error(CGI_JSON);
    const std::string upload = get_text(req.get(), "uploadName", NULL_TEXT);
    AudioFileName msg{};
    if (!tmp_regular_file(upload) || !encode_name(get_text(req.get(), "name", NULL_TEXT), msg.name) ||
        rename_in_tmp(upload, msg.name) != 0)
        return Answer::error(CGI_JSON);
    return change_sound_file(SYS_AUDIO_ADD_CODE, &msg, sizeof msg);
}

Answer on_delete_audio_files(const char *param)
{
    JsonPtr req = parse_object(param);
    const int32_t mask = req ? get_int(req.get(), "idMask") : 0;
    if (!req || (mask & 0x3ff) == 0)
        return Answer::error(CGI_JSON);
    return change_sound_file(SYS_AUDIO_DELETE_CODE, &mask, sizeof mask);
}

Answer on_rename_audio_file(const char *param)
{
    JsonPtr req = parse_object(param);
    AudioFileEntry entry{};
    if (!members_ok(req.get(), kAudioFileId) || !encode_name(get_text(req.get(), "name", NULL_TEXT), entry.name))
        return Answer::error(CGI_JSON);
    entry.id = get_int(req.get(), "id");
    entry.enable = 1;
    return change_sound_file(SYS_AUDIO_RENAME_CODE, &entry, sizeof entry);
}

Answer on_play_audio_file(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!members_ok(req.get(), kAudioFileId))
        return Answer::error(CGI_JSON);
    const int32_t id = get_int(req.get(), "id");
    return ipc_exchange(on_system_ipc_callback, SYS_AUDIO_PLAY_CODE, &id, sizeof id, CGI_JSON).answer;
}
