// Analysis settings of the cameras, relayed through the core daemon: the
// requests become the cameras' blocks and the cameras' blocks answers. The
// settings requests also store the recorder-side action set of their dialog.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/video/wire.h"
#include "modules/video/wire_fields.h"
#include "store/codecs.h"
#include "store/records/smart_events.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace video {

using namespace webjson;

namespace {

// Kinds passed to save_smart_event_action for line crossing and left/removed objects; the area
// setters take the kind from the request's "type" instead.
enum { LINE_CROSSING = 4, OBJECT_LEFT = 8 };

// Getters: {"channel"} 0..63, else the JSON error; unparsable text no answer.
Answer channel_query(const char *param, int code)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t ch = get_int(body.get(), "channel");
    // A channel outside valid_channel answers the JSON error and sends nothing to the daemon.
    if (!valid_channel(ch))
        return Answer::error(CGI_JSON);
    // The channel goes to the daemon as four raw bytes.
    return exchange(code, &ch, sizeof ch, CGI_JSON).answer;
}

// A reply of one block answered by its table; the JSON error without one.
int answer_block(int count, const void *payload, const WireTable &table)
{
    // A count below 1 means no block came with the reply.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    // The read is bounded by table.size and not by the reply length, so the payload must hold at
    // least table.size bytes.
    fields_to_json(out.get(), payload, table.size, table);
    return ipc_reply_json(out.get());
}

// The smart-event kind a request takes from "type"; -1 without one.
int kind_of(json_object *o) { return has(o, "type") ? get_int(o, "type") : -1; }

// Example: {10, 20, 300, 400} gives "10;20;300;400"; four int32 values need at most 48 bytes,
// which fits in 64.
std::string position_text(const int32_t v[4])
{
    char text[64];
    snprintf(text, sizeof text, "%d;%d;%d;%d", v[0], v[1], v[2], v[3]);
    return text;
}

// A line's four numbers from the camera to the canvas.
void line_to_canvas(const int32_t in[4], int32_t width, int32_t height, bool raise, int32_t out[4])
{
    // Start and stop are converted separately with the same frame size and raise flag.
    const CanvasPoint start = to_canvas(in[0], in[1], width, height, raise);
    const CanvasPoint stop = to_canvas(in[2], in[3], width, height, raise);
    out[0] = start.x;
    out[1] = start.y;
    out[2] = stop.x;
    out[3] = stop.y;
}

// A position text from the canvas to the camera, each result at least 1.
void position_to_camera(const char *text, int32_t width, int32_t height, int32_t out[4])
{
    int32_t v[4];
    split_position(text, v);
    // X values are scaled between the frame width and kCanvasWidth, Y values between the frame
    // height and kCanvasHeight.
    out[0] = to_camera(v[0], width, kCanvasWidth, true);
    out[1] = to_camera(v[1], height, kCanvasHeight, true);
    out[2] = to_camera(v[2], width, kCanvasWidth, true);
    out[3] = to_camera(v[3], height, kCanvasHeight, true);
}

// The polygons of a region element: all five when regionType is 2 or
// more, only the first when it is 1; missing ones are "(null)".
void region_polygons(json_object *info, int32_t region_type, AreaPolygon (&polygons)[5])
{
    // Example: regionType 3 reads five polygons, 1 reads one, and 0 or a negative value reads
    // none; polygons that are not read keep the zeros from the setter's memset.
    int n = region_type >= 2 ? 5 : region_type == 1 ? 1 : 0;
    json_object *list = array_member(info, "region");
    for (int p = 0; p < n; ++p) {
        json_object *poly = element(list, static_cast<size_t>(p));
        copy_member_text(polygons[p].polygonX, poly, "polygonX", NULL_TEXT);
        copy_member_text(polygons[p].polygonY, poly, "polygonY", NULL_TEXT);
    }
}

void area_regions(json_object *o, AreaBlock &b)
{
    json_object *infos = array_member(o, "regionInfo");
    // With regionType 0 or no "regionInfo" array, every region keeps the zeros from set_area's
    // memset.
    if (b.regionType == 0 || !infos)
        return;
    // At most four regions are read, and elements past the fourth are ignored.
    for (size_t r = 0; r < 4; ++r) {
        json_object *info = element(infos, r);
        if (!info)
            continue;
        AreaRegion &reg = b.regions[r];
        reg.enable = get_int(info, "enable");
        reg.objType = get_int(info, "objType");
        // "time" is written only when present; otherwise it stays zero.
        if (has(info, "time"))
            reg.time = get_int(info, "time");
        region_polygons(info, b.regionType, reg.polygon);
    }
}

