// Camera channels through the real webcgi: add, edit, delete, log-in and
// transport changes, the camera list and the channel queries.

#include "tests/cameras/camera_fixture.h"
#include "tests/support/contract.h"

#include <chrono>
#include <cstdio>

using namespace camtest;

namespace {

// A complete protocol-1 camera for channel 2 that the add, edit, log-in and get tests start from;
// the "(null)" MAC is posted to show that this text is not stored.
const char *const kRtspCamera = R"J({"id":2,"name":"Gate","enable":1,"camProtocol":1,"ipAddr":"192.168.1.20",
  "managePort":8000,"userName":"admin","password":"secret","transmitProtocol":1,"enableSubStream":1,
  "syncTime":1,"minorid":3,"ddns":"gate.example","mainRtspPort":554,"mainSourcePath":"/main",
  "subRtspPort":555,"subSourcePath":"/sub","mainrtspurl":"rtsp://192.168.1.20/main",
  "subrtspurl":"rtsp://192.168.1.20/sub","mac_addr":"(null)","poechannel":4,"physicalport":5,"otherPoe":1})J";

// Fields of the camera change detail (kind 111) inside a log record.
struct Detail {
    // Read from the first four detail bytes in host byte order; the tests here expect 111.
    int32_t kind;
    // Everything after the kind; after the add in the first test this is 176 bytes.
    Bytes bytes;
};
// Splits a log record's detail into its leading 32-bit kind and the bytes after it; memcpy reads
// the kind without relying on the alignment of detail. It expects detail_size to be at least 4.
Detail detail_of(const LogInfo &log)
{
    Detail d;
    memcpy(&d.kind, log.detail, 4);
    d.bytes.assign(log.detail + 4, log.detail + log.detail_size);
    return d;
}

} // namespace

TEST_F(CameraTest, AddStoresCameraAndNameThenNotifiesAndLogs)
{
    // /2004 is the add request; it answers with the plain text OK.
    expect_text(post("/2004", kRtspCamera), "OK");

    // Every member posted in kRtspCamera is read back from channel 2's store row; the JSON names
    // enableSubStream and mainrtspurl land in subRtspEnable and mainRtspUrl.
    camera cam = camera_row(2);
    EXPECT_EQ(cam.enable, 1);
    EXPECT_STREQ(cam.ipAddr, "192.168.1.20");
    EXPECT_EQ(cam.managePort, 8000);
    EXPECT_EQ(cam.camProtocol, 1);
    EXPECT_STREQ(cam.userName, "admin");
    EXPECT_STREQ(cam.password, "secret");
    EXPECT_EQ(cam.transmitProtocol, 1);
    EXPECT_EQ(cam.subRtspEnable, 1);
    EXPECT_EQ(cam.syncTime, 1);
    EXPECT_EQ(cam.minorid, 3);
    EXPECT_STREQ(cam.ddns, "gate.example");
    EXPECT_EQ(cam.mainRtspPort, 554);
    EXPECT_STREQ(cam.mainSourcePath, "/main");
    EXPECT_EQ(cam.subRtspPort, 555);
    EXPECT_STREQ(cam.subSourcePath, "/sub");
    EXPECT_STREQ(cam.mainRtspUrl, "rtsp://192.168.1.20/main");
    EXPECT_STREQ(cam.subRtspUrl, "rtsp://192.168.1.20/sub");
    EXPECT_STREQ(cam.mac_addr, ""); // "(null)" is no address
    EXPECT_EQ(cam.poechannel, 4);
    EXPECT_EQ(cam.physicalport, 5);
    // The name goes to the channel's OSD row, not to the camera row.
    EXPECT_STREQ(osd_row(2).camName, "Gate");

    // Three daemon messages in this order, asserted so that the indexing below stays in range: the
    // channel alone, then the channel with its enable flag, then the log record.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1201, 1206, 3485}));
    auto msgs = daemon.messages();
    EXPECT_EQ(msgs[0].payload, bytes_of(int32_t{2}));
    // {2, 1} is channel 2 and enable 1; the add with enable 0 below sends {63, 0}.
    EXPECT_EQ(msgs[1].payload, bytes_of(std::vector<int32_t>{2, 1}));

    // The log names channel 3 for id 2, so log channels count from one, as do the 64 for id 63 and
    // the 4 for id 3 below.
    LogInfo log = FakeDaemon::log_record(msgs[2]);
    EXPECT_EQ(LogFields::of(log), (LogFields{210, 901, 3, kUser, kRemoteAddr}));
    // Four bytes of kind, then a 176-byte body.
    ASSERT_EQ(log.detail_size, 4 + 176);
    Detail d = detail_of(log);
    EXPECT_EQ(d.kind, 111);
    ASSERT_EQ(d.bytes.size(), 176u);
    // Body layout traced from these checks: the param type at 0 (the same 901 as in the log), the
    // address in a 64-byte text at 4, the management port at 68, the one-based channel at 72, the
    // protocol name in 16 bytes at 140 and the transport name in 4 bytes at 156.
    EXPECT_EQ(i32_at(d.bytes, 0), 901);
    EXPECT_EQ(text_at(d.bytes, 4, 64), "192.168.1.20");
    EXPECT_EQ(i32_at(d.bytes, 68), 8000);
    EXPECT_EQ(i32_at(d.bytes, 72), 3);
    EXPECT_EQ(text_at(d.bytes, 140, 16), "RTSP");
    EXPECT_EQ(text_at(d.bytes, 156, 4), "TCP");
    // Byte 172 holds 1 for this camera.
    EXPECT_EQ(d.bytes[172], 1);
    // The ends of the fixed text fields and the bytes around offset 172 must be zero, not left
    // over.
    for (size_t off : {76u, 100u, 139u, 160u, 171u, 173u, 175u})
        EXPECT_EQ(d.bytes[off], 0) << "offset " << off;
}

