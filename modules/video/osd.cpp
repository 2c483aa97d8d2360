// The recorder's OSD settings of each channel, and the cameras' OSD texts
// and privacy masks relayed through the core daemon.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/video/wire_osd.h"
#include "store/records/osd.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace video {

using namespace webjson;

namespace {

// Accepts only finite values that are zero or above, so NaN, infinities and negatives all fail;
// for example -0.5 is rejected and 0 passes.
bool position(double v) { return std::isfinite(v) && v >= 0; }

// Every member must be there before any is judged by its value; the
// positions are doubles and are judged after these.
constexpr MemberRule kOsdRules[] = {
    present("camId"),
    present("camName"),
    present("showName"),
    present("showDate"),
    present("showWeek"),
    present("dateFormat"),
    present("timeFormat"),
    present("datePosX"),
    present("datePosY"),
    present("namePosX"),
    present("namePosY"),
    present("alpha"),
    int_rule("camId", 0, kChannels - 1),
    int_rule("showName", 0, 1),
    int_rule("showDate", 0, 1),
    int_rule("showWeek", 0, 1),
    int_rule("timeFormat", 0, 1),
    int_rule("dateFormat", 0, 3),
    not_negative("alpha"),
};

// "/6000" answers the record as it is stored.
constexpr WireField kOsdFields[] = {
    WIRE_MEMBER(osd, camId, "camId", nullptr),           WIRE_MEMBER(osd, camName, "camName", nullptr),
    WIRE_MEMBER(osd, showName, "showName", nullptr),     WIRE_MEMBER(osd, showDate, "showDate", nullptr),
    WIRE_MEMBER(osd, showWeek, "showWeek", nullptr),     WIRE_MEMBER(osd, dateFormat, "dateFormat", nullptr),
    WIRE_MEMBER(osd, timeFormat, "timeFormat", nullptr), WIRE_MEMBER(osd, datePosX, "datePosX", nullptr),
    WIRE_MEMBER(osd, datePosY, "datePosY", nullptr),     WIRE_MEMBER(osd, namePosX, "namePosX", nullptr),
    WIRE_MEMBER(osd, namePosY, "namePosY", nullptr),     WIRE_MEMBER(osd, alpha, "alpha", nullptr),
};
// Pairs the field list with sizeof(osd), so fields_to_json in the "/6000" handler reads each
// listed member out of a whole stored record.
constexpr WireTable kOsdTable = WIRE_TABLE(kOsdFields, sizeof(osd));

// The stored privacy-mask areas of "/6018".
constexpr WireField kMaskAreaFields[] = {
    WIRE_MEMBER(privacy_mask_area, area_id, "area_id", nullptr),
    WIRE_MEMBER(privacy_mask_area, enable, "enable", nullptr),
    WIRE_MEMBER(privacy_mask_area, start_x, "start_x", nullptr),
    WIRE_MEMBER(privacy_mask_area, start_y, "start_y", nullptr),
    WIRE_MEMBER(privacy_mask_area, area_width, "area_width", nullptr),
    WIRE_MEMBER(privacy_mask_area, area_height, "area_height", nullptr),
    WIRE_MEMBER(privacy_mask_area, width, "width", nullptr),
    WIRE_MEMBER(privacy_mask_area, height, "height", nullptr),
    WIRE_MEMBER(privacy_mask_area, fill_color, "fill_color", nullptr),
};
// Used once per area by the "/6018" handler, which emits every member listed here for each stored
// area.
constexpr WireTable kMaskAreaTable = WIRE_TABLE(kMaskAreaFields, sizeof(privacy_mask_area));

} // namespace

// ---- /6000: the recorder OSD settings of a channel ----

Answer on_get_osd_info(const char *param)
{
    // The channel comes from the query text; a number outside the valid channels gives an empty
    // Answer before the store is read.
    int ch = param_number(param);
    if (!valid_channel(ch))
        return {};
    // The stored record of that channel is read whole and every member in kOsdTable is copied into
    // the reply object.
    osd rec;
    read_osd(QXDB_PATH, &rec, ch);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &rec, sizeof rec, kOsdTable);
    return Answer::json(out.get());
}

// ---- /6001: change them ----