// The area settings requests: block from the table, regions where the
// request has them, the dialog's action set, then the camera's verdict.
Answer set_area(const char *param, const WireTable &table, bool regions, int code_kind0, int code)
{
    // An unparsable body answers the text error, whereas the getters answer nothing.
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_TEXT);
    json_object *o = body.get();
    AreaBlock b;
    memset(&b, 0, sizeof b);
    fields_from_json(o, &b, table);
    if (regions)
        area_regions(o, b);
    int kind = kind_of(o);
    // The recorder-side actions are stored before the block goes to the camera, so a failure here
    // sends nothing, and a later refusal by the camera leaves the stored actions in place.
    if (!save_smart_event_action(member(o, "dialog"), kind, get_channel_mask(b.copyChn)))
        return Answer::error(CGI_TEXT);
    // Example: region setting with kind 0 sends 3244, while any other kind, including -1 for no
    // "type", sends 3245; with code_kind0 of 0, code is always sent.
    return exchange(code_kind0 && kind == 0 ? code_kind0 : code, &b, sizeof b, CGI_TEXT).answer;
}

} // namespace

// ---- areas: region, advanced motion, tamper, loitering, human ----

Answer on_get_vca_region(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t ch = get_int(body.get(), "channel");
    if (!valid_channel(ch))
        return Answer::error(CGI_JSON);
    // Type 0 asks with 3237, any other type with 3238.
    return exchange(get_int(body.get(), "type") == 0 ? 3237 : 3238, &ch, sizeof ch, CGI_JSON).answer;
}
// Region, motion and loitering read the region list; tamper and human send only the table's
// members.
Answer on_set_vca_region(const char *param) { return set_area(param, kRegionSetTable, true, 3244, 3245); }
Answer on_get_vca_motion(const char *param) { return channel_query(param, 3239); }
Answer on_set_vca_motion(const char *param) { return set_area(param, kMotionSetTable, true, 0, 3246); }
Answer on_get_vca_tamper(const char *param) { return channel_query(param, 3240); }
Answer on_set_vca_tamper(const char *param) { return set_area(param, kTamperSetTable, false, 0, 3247); }
Answer on_get_vca_loitering(const char *param) { return channel_query(param, 3242); }
Answer on_set_vca_loitering(const char *param) { return set_area(param, kLoiteringSetTable, true, 0, 3249); }
Answer on_get_vca_human(const char *param) { return channel_query(param, 3243); }
Answer on_set_vca_human(const char *param) { return set_area(param, kHumanSetTable, false, 0, 3250); }

// Every area getter's reply is answered by its own get table through answer_block.
int on_get_vca_region_cb(int count, const void *p, uint32_t) { return answer_block(count, p, kRegionGetTable); }
int on_get_vca_motion_cb(int count, const void *p, uint32_t) { return answer_block(count, p, kMotionGetTable); }
int on_get_vca_tamper_cb(int count, const void *p, uint32_t) { return answer_block(count, p, kTamperGetTable); }
int on_get_vca_loitering_cb(int count, const void *p, uint32_t) { return answer_block(count, p, kLoiteringGetTable); }
int on_get_vca_human_cb(int count, const void *p, uint32_t) { return answer_block(count, p, kHumanGetTable); }

// ---- left/removed objects ----

Answer on_get_vca_leftremove(const char *param) { return channel_query(param, 3268); }
int on_get_vca_leftremove_cb(int count, const void *p, uint32_t) { return answer_block(count, p, kLeftRemoveGetTable); }

Answer on_set_vca_leftremove(const char *param)
{
    // An unparsable body answers nothing here, while set_area answers the text error.
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    LeftRemoveBlock b;
    memset(&b, 0, sizeof b);
    fields_from_json(o, &b, kLeftRemoveSetTable);
    json_object *infos = array_member(o, "regionInfo");
    // Regions are read only while regionType is nonzero, and only the first four elements are
    // used.
    for (size_t r = 0; b.regionType != 0 && r < 4; ++r) {
        json_object *info = element(infos, r);
        if (!info)
            continue;
        b.regions[r].leftEnable = get_int(info, "leftEnable");
        b.regions[r].removeEnable = get_int(info, "removeEnable");
        region_polygons(info, b.regionType, b.regions[r].polygon);
    }
    // The actions are always saved under OBJECT_LEFT, whatever "type" the request carries.
    if (!save_smart_event_action(member(o, "dialog"), OBJECT_LEFT, get_channel_mask(b.copyChn)))
        return {};
    return exchange(3269, &b, sizeof b, CGI_JSON).answer;
}