TEST_F(CameraTest, AddWithoutAddressProtocolAndAbsentTexts)
{
    // Protocol 7 needs no address; absent texts are stored as "(null)" and
    // the detail names other protocols "QXSF" and transport 0 "UDP".
    expect_text(post("/2004", R"({"id":63,"name":"Door","enable":0,"camProtocol":7,"transmitProtocol":0})"), "OK");
    // Protocol 7 with no address, log-in or paths still stores a row.
    camera cam = camera_row(63);
    EXPECT_EQ(cam.camProtocol, 7);
    EXPECT_STREQ(cam.ipAddr, "(null)");
    EXPECT_STREQ(cam.userName, "(null)");
    EXPECT_STREQ(cam.mac_addr, "");       // the one text whose "(null)" is dropped
    EXPECT_STREQ(cam.mainSourcePath, ""); // RTSP members only for protocol 1

    // Only the log is fetched by code, so this check does not depend on the order of the other two
    // messages.
    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 1u);
    LogInfo log = FakeDaemon::log_record(logs[0]);
    // Id 63 is the highest id that an add accepts (64 is refused further down), and its log
    // channel is 64.
    EXPECT_EQ(log.channel, 64);
    Detail d = detail_of(log);
    EXPECT_EQ(text_at(d.bytes, 140, 16), "QXSF");
    EXPECT_EQ(text_at(d.bytes, 156, 4), "UDP");
    // {63, 0} carries the enable flag 0 from the request.
    EXPECT_EQ(daemon.messages(1206).at(0).payload, bytes_of(std::vector<int32_t>{63, 0}));
}