Answer on_set_osd_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    if (!members_ok(o, kOsdRules))
        return {};
    // Already range-checked by int_rule against 0 to kChannels - 1 in kOsdRules, so it can select
    // a stored row directly.
    int32_t ch = get_int(o, "camId");
    int32_t date_format = get_int(o, "dateFormat");
    // The four positions are checked before the transaction opens, so a rejected position leaves
    // the stored record untouched.
    double pos[4] = {get_double(o, "datePosX"), get_double(o, "datePosY"), get_double(o, "namePosX"),
                     get_double(o, "namePosY")};
    if (!position(pos[0]) || !position(pos[1]) || !position(pos[2]) || !position(pos[3]))
        return {};
    {
        // Read-modify-write inside one transaction: the record is read first, so camId and any
        // member not set below keep their stored values.
        StoreTransaction tx(QXDB_PATH);
        osd rec;
        read_osd(QXDB_PATH, &rec, ch);
        copy_member_text(rec.camName, o, "camName", "");
        rec.showName = get_int(o, "showName");
        rec.showDate = get_int(o, "showDate");
        rec.showWeek = get_int(o, "showWeek");
        rec.dateFormat = date_format;
        rec.timeFormat = get_int(o, "timeFormat");
        rec.datePosX = pos[0];
        rec.datePosY = pos[1];
        rec.namePosX = pos[2];
        rec.namePosY = pos[3];
        rec.alpha = get_int(o, "alpha");
        // The write happens inside the transaction; change_stored decides whether it counts.
        write_osd(QXDB_PATH, &rec);
        // A failed commit returns before the notice, so the core daemon is never told of a change
        // that was not stored.
        if (!change_stored(tx))
            return {};
    }
    // Built after the transaction's scope has closed, so the notice only goes out once the change
    // is stored; the first word carries the channel.
    int32_t notice[3] = {ch, 1, 0};
    ipc_notice(1007, notice);
    // Called after the notice is sent.
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6002: only the camera name ----