namespace {

// The line-crossing setters: the block's members, the dialog's actions and
// each sent line's canvas position turned into camera coordinates and its
// direction; more_of_line reads what a line of the block carries besides.
template <typename Block, typename MoreOfLine>
Answer set_line_block(const char *param, const WireTable &table, int code, MoreOfLine more_of_line)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_TEXT);
    json_object *o = body.get();
    Block b;
    memset(&b, 0, sizeof b);
    fields_from_json(o, &b, table);
    if (!save_smart_event_action(member(o, "dialog"), LINE_CROSSING, get_channel_mask(b.copyChn)))
        return Answer::error(CGI_TEXT);
    // width and height are the camera frame size that canvas positions are scaled into.
    int32_t width = get_int(o, "width");
    int32_t height = get_int(o, "height");
    json_object *lines = array_member(o, "line");
    // std::size(b.line) bounds the loop, so lines past the block's count are ignored.
    for (size_t l = 0; l < std::size(b.line); ++l) {
        json_object *e = element(lines, l);
        // A line the page did not send stays zero.
        if (!e)
            continue;
        auto &line = b.line[l];
        int32_t v[4];
        // A line without "position" passes empty text to position_to_camera.
        position_to_camera(get_text(e, "position", ""), width, height, v);
        line.startX = v[0];
        line.startY = v[1];
        line.stopX = v[2];
        line.stopY = v[3];
        line.direction = get_int(e, "direction");
        // more_of_line runs after the base members are set, so it can add to them or overwrite
        // them.
        more_of_line(b, line, e, width, height);
    }
    return exchange(code, &b, sizeof b, CGI_TEXT).answer;
}

// A line's "position" on the canvas.
template <typename Line>
std::string line_position(const Line &l, int32_t width, int32_t height, bool first_form)
{
    const int32_t cam[4] = {l.startX, l.startY, l.stopX, l.stopY};
    int32_t canvas[4];
    // first_form becomes to_canvas's raise flag: true for the first line form, false for the
    // second.
    line_to_canvas(cam, width, height, first_form, canvas);
    return position_text(canvas);
}

} // namespace

// ---- line crossing ----

Answer on_get_vca_line(const char *param) { return channel_query(param, 3241); }

int on_get_vca_line_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    LineBlock b;
    // The reply is copied into a local block, which relies on the payload holding
    // sizeof(LineBlock) bytes.
    memcpy(&b, payload, sizeof b);
    JsonPtr out(json_object_new_object());
    json_object *lines = json_object_new_array();
    // Every line of the block is answered, including lines that were never set.
    for (const CrossLine &l : b.line) {
        json_object *e = json_object_new_object();
        add_int(e, "direction", l.direction);
        add_text(e, "position", line_position(l, b.width, b.height, true).c_str());
        json_object_array_add(lines, e);
    }
    add_member(out.get(), "line", lines);
    fields_to_json(out.get(), &b, sizeof b, kLineGetTable);
    return ipc_reply_json(out.get());
}

Answer on_set_vca_line(const char *param)
{
    return set_line_block<LineBlock>(param, kLineSetTable, 3248,
                                     [](LineBlock &, CrossLine &, json_object *, int32_t, int32_t) {});
}

// ---- line crossing, second form ----

Answer on_get_ipc_vca_line2(const char *param)
{
    JsonPtr body = parse_object(param);
    // The second form takes "chnid"; an unparsable body gives -1, which fails the channel check.
    int32_t ch = body ? get_int(body.get(), "chnid") : -1;
    if (!valid_channel(ch))
        return Answer::error(CGI_JSON);
    return exchange(1209, &ch, sizeof ch, CGI_JSON).answer;
}