TEST_F(CameraTest, AddCutsLongTextsToTheirFields)
{
    // Name and path are both longer than their stored fields.
    std::string name(100, 'n'), path(300, 'p');
    auto r = post("/2004", R"({"id":0,"name":")" + name +
                               R"(","enable":1,"camProtocol":1,"ipAddr":"1.2.3.4","managePort":80,)"
                               R"("transmitProtocol":0,"mainSourcePath":")" +
                               path + R"("})");
    expect_text(r, "OK");
    // 100 characters of name come back as 63, and 300 characters of path as 255.
    EXPECT_EQ(std::string(osd_row(0).camName), name.substr(0, 63));
    EXPECT_EQ(std::string(camera_row(0).mainSourcePath), path.substr(0, 255));
}

TEST_F(CameraTest, EditKeepsLoginForTypeOneAndLogsAsSettingsChange)
{
    // Channel 2 is seeded with kRtspCamera and the daemon is cleared, so that the codes checked
    // below come from the edit alone.
    ASSERT_TRUE(is_answer(post("/2004", kRtspCamera), answer::text("OK")));
    daemon.clear();

    // /2003 is the edit. With type 1 the posted user name and password are ignored, and an edit
    // never reads the MAC, PoE channel or physical port.
    auto r = post("/2003", R"({"id":2,"name":"Yard","enable":1,"camProtocol":0,"ipAddr":"10.0.0.9",
        "managePort":81,"userName":"other","password":"pw2","transmitProtocol":0,"type":1,
        "mac_addr":"aa:bb","poechannel":9,"physicalport":9})");
    expect_text(r, "OK");
    camera cam = camera_row(2);
    EXPECT_STREQ(cam.userName, "admin");
    EXPECT_STREQ(cam.password, "secret");
    EXPECT_STREQ(cam.ipAddr, "10.0.0.9");
    EXPECT_EQ(cam.camProtocol, 0);
    EXPECT_STREQ(cam.mainSourcePath, "/main"); // untouched for ONVIF
    EXPECT_STREQ(cam.mac_addr, "");            // edit reads no PoE members
    // Still 4 from the add, though the edit posted 9.
    EXPECT_EQ(cam.poechannel, 4);
    EXPECT_STREQ(osd_row(2).camName, "Yard");

    // An edit sends 1203 and the log, but none of the 1201 and 1206 that an add sends.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1203, 3485}));
    LogInfo log = FakeDaemon::log_record(daemon.messages(3485).at(0));
    // An edit logs 204/903 where the add logged 210/901; the first int of the detail follows the
    // param type.
    EXPECT_EQ(log.sub_type, 204);
    EXPECT_EQ(log.param_type, 903);
    Detail d = detail_of(log);
    EXPECT_EQ(i32_at(d.bytes, 0), 903);
    // camProtocol 0 is named ONVIF in the detail, as 1 is named RTSP and 7 is named QXSF.
    EXPECT_EQ(text_at(d.bytes, 140, 16), "ONVIF");

    // Type 0 takes the new log-in.
    ASSERT_TRUE(is_answer(post("/2003", R"({"id":2,"name":"Yard","enable":1,"camProtocol":0,"ipAddr":"10.0.0.9",
        "managePort":81,"userName":"other","password":"pw2","transmitProtocol":0,"type":0})"),
                          answer::text("OK")));
    EXPECT_STREQ(camera_row(2).userName, "other");
}