Answer OnSetOSDName(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // Read as a 64-bit number so that out-of-range values such as 2^32 fail valid_channel before
    // the narrowing casts below.
    int64_t ch = get_int64(body.get(), "camId");
    // Another channel's row must never take the name (nor a stray row be made).
    if (!valid_channel(ch))
        return {};
    {
        StoreTransaction tx(QXDB_PATH);
        osd rec;
        read_osd(QXDB_PATH, &rec, static_cast<int>(ch));
        // Set explicitly so the written row carries the requested channel whatever the read left
        // there.
        rec.camId = static_cast<int32_t>(ch);
        // This request has always kept 31 characters.
        memset(rec.camName, 0, sizeof rec.camName);
        // The limit of 32 leaves room for the terminator.
        copy_text(rec.camName, 32, get_text(body.get(), "camName", NULL_TEXT));
        write_osd(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    return Answer::text("OK");
}

// ---- /6018: the stored privacy masks of all channels ----

Answer on_get_privacy_masks(const char *)
{
    // Room for OSD_CHANNEL_NUM masks; read_privacy_masks reports how many it filled through count.
    auto recs = std::make_unique<privacy_mask[]>(OSD_CHANNEL_NUM);
    int count = 0;
    read_privacy_masks(QXDB_PATH, recs.get(), &count);
    JsonPtr out(json_object_new_array());
    // Bounded by both count and the buffer size, so a reported count above OSD_CHANNEL_NUM never
    // reads past the buffer.
    for (int i = 0; i < count && i < OSD_CHANNEL_NUM; ++i) {
        const privacy_mask &m = recs[i];
        json_object *e = json_object_new_object();
        add_int(e, "id", m.id);
        json_object *areas = json_object_new_array();
        // Every area slot of the mask is emitted, whether or not it is enabled.
        for (const privacy_mask_area &a : m.area) {
            json_object *ao = json_object_new_object();
            fields_to_json(ao, &a, sizeof a, kMaskAreaTable);
            json_object_array_add(areas, ao);
        }
        add_member(e, "area", areas);
        json_object_array_add(out.get(), e);
    }
    return Answer::json(out.get());
}

// ---- /6019: privacy masks set on channels ----

Answer on_set_privacy_mask(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    // Only presence is checked; values are taken as fields_from_json finds them.
    constexpr MemberRule kRules[] = {present("cnt"), present("area"), present("chnid")};
    if (!members_ok(o, kRules))
        return {};
    auto b = std::make_unique<MaskSetBlock>();
    // Zeroed first so members missing from the body, and area slots at index n and above, go out
    // as zero.
    memset(b.get(), 0, sizeof *b);
    fields_from_json(o, b.get(), kMaskSetTable);
    // delMask stays zero from the memset unless the body names it.
    if (has(o, "delMask"))
        b->delMask = get_int64(o, "delMask");
    // Clamps a count into 0..kMaskAreaNum; for example -3 becomes 0, and a count above
    // kMaskAreaNum becomes kMaskAreaNum.
    auto areas_of = [](int64_t v) { return v < 0 ? 0 : v > kMaskAreaNum ? kMaskAreaNum : v; };
    // Each part is clamped separately, but their sum can reach twice kMaskAreaNum, so it is
    // clamped again below; with both counts at kMaskAreaNum, n ends at kMaskAreaNum.
    int64_t n = areas_of(get_int64(o, "num")) + areas_of(get_int64(o, "mosaicNum"));
    if (n > kMaskAreaNum)
        n = kMaskAreaNum;
    json_object *areas = array_member(o, "area");
    for (int64_t a = 0; a < n; ++a) {
        // A missing array element leaves that area slot zeroed.
        json_object *e = element(areas, static_cast<size_t>(a));
        if (e)
            fields_from_json(e, &b->area[a], kMaskAreaSetTable);
    }
    // Each channel gets the character '1' or '0' from its bit; for a mask of 0b101, channel[0] is
    // '1', channel[1] is '0' and channel[2] is '1'.
    uint64_t mask = listed_mask(o, "cnt", "chnid");
    for (int ch = 0; ch < kChannels; ++ch)
        b->channel[ch] = (mask >> ch) & 1 ? '1' : '0';
    // Sent as a notice with no reply awaited, so the request answers "OK" whatever the daemon does
    // with it.
    ipc_notice(2509, *b);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6115: the camera's privacy masks ----

Answer on_get_privacy_mask_ovf(const char *param) { return relay_id(param, 2502, CGI_TEXT); }

// Builds one array element per reply record; a reply with no records becomes a text error.
int on_get_privacy_mask_ovf_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    JsonPtr out(json_object_new_array());
    auto rec = std::make_unique<MaskReplyBlock>();
    // Stops at the first record that ipc_get_record cannot extract; records already added stay in
    // the answer.
    for (int i = 0; i < count && ipc_get_record(payload, length, i, rec.get()); ++i) {
        json_object *e = json_object_new_object();
        fields_to_json(e, rec.get(), sizeof *rec, kMaskReplyTable);
        // maxMaskSum is clamped into 0..kMaskAreaNum before it bounds the area loop; for example
        // -1 gives an empty area list.
        int32_t n = rec->maxMaskSum < 0 ? 0 : rec->maxMaskSum > kMaskAreaNum ? kMaskAreaNum : rec->maxMaskSum;
        json_object *areas = json_object_new_array();
        for (int32_t a = 0; a < n; ++a) {
            const MaskArea &m = rec->area[a];
            json_object *ao = json_object_new_object();
            add_int(ao, "area_id", m.area_id);
            add_int(ao, "enable", m.enable);
            add_int(ao, "start_x", m.start_x);
            add_int(ao, "start_y", m.start_y);
            add_int(ao, "area_width", m.area_width);
            add_int(ao, "area_height", m.area_height);
            // The width and height are the fixed canvas constants, not values from the camera
            // record.
            add_int(ao, "width", kCanvasWidth);
            add_int(ao, "height", kCanvasHeight);
            add_int(ao, "fill_color", m.fill_color);
            // left and top repeat the start point, while right and bottom carry the area's width
            // and height rather than end coordinates: a start_x of 10 with an area_width of 50
            // gives left 10 and right 50.
            add_int(ao, "left", m.start_x);
            add_int(ao, "top", m.start_y);
            add_int(ao, "right", m.area_width);
            add_int(ao, "bottom", m.area_height);
            add_int(ao, "ratio", m.ratio);
            add_text_field(ao, "name", m.name);
            json_object_array_add(areas, ao);
        }
        add_member(e, "area", areas);
        json_object_array_add(out.get(), e);
    }
    return ipc_reply_json(out.get());
}

// ---- /6116: the camera's model type ----

Answer on_get_ipc_model_type(const char *param) { return relay_id(param, 2503, CGI_TEXT); }

namespace {

// {key: first int32 of the reply}; the error of kind for a reply shorter.
int answer_first_word(int count, const void *payload, const char *key, int kind)
{
    // Answers with an error when no record came back.
    if (count < 1)
        return ipc_reply_error(kind);
    // Copying into a local makes no assumption about the payload's alignment; only its first four
    // bytes are read.
    int32_t v;
    memcpy(&v, payload, sizeof v);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), key, v);
    return ipc_reply_json(out.get());
}

} // namespace