int on_get_ipc_vca_line2_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    Line2Block b;
    memcpy(&b, payload, sizeof b);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &b, sizeof b, kLine2GetTable);
    json_object *lines = json_object_new_array();
    for (const Line2 &l : b.line) {
        json_object *e = json_object_new_object();
        add_int(e, "enable", l.enable);
        add_int(e, "objtype", l.objtype);
        add_int(e, "direction", l.direction);
        // Unlike the first form, the position is converted with raise set to false.
        add_text(e, "position", line_position(l, b.width, b.height, false).c_str());
        json_object_array_add(lines, e);
    }
    add_member(out.get(), "line", lines);
    return ipc_reply_json(out.get());
}

Answer on_set_ipc_vca_line2(const char *param)
{
    return set_line_block<Line2Block>(param, kLine2SetTable, 1210,
                                      [](Line2Block &b, Line2 &line, json_object *e, int32_t width, int32_t height) {
                                          // enable and objtype are always read, but segments are
                                          // read only when lineType is 2.
                                          line.enable = get_int(e, "enable");
                                          line.objtype = get_int(e, "objtype");
                                          if (b.lineType != 2)
                                              return;
                                          json_object *segments = array_member(e, "line");
                                          // Up to five segments are converted like the main
                                          // position, each with its own direction; segments that
                                          // are not sent stay zero.
                                          for (size_t s = 0; s < 5; ++s) {
                                              json_object *seg = element(segments, s);
                                              if (!seg)
                                                  continue;
                                              int32_t v[4];
                                              position_to_camera(get_text(seg, "position", ""), width, height, v);
                                              line.segment[s] = {v[0], v[1], v[2], v[3], get_int(seg, "direction")};
                                          }
                                      });
}

// ---- people counting ----

Answer on_get_vca_people(const char *param) { return channel_query(param, 3253); }

int on_get_vca_people_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    // The block lives on the heap, and the payload must hold sizeof(PeopleBlock) bytes.
    auto b = std::make_unique<PeopleBlock>();
    memcpy(b.get(), payload, sizeof *b);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, b.get(), sizeof *b, kPeopleHeadTable);
    // Each call builds one array with an entry per line, taking value(l) for each line, and adds
    // it under key.
    auto per_line = [&](const char *key, auto value) {
        json_object *a = json_object_new_array();
        for (const PeopleLine &l : b->line)
            json_object_array_add(a, json_object_new_int(value(l)));
        add_member(o, key, a);
    };
    // The 8-bit members are widened to int32_t before they become JSON integers.
    per_line("lineEnable", [](const PeopleLine &l) { return int32_t{l.lineEnable}; });
    per_line("autoResetEnable", [](const PeopleLine &l) { return int32_t{l.autoResetEnable}; });
    per_line("direction", [](const PeopleLine &l) { return int32_t{l.direction}; });
    per_line("showCntEnable", [](const PeopleLine &l) { return int32_t{l.showCntEnable}; });
    per_line("startX", [](const PeopleLine &l) { return l.startX; });
    per_line("startY", [](const PeopleLine &l) { return l.startY; });
    per_line("stopX", [](const PeopleLine &l) { return l.stopX; });
    per_line("stopY", [](const PeopleLine &l) { return l.stopY; });
    per_line("autoResetWeekday", [](const PeopleLine &l) { return l.autoResetWeekday; });
    per_line("autoResetHour", [](const PeopleLine &l) { return l.autoResetHour; });
    per_line("autoResetMin", [](const PeopleLine &l) { return l.autoResetMin; });
    per_line("autoResetSec", [](const PeopleLine &l) { return l.autoResetSec; });
    json_object *positions = json_object_new_array();
    for (const PeopleLine &l : b->line) {
        const int32_t cam[4] = {l.startX, l.startY, l.stopX, l.stopY};
        int32_t canvas[4];
        // Positions are given in canvas form with raise true, while the start and stop arrays
        // above stay in camera numbers.
        line_to_canvas(cam, b->width, b->height, true, canvas);
        json_object_array_add(positions, json_object_new_string(position_text(canvas).c_str()));
    }
    add_member(o, "position", positions);
    return ipc_reply_json(o);
}