TEST_F(CameraTest, DeleteClearsCameraAndMasksKeepsRecordStream)
{
    // Channel 3 is added, then its record_stream is set directly in the store, so that the delete
    // can be shown to keep it.
    ASSERT_TRUE(is_answer(post("/2004", R"({"id":3,"name":"Hall","enable":1,"camProtocol":0,"ipAddr":"1.1.1.1",
        "managePort":80,"transmitProtocol":0})"),
                          answer::text("OK")));
    camera cam = camera_row(3);
    cam.record_stream = 2;
    write_camera(db().c_str(), &cam);
    // Each mask area gets a distinct id and non-zero geometry, so the checks below can tell kept
    // members from cleared ones.
    privacy_mask mask;
    read_privacy_mask(db().c_str(), &mask, 3);
    for (int a = 0; a < PRIVACY_MASK_AREA_NUM; ++a)
        mask.area[a] = {a + 100, 1, 10, 20, 30, 40, 460, 260, 7, {}};
    write_privacy_mask(db().c_str(), &mask);
    daemon.clear();

    // /2005 deletes the channel named by chnid.
    expect_text(post("/2005", R"({"chnid":3})"), "OK");

    cam = camera_row(3);
    // The row keeps its id and record_stream, is marked deleted and disabled, and has its address
    // emptied.
    EXPECT_EQ(cam.id, 3);
    EXPECT_EQ(cam.deleted, 1);
    EXPECT_EQ(cam.enable, 0);
    EXPECT_EQ(cam.record_stream, 2);
    EXPECT_STREQ(cam.ipAddr, "");
    // The name falls back to CAM plus the one-based channel; the list test's CAM8 for channel 7
    // follows the same rule.
    EXPECT_STREQ(osd_row(3).camName, "CAM4");

    // After the re-read, each area keeps its id, width and fill color, while enable, start and
    // size go to zero.
    read_privacy_mask(db().c_str(), &mask, 3);
    for (int a = 0; a < PRIVACY_MASK_AREA_NUM; ++a) {
        const privacy_mask_area &m = mask.area[a];
        EXPECT_EQ(m.area_id, a + 100);
        EXPECT_EQ(m.enable, 0);
        EXPECT_EQ(m.start_x, 0);
        EXPECT_EQ(m.start_y, 0);
        EXPECT_EQ(m.area_width, 0);
        EXPECT_EQ(m.area_height, 0);
        EXPECT_EQ(m.width, 460);
        EXPECT_EQ(m.fill_color, 7);
    }

    // A delete sends 1202 with the channel, then 1206 with the channel and enable 0, then a
    // 211/902 log for channel 4 with no detail.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1202, 1206, 3485}));
    EXPECT_EQ(daemon.messages(1202)[0].payload, bytes_of(int32_t{3}));
    EXPECT_EQ(daemon.messages(1206)[0].payload, bytes_of(std::vector<int32_t>{3, 0}));
    LogInfo log = FakeDaemon::log_record(daemon.messages(3485)[0]);
    EXPECT_EQ(log.sub_type, 211);
    EXPECT_EQ(log.param_type, 902);
    EXPECT_EQ(log.channel, 4);
    EXPECT_EQ(log.detail_size, 0);
}

TEST_F(CameraTest, InvalidCameraJsonIsDroppedSilently)
{
    // Each body must be dropped: an empty or non-JSON body, an id of 64, -1 or none, no name,
    // enable 2, protocol 8, a protocol-0 camera without a non-empty address or without a
    // non-negative port, and transport 3 or none. Protocol 7 is used wherever the address is not
    // the point, because it needs none.
    const char *const cases[] = {
        "",
        "not json",
        R"({"id":64,"name":"x","enable":1,"camProtocol":7,"transmitProtocol":0})",
        R"({"id":-1,"name":"x","enable":1,"camProtocol":7,"transmitProtocol":0})",
        R"({"name":"x","enable":1,"camProtocol":7,"transmitProtocol":0})",
        R"({"id":1,"enable":1,"camProtocol":7,"transmitProtocol":0})",
        R"({"id":1,"name":"x","enable":2,"camProtocol":7,"transmitProtocol":0})",
        R"({"id":1,"name":"x","enable":1,"camProtocol":8,"transmitProtocol":0})",
        R"({"id":1,"name":"x","enable":1,"camProtocol":0,"managePort":80,"transmitProtocol":0})",
        R"({"id":1,"name":"x","enable":1,"camProtocol":0,"ipAddr":"","managePort":80,"transmitProtocol":0})",
        R"({"id":1,"name":"x","enable":1,"camProtocol":0,"ipAddr":"1.2.3.4","transmitProtocol":0})",
        R"({"id":1,"name":"x","enable":1,"camProtocol":0,"ipAddr":"1.2.3.4","managePort":-1,"transmitProtocol":0})",
        R"({"id":1,"name":"x","enable":1,"camProtocol":7,"transmitProtocol":3})",
        R"({"id":1,"name":"x","enable":1,"camProtocol":7})",
    };
    // Channel 1's name is read from the store first, so the check does not depend on its default.
    const std::string before = osd_row(1).camName;
    // Add and edit apply the same checks, and neither answers at all.
    for (const char *path : {"/2004", "/2003"}) {
        for (const char *body : cases) {
            SCOPED_TRACE(std::string(path) + " " + body);
            expect_no_answer(post(path, body));
        }
    }
    // Nothing reached the daemon, and channel 1 keeps its name, its enable 0 and its empty
    // address.
    EXPECT_TRUE(daemon.messages().empty());
    EXPECT_EQ(osd_row(1).camName, before);
    EXPECT_EQ(camera_row(1).enable, 0);
    EXPECT_STREQ(camera_row(1).ipAddr, "");
}

