// Single week schedules of one channel's motion and video-loss actions.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "store/records/motion.h"

#include <cerrno>
#include <cstdlib>

namespace video {

using namespace webjson;

namespace {

using ScheduleWriter = int (*)(const char *, const week_schedule *, int);
using ScheduleReader = int (*)(const char *, week_schedule *, int);

// {"camId", "schedule"}: stores the schedule, tells the daemon, "OK". A
// camId outside 0..63 gets the text error; unparsable text no answer.
// before runs inside the same transaction (the e-mail switch of "/6118").
Answer set_motion_schedule(const char *param, ScheduleWriter write, void (*before)(json_object *, int) = nullptr)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t ch = get_int(o, "camId");
    if (!valid_channel(ch))
        return Answer::error(CGI_TEXT);
    {
        StoreTransaction tx(QXDB_PATH);
        if (before)
            before(o, ch);
        week_schedule s;
        // A request without "schedule" keeps the stored one.
        if (schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0)
            write(QXDB_PATH, &s, ch);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    ipc_notice(1403, ch);
    cgi_stop_ipc();
    return Answer::text("OK");
}

void set_email_switch(json_object *o, int ch)
{
    motion rec;
    read_motion(QXDB_PATH, &rec, ch);
    rec.email_enable = get_int(o, "enable");
    rec.email_interval = get_int(o, "interval");
    write_motion(QXDB_PATH, &rec);
}

// The parameter text is the channel as a decimal number; other text or a
// channel outside 0..63 gets no answer.
Answer get_schedule(const char *param, ScheduleReader read)
{
    char *end = nullptr;
    errno = 0;
    long ch = strtol(param ? param : "", &end, 10);
    if (errno != 0 || !valid_channel(ch))
        return {};
    week_schedule s;
    read(QXDB_PATH, &s, static_cast<int>(ch));
    JsonPtr out(schedule_json(&s, ScheduleForm::Plain));
    return Answer::json(out.get());
}

} // namespace

Answer on_set_move_email_sche(const char *param)
{
    return set_motion_schedule(param, write_motion_email_schedule, set_email_switch);
}
Answer on_set_move_effective_sche(const char *param)
{
    return set_motion_schedule(param, write_motion_effective_schedule);
}
Answer on_set_move_ptz_sche(const char *param) { return set_motion_schedule(param, write_motion_ptz_schedule); }

Answer on_get_move_effective_sche(const char *param) { return get_schedule(param, read_motion_effective_schedule); }
Answer on_get_move_email_sche(const char *param) { return get_schedule(param, read_motion_email_schedule); }
Answer on_get_move_ptz_sche(const char *param) { return get_schedule(param, read_motion_ptz_schedule); }
Answer on_get_videolost_email_sche(const char *param) { return get_schedule(param, read_videoloss_email_schedule); }
Answer on_get_videoloss_ptz_sche(const char *param) { return get_schedule(param, read_videoloss_ptz_schedule); }

} // namespace video