Answer on_set_vca_people(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_TEXT);
    json_object *o = body.get();
    int32_t ch = get_int(o, "chnid");
    {
        smart_event rec;
        // This read only checks that the channel's people-counting record exists; an unknown chnid
        // answers the text error.
        if (read_smart_event(QXDB_PATH, &rec, ch, SMART_EVENT_PEOPLE_COUNTING) != 0)
            return Answer::error(CGI_TEXT);
    }
    auto b = std::make_unique<PeopleBlock>();
    memset(b.get(), 0, sizeof *b);
    b->channel = ch;
    fields_from_json(o, b.get(), kPeopleHeadTable);
    json_object *total = array_member(o, "totalAlarmThreshold");
    for (size_t i = 0; i < 4; ++i)
        b->totalAlarmThreshold[i] = element_int(total, i);
    bool any_line = false;
    for (size_t l = 0; l < 4; ++l) {
        PeopleLine &line = b->line[l];
        // at(key) reads element l of the request's array key, so each array gives one value per
        // line.
        auto at = [&](const char *key) { return element_int(array_member(o, key), l); };
        line.lineEnable = static_cast<uint8_t>(at("lineEnable"));
        line.autoResetEnable = static_cast<uint8_t>(at("autoResetEnable"));
        line.direction = static_cast<uint8_t>(at("direction"));
        line.showCntEnable = static_cast<uint8_t>(at("showCntEnable"));
        line.autoResetWeekday = at("autoResetWeekday");
        line.autoResetHour = at("autoResetHour");
        line.autoResetMin = at("autoResetMin");
        line.autoResetSec = at("autoResetSec");
        line.alarmEnable = at("alarmEnable");
        json_object *thresholds = element(array_member(o, "alarmThreshold"), l);
        for (size_t i = 0; i < 4; ++i)
            line.alarmThreshold[i] = element_int(thresholds, i);
        // The camera takes the page's numbers as they are.
        json_object *pos = element(array_member(o, "position"), l);
        int32_t v[4] = {0, 0, 0, 0};
        // The position element may be an array of four numbers or a text split into four; anything
        // absent stays 0.
        if (pos && json_object_is_type(pos, json_type_array)) {
            for (size_t i = 0; i < 4; ++i)
                v[i] = element_int(pos, i);
        } else if (pos) {
            split_position(json_object_get_string(pos), v);
        }
        line.startX = v[0];
        line.startY = v[1];
        line.stopX = v[2];
        line.stopY = v[3];
        // any_line becomes true when any line's lineEnable is nonzero, and it is stored as the
        // record's enable.
        if (at("lineEnable") != 0)
            any_line = true;
    }
    copy_member_text(b->copyChn, o, "copyChn", NULL_TEXT);
    get_schedule_by_json_ipc(o, "effective", &b->effective);
    {
        // The enable is committed before the actions are saved and the block is sent, so a later
        // failure leaves the new enable stored.
        StoreTransaction tx(QXDB_PATH);
        smart_event rec;
        read_smart_event(QXDB_PATH, &rec, ch, SMART_EVENT_PEOPLE_COUNTING);
        rec.enable = any_line ? 1 : 0;
        write_smart_event(QXDB_PATH, &rec, SMART_EVENT_PEOPLE_COUNTING);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    if (!save_smart_event_action(member(o, "dialog"), SMART_EVENT_PEOPLE_COUNTING, get_channel_mask(b->copyChn)))
        return Answer::error(CGI_TEXT);
    return exchange(3254, b.get(), sizeof *b, CGI_TEXT).answer;
}

Answer on_vca_clear_people_count(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    ClearPeopleCount c;
    memset(&c, 0, sizeof c);
    fields_from_json(body.get(), &c, kClearPeopleCountTable);
    // The channel is checked only after the whole block has been filled from the request.
    if (!valid_channel(c.channel))
        return Answer::error(CGI_JSON);
    return exchange(3261, &c, sizeof c, CGI_JSON).answer;
}

// ---- analysis settings ----

Answer on_get_vca_settings(const char *param) { return channel_query(param, 3259); }

int on_get_vca_settings_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    SettingsBlock b;
    memcpy(&b, payload, sizeof b);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &b, sizeof b, kSettingsGetTable);
    json_object *box = json_object_new_object();
    // Each pair goes through to_canvas as a point, so widths and heights are scaled just like the
    // start coordinates.
    auto pair = [&](const char *kx, int32_t x, const char *ky, int32_t y) {
        const CanvasPoint p = to_canvas(x, y, b.width, b.height, true);
        add_int(box, kx, p.x);
        add_int(box, ky, p.y);
    };
    pair("minStartX", b.minStartX, "minStartY", b.minStartY);
    pair("minWidth", b.minWidth, "minHeight", b.minHeight);
    pair("maxStartX", b.maxStartX, "maxStartY", b.maxStartY);
    pair("maxWidth", b.maxWidth, "maxHeight", b.maxHeight);
    json_object *list = json_object_new_array();
    // The single box is answered as a one-element "position" array, matching the setter, which
    // reads element 0.
    json_object_array_add(list, box);
    add_member(out.get(), "position", list);
    return ipc_reply_json(out.get());
}