TEST_F(CameraTest, LegacyChannelRequestsRefuseChannelsPastFifteen)
{
    // /2000 (the get) and /2005 (the delete) refuse chnid 16 and -1, and a missing, non-JSON or
    // empty body, with a JSON error, where add and edit accept ids up to 63.
    for (const char *path : {"/2000", "/2005"}) {
        for (const char *body : {R"({"chnid":16})", R"({"chnid":-1})", "{}", "nope", ""}) {
            SCOPED_TRACE(std::string(path) + " " + body);
            expect_json_error(post(path, body));
        }
    }
    EXPECT_TRUE(daemon.messages().empty());
    EXPECT_EQ(camera_row(15).deleted, 0);
}

TEST_F(CameraTest, LoginAndTransportChanges)
{
    ASSERT_TRUE(is_answer(post("/2004", kRtspCamera), answer::text("OK")));
    daemon.clear();

    // /2017 sets only a channel's user name and password.
    expect_text(post("/2017", R"({"id":2,"userName":"op","password":"pw"})"), "OK");
    EXPECT_STREQ(camera_row(2).userName, "op");
    EXPECT_STREQ(camera_row(2).password, "pw");
    // /2031 sets the transport and the time-sync flag, and leaves the address from the add in
    // place.
    expect_text(post("/2031", R"({"id":2,"transmitProtocol":0,"syncTime":0})"), "OK");
    EXPECT_EQ(camera_row(2).transmitProtocol, 0);
    EXPECT_EQ(camera_row(2).syncTime, 0);
    EXPECT_STREQ(camera_row(2).ipAddr, "192.168.1.20");
    // Each change sends 1203 and then a log. The second log has the edit's 204/903, and its detail
    // now names transport 0 as UDP.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1203, 3485, 1203, 3485}));
    LogInfo log = FakeDaemon::log_record(daemon.messages(3485).at(1));
    EXPECT_EQ(log.sub_type, 204);
    EXPECT_EQ(log.param_type, 903);
    EXPECT_EQ(text_at(detail_of(log).bytes, 156, 4), "UDP");
    daemon.clear();

    // Out of range or incomplete: no answer, nothing stored or sent.
    const std::pair<const char *, const char *> refused[] = {
        {"/2017", R"({"id":64,"userName":"a","password":"b"})"},
        {"/2017", R"({"id":-1,"userName":"a","password":"b"})"},
        {"/2017", R"({"id":2,"userName":"","password":"b"})"},
        {"/2017", R"({"id":2,"userName":"a"})"},
        {"/2031", R"({"id":64,"transmitProtocol":1})"},
        {"/2031", R"({"id":-5,"transmitProtocol":1})"},
        {"/2031", "x"},
    };
    // Ids 64, -1 and -5, an empty user name, a missing password and a non-JSON body each get no
    // answer.
    for (const auto &[path, body] : refused) {
        SCOPED_TRACE(std::string(path) + " " + body);
        expect_no_answer(post(path, body));
    }
    EXPECT_TRUE(daemon.messages().empty());
    // The log-in set above survives the refused requests.
    EXPECT_STREQ(camera_row(2).userName, "op");
}

