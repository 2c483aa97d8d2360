// The shared JSON codecs on any text a browser could send. Input: one byte
// choosing the codec (and a channel), then the JSON text. Each conversion
// that stores is read back, so both directions run.

#include "store/codecs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static char g_root[] = "/tmp/fuzzcodecs.XXXXXX";

static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

static void remove_root() { nftw(g_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!mkdtemp(g_root))
        abort();
    setenv("NVR_ROOT", g_root, 1);
    atexit(remove_root);
    return 0;
}

static void drop(json_object *o) { json_object_put(o); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int which = data[0] & 0x0f;
    int channel = (data[0] >> 4) * 5 - 5; // -5 .. 70: inside and outside every range
    std::string text((const char *)data + 1, size - 1);
    json_object *o = json_tokener_parse(text.c_str());

    static week_schedule sched;
    static whiteled_params white;
    switch (which) {
    case 0:
    case 1:
        if (get_schedule_by_json(o, "schedule", &sched) == 0)
            drop(get_schedule_json_object(&sched));
        break;
    case 2:
        if (get_schedule_by_json_ipc(o, "schedule", &sched) == 0)
            drop(get_schedule_json_object_ipc(&sched));
        break;
    case 3:
        (void)get_copy_flag_by_json(o, "copyChn", "copyCnt");
        break;
    case 4: {
        event_chn_alarmout e[2] = {};
        if (get_event_chn_alarmout_by_object(channel, o, "triChnAlarms", e) == 0)
            drop(get_event_chn_alarmout_object(e[0].text, e[1].text));
        break;
    }
    case 5:
        // A block is chosen only for a real channel and never overfills.
        if (get_white_params_by_json(channel, &white, o, "whiteInfo") == 0 &&
            (channel < 0 || channel >= WHITELED_BLOCK_NUM || white.block[channel].count > WHITELED_ENTRY_NUM))
            abort();
        break;
    case 6: {
        whiteled_param e[WHITELED_ENTRY_NUM] = {};
        int n = 0;
        (void)get_pcnt_white_params_by_json(channel, e, o, "whiteInfo", &n);
        break;
    }
    case 7: {
        http_notification_params rec;
        if (get_http_params_by_json(channel, &rec, o, "httpParams") == 0 && rec.url[0] == 'S')
            drop(get_http_params_json_object(channel, "fuzz_http"));
        break;
    }
    case 8: {
        ptz_action_param e[PTZ_PARAMS_NUM];
        (void)get_ptz_params_by_json(channel, 1, o, e);
        break;
    }
    case 9: {
        // Stores: only now and then, the store is slow next to the rest.
        json_object *arr = nullptr;
        if (json_object_object_get_ex(o, "ptzParams", &arr) && set_ptz_params_by_json(channel, 20, arr))
            drop(get_ptz_params_json_object(20, channel));
        break;
    }
    default:
        break;
    }
    json_object_put(o);
    return 0;
}