Answer on_set_vca_settings(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    SettingsBlock b;
    memset(&b, 0, sizeof b);
    fields_from_json(o, &b, kSettingsSetTable);
    json_object *box = element(array_member(o, "position"), 0);
    auto pair = [&](const char *kx, int32_t &x, const char *ky, int32_t &y) {
        // Each value is scaled back with raise true, against the frame size the table just filled
        // into b.
        x = to_camera(get_int(box, kx), b.width, kCanvasWidth, true);
        y = to_camera(get_int(box, ky), b.height, kCanvasHeight, true);
    };
    pair("minStartX", b.minStartX, "minStartY", b.minStartY);
    pair("minWidth", b.minWidth, "minHeight", b.minHeight);
    pair("maxStartX", b.maxStartX, "maxStartY", b.maxStartY);
    pair("maxWidth", b.maxWidth, "maxHeight", b.maxHeight);
    return exchange(3260, &b, sizeof b, CGI_JSON).answer;
}

namespace {

// The second form's eight size boxes, one JSON object each, both ways.
struct SizeBoxMember {
    const char *key;
    // A pointer to an eight-entry member array, so one list drives both the getter and the setter
    // of the second form.
    int32_t (Settings2Block::*values)[8];
};
constexpr SizeBoxMember kSizeBoxMembers[] = {
    {"minStartX", &Settings2Block::minStartX}, {"minStartY", &Settings2Block::minStartY},
    {"minWidth", &Settings2Block::minWidth},   {"minHeight", &Settings2Block::minHeight},
    {"maxStartX", &Settings2Block::maxStartX}, {"maxStartY", &Settings2Block::maxStartY},
    {"maxWidth", &Settings2Block::maxWidth},   {"maxHeight", &Settings2Block::maxHeight},
};

} // namespace

Answer on_get_ipc_vca_settings2(const char *param) { return channel_query(param, 1211); }

int on_get_ipc_vca_settings2_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    Settings2Block b;
    memcpy(&b, payload, sizeof b);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &b, sizeof b, kSettings2GetTable);
    json_object *list = json_object_new_array();
    // Each of the eight boxes is answered in camera numbers without canvas conversion, together
    // with the block's frame width and height.
    for (size_t i = 0; i < 8; ++i) {
        json_object *box = json_object_new_object();
        for (const SizeBoxMember &m : kSizeBoxMembers)
            add_int(box, m.key, (b.*m.values)[i]);
        add_int(box, "width", b.width);
        add_int(box, "height", b.height);
        json_object_array_add(list, box);
    }
    add_member(out.get(), "position", list);
    return ipc_reply_json(out.get());
}

Answer on_set_ipc_vca_settings2(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    Settings2Block b;
    memset(&b, 0, sizeof b);
    fields_from_json(o, &b, kSettings2SetTable);
    json_object *boxes = array_member(o, "position");
    // Box i fills entry i of each member array; the boxes' own "width" and "height" are not read
    // back.
    for (size_t i = 0; i < 8; ++i) {
        json_object *box = element(boxes, i);
        for (const SizeBoxMember &m : kSizeBoxMembers)
            (b.*m.values)[i] = get_int(box, m.key);
    }
    return exchange(1212, &b, sizeof b, CGI_JSON).answer;
}

// ---- analysis support ----

Answer on_get_vca_support(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t ch = get_int(body.get(), "channel");
    // Unlike channel_query, the channel is sent without a range check.
    return exchange(3257, &ch, sizeof ch, CGI_JSON).answer;
}

int on_get_vca_support_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    SupportReply r;
    memcpy(&r, payload, sizeof r);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &r, sizeof r, kSupportGetTable);
    return ipc_reply_json(out.get());
}

// ---- set replies ----

int on_set_vca_text_cb(int count, const void *payload, uint32_t) { return answer_set_status(count, payload, CGI_TEXT); }
// Text replies follow the area and line setters that exchange with CGI_TEXT, and JSON replies
// follow those that use CGI_JSON.
int on_set_vca_json_cb(int count, const void *payload, uint32_t) { return answer_set_status(count, payload, CGI_JSON); }

} // namespace video