TEST_F(CameraTest, GetCameraAnswersStoredRecordInOrder)
{
    // Model 1 is given protocol 6, so the answer's protocol can be told apart from the camera's
    // own protocol 1.
    ipc_model model{};
    model.id = 1;
    model.protocol = 6;
    write_ipc_model(db().c_str(), &model);
    ASSERT_TRUE(is_answer(post("/2004", kRtspCamera), answer::text("OK")));

    // "protocol" is that of the model whose id is the camera's protocol;
    // "model" is the camera's protocol itself.
    expect_json(post("/2000", R"({"chnid":2})"),
                R"({"id":2,"name":"Gate","ipAddr":"192.168.1.20","managePort":8000,"protocol":6,"model":1,)"
                R"("userName":"admin","password":"secret","transmitProtocol":1,"mainRtspPort":554,)"
                R"("mainSourcePath":"/main","subRtspEnable":1,"subRtspPort":555,"subSourcePath":"/sub","syncTime":1,)"
                R"("mainRtspUrl":"rtsp://192.168.1.20/main","subRtspUrl":"rtsp://192.168.1.20/sub",)"
                R"("physicalport":5,"poechannel":4,"mac_addr":"","minorid":3,"ddns":"gate.example"})");
}

namespace {

// One 976-byte camera list record built from the reply's offsets.
Bytes list_record(int32_t id, const std::string &addr, const std::string &vendor)
{
    // 976 zero bytes, then: the id at 0, the management port 80 + id at 4 so each record's port
    // differs, the protocol at 8, the state at 12, the main RTSP port at 16, a 32-byte address at
    // 20, a 192-byte vendor at 52, and then the serial, firmware, MAC and model texts.
    Bytes b(976, 0);
    put_i32(b, 0, id);
    put_i32(b, 4, 80 + id);
    put_i32(b, 8, 1);
    put_i32(b, 12, 2);
    put_i32(b, 16, 554);
    put_text(b, 20, addr);
    put_text(b, 52, vendor);
    put_text(b, 244, "SN1");
    put_text(b, 372, "V1.0");
    put_text(b, 436, "00:11:22:33:44:55");
    put_text(b, 484, "MODEL-X");
    // Ten ints at 808..844 hold 10..19; list_entry shows their order: poechannel, physicalport,
    // alarmin, alarmout, whiteLed, ledAlarm, ledManual, minorid, subState, connectState.
    for (int k = 0; k < 10; ++k)
        put_i32(b, 808 + 4 * k, 10 + k);
    // The real serial sits at 848 and the DDNS name at 912.
    put_text(b, 848, "REALSN");
    put_text(b, 912, "cam.ddns");
    return b;
}

// The answer's object for a list_record, in the list's member order.
std::string list_entry(int32_t id, const std::string &name, const std::string &addr, const std::string &vendor)
{
    // enable is always 1 and the name comes from the store, not from the record. Every other
    // member mirrors list_record, so the port is 80 + id and the ten ints appear as physicalport
    // 11, poechannel 10, and then 12..19.
    return R"({"id":)" + std::to_string(id) + R"(,"enable":1,"name":")" + name + R"(","ipAddr":")" + addr +
           R"(","managePort":)" + std::to_string(80 + id) + R"(,"camProtocol":1,"vendor":")" + vendor +
           R"(","sn":"SN1","snReal":"REALSN","mac":"00:11:22:33:44:55",)"
           R"("model":"MODEL-X","fwVersion":"V1.0","state":2,"mainRtspPort":554,"physicalport":11,)"
           R"("poechannel":10,"alarmin":12,"alarmout":13,"whiteLed":14,"ledAlarm":15,"ledManual":16,)"
           R"("minorid":17,"subState":18,"connectState":19,"ddns":"cam.ddns"})";
}

} // namespace

