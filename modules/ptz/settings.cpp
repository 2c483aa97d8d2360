// What the recorder keeps of PTZ control: the RS-485 port settings of
// analogue heads, the PTZ speeds and the preset tours of each channel, and
// the uploads that hand tours to the camera.

#include "modules/ptz/ptz.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/ptz/wire.h"
#include "modules/ptz/wire_fields.h"
#include "store/records/ptz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ptz {

using namespace webjson;

namespace {

// Serial port channels readable through /6050: chnid 0..15.
enum { SERIAL_CHANNELS = 16 };

// A port's settings as "/6050" answers them and "/6051" stores them; the
// channel is the request's own.
constexpr WireField kPtzPort[] = {
    WIRE_MEMBER(ptz_port, camId, "camId", nullptr),
    WIRE_MEMBER(ptz_port, connectType, "connectType", "connectType"),
    WIRE_MEMBER(ptz_port, baudRate, "baudRate", "baudRate"),
    WIRE_MEMBER(ptz_port, dataBits, "dataBits", "dataBits"),
    WIRE_MEMBER(ptz_port, stopBits, "stopBits", "stopBits"),
    WIRE_MEMBER(ptz_port, parityType, "parityType", "parityType"),
    WIRE_MEMBER(ptz_port, protocol, "protocol", "protocol"),
    WIRE_MEMBER(ptz_port, address, "address", "address"),
};
constexpr WireTable kPtzPortTable = WIRE_TABLE(kPtzPort, sizeof(ptz_port));
static_assert(wire_fields_fit(kPtzPortTable));

// "foucs_speed" is the key the speed page has always used.
constexpr WireField kPtzSpeed[] = {
    WIRE_MEMBER(ptz_speed, pan_speed, "pan_speed", "pan_speed"),
    WIRE_MEMBER(ptz_speed, tilt_speed, "tilt_speed", "tilt_speed"),
    WIRE_MEMBER(ptz_speed, zoom_speed, "zoom_speed", "zoom_speed"),
    WIRE_MEMBER(ptz_speed, focus_speed, "foucs_speed", "foucs_speed"),
};
constexpr WireTable kPtzSpeedTable = WIRE_TABLE(kPtzSpeed, sizeof(ptz_speed));
static_assert(wire_fields_fit(kPtzSpeedTable));

// A channel index of the stored PTZ records, 0..PTZ_CHANNEL_NUM-1.
bool valid_channel(int32_t chn) { return chn >= 0 && chn < PTZ_CHANNEL_NUM; }

// Values outside the tour record would be written past it: refused. Absent
// members read as 0.
constexpr MemberRule kTourChn = zero_or_int("chn", 0, PTZ_CHANNEL_NUM - 1);
// tourid runs 1..PTZ_TOUR_NUM and is used as tourid - 1 to pick a tour; rowsize is at most
// PTZ_TOUR_POINTS.
constexpr MemberRule kTourId = zero_or_int("tourid", 1, PTZ_TOUR_NUM);
constexpr MemberRule kTourRows = zero_or_int("rowsize", 0, PTZ_TOUR_POINTS);
constexpr MemberRule kTourRules[] = {kTourChn, kTourId, kTourRows};
// The fisheye tour's channel is only relayed, but one outside the cameras
// has no log channel (one higher) at the top of int32.
constexpr MemberRule kFishTourRules[] = {kTourId, kTourRows, kTourChn};
// Clearing a tour needs only the channel and the tour id.
constexpr MemberRule kTourClearRules[] = {kTourChn, kTourId};
constexpr MemberRule kSpeedRules[] = {zero_or_int("camId", 0, PTZ_CHANNEL_NUM - 1)};

// Port settings: cnt and the chnid list must be present, with connectType 0-1, dataBits 5-8,
// parityType 0-2 and protocol 0-13. Baud rate, stop bits and address must not be negative.
constexpr MemberRule kPortRules[] = {
    present("cnt"),
    present("chnid"),
    int_rule("connectType", 0, 1),
    not_negative("baudRate"),
    int_rule("dataBits", 5, 8),
    not_negative("stopBits"),
    int_rule("parityType", 0, 2),
    int_rule("protocol", 0, 13),
    not_negative("address"),
};
constexpr MemberRule kPortChannelRules[] = {int_rule("chnid", 0, SERIAL_CHANNELS - 1)};

// The rows of "path" a tour upload takes: the first rowsize elements, up to
// the first one missing (a missing row is never read as preset 0).
int tour_rows(json_object *path, int32_t rowsize)
{
    // rowsize 5 with three elements in path gives 3; rowsize 0 gives 0.
    int rows = 0;
    while (rows < rowsize && element(path, static_cast<size_t>(rows)))
        ++rows;
    return rows;
}

TourRow tour_row(json_object *e) { return TourRow{get_int(e, "preset"), get_int(e, "time"), get_int(e, "speed")}; }

} // namespace