// Answers {"result": first int32 of the reply}.
int on_get_ipc_model_type_cb(int count, const void *payload, uint32_t)
{
    return answer_first_word(count, payload, "result", CGI_TEXT);
}

// ---- /6173: delete one mask area ----

Answer on_delete_privacy_mask(const char *param)
{
    JsonPtr body = parse_object(param);
    // Both members are optional with a default of zero, or an int in range; area_id may be 0 to
    // 24.
    constexpr MemberRule kRules[] = {zero_or_int("chan_id", 0, kChannels - 1), zero_or_int("area_id", 0, 24)};
    if (!members_ok(body.get(), kRules))
        return Answer::error(CGI_JSON);
    // The channel and area go to the daemon as two int32s in a notice, with no reply awaited.
    int32_t payload[2] = {get_int(body.get(), "chan_id"), get_int(body.get(), "area_id")};
    ipc_notice(2508, payload);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6198: edit a privacy mask on the camera ----

Answer on_cgi_set_privacy_edit(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // chnid and maskid are sent as read; exchange sends them under code 3353 and its answer
    // becomes this request's answer.
    int32_t payload[2] = {get_int(body.get(), "chnid"), get_int(body.get(), "maskid")};
    return exchange(3353, payload, sizeof payload, CGI_JSON).answer;
}

// Answers {"res": first int32 of the reply}, using the JSON error kind when the reply is empty.
int on_cgi_set_privacy_edit_cb(int count, const void *payload, uint32_t)
{
    return answer_first_word(count, payload, "res", CGI_JSON);
}

// ---- /6996: the camera's OSD texts ----

Answer on_set_osdconfig(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    constexpr MemberRule kRules[] = {
        present("ch"),          present("enable_text"), present("text_name"),  present("textpos"),
        present("enable_date"), present("datepos"),     present("dateformat"), present("fontSize"),
    };
    if (!members_ok(o, kRules))
        return {};
    auto b = std::make_unique<CameraOsdBlock>();
    // Zeroed so members absent from kCameraOsdSetTable go out as zero.
    memset(b.get(), 0, sizeof *b);
    fields_from_json(o, b.get(), kCameraOsdSetTable);
    return exchange(3210, b.get(), sizeof *b, CGI_TEXT).answer;
}

// Maps the first int32 of the reply: 0 gives "OK", -1 gives "NO_SUPPORT", and any other value,
// such as 5, gives "ERROR".
int on_set_osdconfig_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    int32_t v;
    memcpy(&v, payload, sizeof v);
    return ipc_reply_text(v == 0 ? "OK" : v == -1 ? "NO_SUPPORT" : "ERROR");
}

// ---- /6997: read them ----

Answer on_get_osdconfig(const char *param) { return relay_id(param, 3211, CGI_TEXT); }

int on_get_osdconfig_cb(int count, const void *payload, uint32_t length)
{
    // Only the first record is read; an empty reply, or one the record cannot be taken from, gives
    // a text error.
    auto b = std::make_unique<CameraOsdBlock>();
    if (count < 1 || !ipc_get_record(payload, length, 0, b.get()))
        return ipc_reply_error(CGI_TEXT);
    JsonPtr out(json_object_new_object());
    // "disconnect" 1 has always meant a connected camera.
    if (b->ch >= 0) {
        fields_to_json(out.get(), b.get(), sizeof *b, kCameraOsdGetTable);
        add_int(out.get(), "disconnect", 1);
    } else {
        add_int(out.get(), "disconnect", 0);
    }
    return ipc_reply_json(out.get());
}

} // namespace video