TEST_F(CameraTest, CameraListFromDaemonReply)
{
    // Channel 1 gets a stored name, and max_cameras is set to 24, which the answer reports as
    // maxIPCNums.
    osd name;
    read_osd(db().c_str(), &name, 1);
    snprintf(name.camName, sizeof name.camName, "Lobby");
    write_osd(db().c_str(), &name);
    ASSERT_EQ(set_param_int(db().c_str(), "max_cameras", 24), 0);

    // The second record's address and vendor fill their fields without a
    // terminator; its channel keeps the name it was made with.
    Bytes reply =
        joined(list_record(1, "192.168.0.5", "Acme"), list_record(7, std::string(32, 'a'), std::string(192, 'v')));
    // Two records back to back. The second record's 32 a's fill bytes 20..51 and its 192 v's fill
    // bytes 52..243, so these texts must be read by field width, not up to a terminator.
    daemon.reply(3201, reply);

    // /2001 and /2007 give the same answer from the same reply, and each sends its own 3201
    // request.
    for (const char *path : {"/2001", "/2007"}) {
        SCOPED_TRACE(path);
        expect_json(post(path, ""), R"({"IPC":[)" + list_entry(1, "Lobby", "192.168.0.5", "Acme") + "," +
                                        list_entry(7, "CAM8", std::string(32, 'a'), std::string(192, 'v')) +
                                        R"(],"maxIPCNums":24})");
    }
    auto sent = daemon.messages(3201);
    ASSERT_EQ(sent.size(), 2u);
    // The 3201 request carries no payload.
    EXPECT_TRUE(sent[0].payload.empty());
}

TEST_F(CameraTest, ChannelModelsReadOnlyTheRecordsThatCame)
{
    // Three 164-byte records: chnid at 0, a 32-byte address at 4, a 64-byte model at 36 filled
    // with no terminator, and the firmware text at 100.
    Bytes reply(3 * 164, 0);
    for (int i = 0; i < 3; ++i) {
        put_i32(reply, 164 * i, i);
        put_text(reply, 164 * i + 4, "10.0.0." + std::to_string(i));
        put_text(reply, 164 * i + 36, std::string(64, 'M'));
        put_text(reply, 164 * i + 100, "fw" + std::to_string(i));
    }
    reply.resize(reply.size() + 50); // a partial record is not read
    daemon.reply(2505, reply);
    const std::string model(64, 'M');
    expect_json(post("/2029", ""), R"({"IPC":[{"chnid":0,"ipaddr":"10.0.0.0","model":")" + model +
                                       R"(","fwversion":"fw0"},{"chnid":1,"ipaddr":"10.0.0.1","model":")" + model +
                                       R"(","fwversion":"fw1"},{"chnid":2,"ipaddr":"10.0.0.2","model":")" + model +
                                       R"(","fwversion":"fw2"}]})");

    // Shorter than one record: the JSON error at once, not after the budget.
    daemon.reply(2505, Bytes(100, 'x'));
    // A 100-byte reply is shorter than one record, and the error must come back before
    // kContractTimeout has passed.
    auto start = std::chrono::steady_clock::now();
    expect_json_error(post("/2029", ""));
    EXPECT_LT(std::chrono::steady_clock::now() - start, nvrtest::kContractTimeout);
}

TEST_F(CameraTest, ModelTypeRelaysTheId)
{
    // The daemon's int becomes type, and the request's id 9 is sent as the whole payload.
    daemon.reply(2503, bytes_of(int32_t{42}));
    expect_json(post("/2025", R"({"id":9})"), R"({"type":42})");
    EXPECT_EQ(daemon.messages(2503).at(0).payload, bytes_of(int32_t{9}));
}