// Reads the stored port record of one serial channel and answers every table member, camId
// included.
Answer on_get_ptzport_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kPortChannelRules))
        return Answer::error(CGI_JSON);
    const int32_t chn = get_int(body.get(), "chnid");
    ptz_port rec;
    read_ptz_port(QXDB_PATH, &rec, chn);
    JsonPtr answer(json_object_new_object());
    fields_to_json(answer.get(), &rec, sizeof rec, kPtzPortTable);
    return Answer::json(answer.get());
}

// Applies one set of port settings to each channel in the "chnid" array, taking at most cnt
// entries and no more than the array holds. All writes share one transaction. Only after it is
// stored does each channel get notice 1252 and a log entry; a failed store answers empty and sends
// no notice.
Answer on_set_ptzport_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kPortRules))
        return {};
    json_object *b = body.get();
    ptz_port rec{};
    fields_from_json(b, &rec, kPtzPortTable);

    json_object *list = array_member(b, "chnid");
    int32_t cnt = get_int(b, "cnt");
    // A negative cnt takes nothing. cnt -1 with three channels gives n 0; cnt 5 with three
    // channels gives 3.
    size_t n = std::min<size_t>(cnt < 0 ? 0 : static_cast<size_t>(cnt), array_length(list));
    int32_t stored[PTZ_CHANNEL_NUM];
    int nstored = 0;
    {
        StoreTransaction tx(QXDB_PATH);
        // Entries that are not a valid channel are skipped, and a repeated channel is written,
        // noticed and logged twice. The nstored bound keeps stored[] within PTZ_CHANNEL_NUM.
        for (size_t i = 0; i < n && nstored < PTZ_CHANNEL_NUM; ++i) {
            json_object *e = element(list, i);
            if (!e)
                continue;
            int32_t chn = json_object_get_int(e);
            if (!valid_channel(chn))
                continue;
            // camId is the only member that differs from one listed channel to the next.
            rec.camId = chn;
            write_ptz_port(QXDB_PATH, &rec);
            stored[nstored++] = chn;
        }
        if (!change_stored(tx))
            return {};
    }
    for (int i = 0; i < nstored; ++i) {
        ipc_notice(1252, stored[i]);
        ptz_log(LOG_PARAM_PTZ, stored[i] + 1);
    }
    return Answer::text("OK");
}

// Support query: camId is sent as given in 1262 and answered as text.
Answer on_get_ptzsupport_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t chn = get_int(body.get(), "camId");
    return exchange(1262, &chn, sizeof chn, CGI_TEXT).answer;
}

// Without a whole record the camera's support is unknown: the error the
// request answers when no reply comes.
int on_ip_ptzsupport_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    // A read value of -1 answers "-1"; any other value answers "0".
    return ipc_reply_text(ipc_read_i32(payload, length, 0) == -1 ? "-1" : "0");
}

// Answers the stored speeds of camId under the table's names, "foucs_speed" included.
Answer on_get_ptz_speed(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    ptz_speed rec;
    read_ptz_speed(QXDB_PATH, &rec, get_int(body.get(), "camId"));
    JsonPtr answer(json_object_new_object());
    fields_to_json(answer.get(), &rec, sizeof rec, kPtzSpeedTable);
    return Answer::json(answer.get());
}