TEST_F(CameraTest, ChannelNamesAndPoeDefaults)
{
    // max_cameras 4 limits the name list to channels 0..3; only channel 2 gets a stored name.
    ASSERT_EQ(set_param_int(db().c_str(), "max_cameras", 4), 0);
    osd name;
    read_osd(db().c_str(), &name, 2);
    snprintf(name.camName, sizeof name.camName, "Back");
    write_osd(db().c_str(), &name);

    expect_json(post("/2012", ""), R"({"IPC":[{"id":0,"name":"CAM1"},{"id":1,"name":"CAM2"},{"id":2,"name":"Back"},)"
                                   R"({"id":3,"name":"CAM4"}]})");

    // With no parameters set, /2016 answers qv5807 and /2018 answers 0; once poepsd and
    // max_poe_num are set, the two requests answer those values.
    expect_text(post("/2016", ""), "qv5807");
    expect_text(post("/2018", ""), "0");
    set_param_value(db().c_str(), "poepsd", "other");
    set_param_int(db().c_str(), "max_poe_num", 8);
    expect_text(post("/2016", ""), "other");
    expect_text(post("/2018", ""), "8");
}

TEST_F(CameraTest, ProtocolsWithTheirModels)
{
    // A table of the test's own: protocol 2 shows models and is told not to
    // any more, in the store too; any other protocol keeps its flag.
    ASSERT_EQ(store_delete_rows(db().c_str(), &ipc_protocol_family, nullptr, 0), 0);
    // Both tables are emptied first, so that only the rows written here are listed.
    ASSERT_EQ(store_delete_rows(db().c_str(), &ipc_model_family, nullptr, 0), 0);
    // Members in order, as the answer shows: id, name, protocolFunction, enable, display_model.
    ipc_protocol onvif{0, "ONVIF", 3, 1, 1};
    ipc_protocol p2{2, "P2", 0, 1, 1};
    ipc_protocol p5{5, "P5", 0, 0, 0};
    for (const ipc_protocol *p : {&onvif, &p2, &p5})
        ASSERT_EQ(write_ipc_protocol(db().c_str(), p), 0);
    // Members in order: id, protocol id, name, alarm_type, default_model. Each model is listed
    // under the protocol whose id matches its second member, and P5, which has none, gets an empty
    // list.
    ipc_model m900{900, 2, "M900", 3, 0};
    ipc_model m901{901, 0, "M901", 0, 1};
    ipc_model m902{902, 0, "M902", 1, 0};
    for (const ipc_model *m : {&m900, &m901, &m902})
        ASSERT_EQ(write_ipc_model(db().c_str(), m), 0);

    // P2 was written with display_model 1 but is answered with 0; ONVIF keeps its 1.
    expect_json(post("/2008", ""),
                R"({"protocols":[)"
                R"({"id":0,"name":"ONVIF","protocolFunction":3,"enable":1,"display_model":1,"models":[)"
                R"({"id":901,"name":"M901","alarm_type":0,"default_model":1},)"
                R"({"id":902,"name":"M902","alarm_type":1,"default_model":0}]},)"
                R"({"id":2,"name":"P2","protocolFunction":0,"enable":1,"display_model":0,"models":[)"
                R"({"id":900,"name":"M900","alarm_type":3,"default_model":0}]},)"
                R"({"id":5,"name":"P5","protocolFunction":0,"enable":0,"display_model":0,"models":[]}]})");

    ipc_protocol *stored = nullptr;
    int count = 0;
    // read_ipc_protocols hands back an array of count rows, released with release_ipc_protocol;
    // the store now holds display_model 0 for P2 as well.
    ASSERT_EQ(read_ipc_protocols(db().c_str(), &stored, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(stored[0].display_model, 1);
    EXPECT_EQ(stored[1].id, 2);
    EXPECT_EQ(stored[1].display_model, 0);
    release_ipc_protocol(stored);
}