// Read, overwrite from the body, then write, all in one transaction; the log follows only a stored
// change.
Answer on_set_ptz_speed(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *b = body.get();
    if (!members_ok(b, kSpeedRules))
        return {};
    const int32_t chn = get_int(b, "camId");
    {
        StoreTransaction tx(QXDB_PATH);
        ptz_speed rec;
        read_ptz_speed(QXDB_PATH, &rec, chn);
        fields_from_json(b, &rec, kPtzSpeedTable);
        write_ptz_speed(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ptz_log(LOG_PARAM_PTZ, chn + 1);
    return Answer::text("OK");
}

// Stores a tour and sends it to the camera. Rows go both into the channel's stored tour at tourid
// - 1 and into the 1264 upload. Rows past those taken keep their stored values: rowsize 4 with two
// path elements writes rows 0 and 1 only. A failed store answers empty and sends nothing.
Answer on_set_ptz_tour_set(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *b = body.get();
    if (!members_ok(b, kTourRules))
        return {};
    const int32_t chn = get_int(b, "chn");
    const int32_t tourid = get_int(b, "tourid");
    const int32_t rowsize = get_int(b, "rowsize");
    json_object *path = array_member(b, "path");
    TourUpload upload{};
    upload.chn = chn;
    upload.tourid = tourid;
    // The upload's rowsize is the count actually taken, not the one requested.
    upload.rowsize = tour_rows(path, rowsize);
    {
        StoreTransaction tx(QXDB_PATH);
        ptz_tour rec;
        read_ptz_tour(QXDB_PATH, &rec, chn);
        for (int r = 0; r < upload.rowsize; ++r) {
            TourRow row = tour_row(element(path, static_cast<size_t>(r)));
            upload.rows[r] = row;
            rec.tour[tourid - 1][r] = ptz_tour_point{row.preset, row.time, row.speed};
        }
        write_ptz_tour(QXDB_PATH, &rec, chn);
        if (!change_stored(tx))
            return {};
    }
    return notice_logged(1264, upload, LOG_PARAM_PTZ, chn);
}

// Fisheye tour: nothing is stored, only the 4620-byte 1269 upload. It is built on the heap and
// zeroed, so every tour except tourid - 1 goes as zeros.
Answer on_set_fish_ptz_tour_set(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *b = body.get();
    if (!members_ok(b, kFishTourRules))
        return {};
    const int32_t tourid = get_int(b, "tourid");
    const int32_t rowsize = get_int(b, "rowsize");
    json_object *path = array_member(b, "path");
    auto upload = std::make_unique<FishTourUpload>();
    memset(upload.get(), 0, sizeof *upload);
    upload->chn = get_int(b, "chn");
    upload->streamId = get_int(b, "streamId");
    upload->tour_index = tourid - 1;
    FishTour &tour = upload->tours[tourid - 1];
    int rows = tour_rows(path, rowsize);
    for (int r = 0; r < rows; ++r) {
        TourRow row = tour_row(element(path, static_cast<size_t>(r)));
        tour.preset[r] = row.preset;
        tour.time[r] = row.time;
        tour.speed[r] = row.speed;
    }
    return notice_logged(1269, *upload, LOG_PARAM_PTZ, upload->chn);
}

// Clears one stored tour by zeroing its preset ids, then sends notice 1257 with the body's
// TourControl. A failed store answers empty and sends nothing.
Answer on_set_ptz_tour_clear(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *b = body.get();
    if (!members_ok(b, kTourClearRules))
        return {};
    const int32_t chn = get_int(b, "chn");
    const int32_t tourid = get_int(b, "tourid");
    {
        StoreTransaction tx(QXDB_PATH);
        ptz_tour rec;
        read_ptz_tour(QXDB_PATH, &rec, chn);
        // Times and speeds stay: without a preset the tour is empty.
        for (ptz_tour_point &p : rec.tour[tourid - 1])
            p.preset_id = 0;
        write_ptz_tour(QXDB_PATH, &rec, chn);
        if (!change_stored(tx))
            return {};
    }
    TourControl ctl{};
    fields_from_json(b, &ctl, kTourControlTable);
    return notice_logged(1257, ctl, LOG_PARAM_PTZ, chn);
}

} // namespace ptz
