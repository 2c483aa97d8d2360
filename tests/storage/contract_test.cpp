// The waited requests of the storage module on the shared contract: short,
// repeated and foreign replies, and bodies that are not JSON.

#include "modules/storage/wire_fields.h"
#include "tests/storage/storage_fixture.h"
#include "tests/support/contract.h"

#include <algorithm>
#include <set>

using namespace nvrtest;
using storagetest::disk_info;

namespace {

// Gives a four-byte daemon reply holding one 32-bit status, the whole record of every row below
// with record_size 4; status(-3), for example, is the format's low-capacity reply.
Bytes status(int32_t v) { return bytes_of(v); }

// JSON tail of the quota answer when the store holds no groups: sixteen empty channel texts, a 0
// group for each disk, max_chan 32 and group_enable 0. The /6208 row appends it after its own
// enable and empty quota_array.
const char *const kEmptyGroups = R"("channel":["","","","","","","","","","","","","","","",""],)"
                                 R"("disk":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
                                 R"("max_chan":32,"group_enable":0)";

// List entry for disk_info(1, 1, 1ull << 40): sizes are shown in units of 2^20 bytes, so 2^40
// bytes becomes totalSize 1048576 with the same freeSize, and raid_id repeats the port.
const char *const kDiskOne =
    R"({"portId":1,"vendorName":"","address":"","directory":"","totalSize":1048576,"usedSize":0,)"
    R"("freeSize":1048576,"hddType":1,"state":0,"group":0,"property":0,"bUsable":0,"raid_id":1,)"
    R"("raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,"raid_task":0,"userName":"",)"
    R"("password":"","raid_sata_port":0})";

// One row per request path and branch: the path and body posted, the command the webcgi must send,
// the daemon's reply, the expected answer, the length of a whole reply record, and the answers for
// a reply shorter than that record and for a body that is not JSON. Rows that post no body leave
// not_json_answer unset, and reply_code is set only where the reply arrives under a code other
// than the command's usual one.
std::vector<WaitedRequest> storage_rows()
{
    // A share reply with a count of 1 and the path "/s" at offset 4; the answer gives it back as
    // "\/s", with the slash escaped.
    Bytes share(16388);
    put_i32(share, 0, 1);
    put_text(share, 4, "/s");
    // 328 bytes are the 8-byte header plus sixteen 20-byte entries; enable 1 with a count of 0
    // yields an empty quota_array, while record_size 8 makes only a reply under the header count
    // as short.
    Bytes quota(328);
    put_i32(quota, 0, 1);
    // A 184-byte export record: its first byte is the port the answer reports, and 5 at offset 152
    // marks the record as the one to report; in groups_test a record with 3 there answers result
    // -1.
    Bytes export_disk(184);
    export_disk[0] = 2;
    put_i32(export_disk, 152, 5);
    // SMART reply whose text field starts at offset 12; finding "PASSED" in it answers
    // selfEvaluation 1.
    Bytes smart(40);
    put_text(smart, 12, "PASSED");
    using namespace answer;
    return {
        {.path = "/6100",
         .code = 3433,
         .reply = bytes_of(disk_info(1, 1, 1ull << 40)),
         .answer =
             json(std::string(R"({"resultString":"OK","esataType":0,"HDD":[)") + kDiskOne + R"(],"maxDiskNum":36})"),
         .record_size = 464,
         .short_answer = json(R"({"resultString":"NO","esataType":0,"HDD":[],"maxDiskNum":36})")},
        {.path = "/6102",
         .body = "3",
         .code = 3434,
         .reply = status(-3),
         .answer = text("NAS LOW CAP"),
         .record_size = 4,
         .short_answer = json_error(),
         .not_json_answer = none()},
        {.path = "/6102",
         .body = "3",
         .code = 3434,
         .reply = status(1),
         .answer = text("USING"),
         .record_size = 4,
         .short_answer = json_error(),
         .not_json_answer = none(),
         .reply_code = 8402},
        {.path = "/6104",
         .body = R"({"id":11,"enable":1,"sata_port":3})",
         .code = 3420,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6105",
         .body = "11",
         .code = 3421,
         .reply = status(2),
         .answer = text("Error"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6106",
         .body = R"({"port":2,"hotflag":1})",
         .code = 3423,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6106",
         .body = R"({"port":2,"hotflag":0})",
         .code = 3424,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6107",
         .body = R"({"diskport":2,"raidport":10})",
         .code = 3425,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6200",
         .body = R"({"num":1,"port":[40]})",
         .code = 3508,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6201",
         .body = R"({"num":0,"port":[]})",
         .code = 3507,
         .reply = status(3),
         .answer = json(R"({"status":0,"res":3})"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6202",
         .body = R"({"port":1,"serverAddr":"h"})",
         .code = 3440,
         .reply = share,
         .answer = json(R"({"resultString":"OK","NAS":[{"filePath":"\/s"}]})"),
         .record_size = 4,
         .short_answer = json_error(),
         .not_json_answer = none()},
        {.path = "/6203",
         .body = R"({"port":2,"type":3})",
         .code = 3439,
         .reply = status(0),
         .answer = json(R"({"status":0,"res":0})"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        // Any reply says the mode was taken: a single byte has no shorter form.
        {.path = "/6204",
         .body = R"({"mode":1,"esata":0})",
         .code = 3475,
         .reply = Bytes{0},
         .answer = json(R"({"status":"OK"})"),
         .record_size = 1,
         .short_answer = json(R"({"status":"OK"})"),
         .not_json_answer = none()},
        {.path = "/6205",
         .code = 3431,
         .reply = bytes_of(std::vector<int32_t>{1, 2}),
         .answer = json(R"({"mode":1,"esata":2})"),
         .record_size = 8,
         .short_answer = json_error()},
        {.path = "/6206",
         .body = R"({"num":1,"port":[1]})",
         .code = 3403,
         .reply = smart,
         .answer = json(R"({"selfEvaluation":1})"),
         .record_size = 40,
         .short_answer = json_error(),
         .not_json_answer = none()},
        {.path = "/6207",
         .body = R"({"port":11,"hddType":4})",
         .code = 3421,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6207",
         .body = R"({"port":5,"hddType":3})",
         .code = 3508,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6207",
         .body = R"({"port":5,"hddType":1})",
         .code = 3496,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6208",
         .code = 3529,
         .reply = quota,
         .answer = json(std::string(R"({"enable":1,"quota_array":[],)") + kEmptyGroups + "}"),
         .record_size = 8,
         .short_answer = json_error()},
        {.path = "/6209",
         .body = R"({"enable":1})",
         .code = 3530,
         .reply = status(0),
         .answer = text("OK"),
         .record_size = 4,
         .short_answer = text_error(),
         .not_json_answer = none()},
        {.path = "/6221",
         .body = R"({"stopBackup":1})",
         .code = 1316,
         .reply = status(5),
         .answer = json(R"({"result":5})"),
         .record_size = 4,
         .short_answer = json_error(),
         .not_json_answer = none()},
        {.path = "/6222",
         .code = 1317,
         .reply = Bytes(48),
         .answer = json(R"({"status":0,"percent":"0.0","last_time":"","capacity":0})"),
         .record_size = 48,
         .short_answer = json_error()},
        // A reply without a whole record names no disk for an export.
        {.path = "/6223",
         .code = 3457,
         .reply = export_disk,
         .answer = json(R"({"port":2,"result":0})"),
         .record_size = 184,
         .short_answer = json(R"({"result":-1})")},
        {.path = "/6224",
         .body = R"({"port":1})",
         .code = 3535,
         .reply = status(0),
         .answer = json(R"({"result":0})"),
         .record_size = 4,
         .short_answer = json_error(),
         .not_json_answer = json_error()},
        {.path = "/6225",
         .code = 3536,
         .reply = status(1),
         .answer = json(R"({"status":1})"),
         .record_size = 4,
         .short_answer = json_error()},
        {.path = "/6226",
         .code = 3537,
         .reply = status(1),
         .answer = json(R"({"result":1})"),
         .record_size = 4,
         .short_answer = json_error()},
        {.path = "/6227",
         .code = 3540,
         .reply = Bytes(12),
         .answer = json(R"({"status":0,"port":0,"type":0,"percent":0})"),
         .record_size = 12,
         .short_answer = json_error()},
    };
}

// The shared rows send every other reply code first; a code that answers
// the same request (the format's 8434 and 8402) is no foreign reply to it.
std::vector<WaitedRequest> rows()
{
    // contract_rows adds the shared cases, foreign replies among them, to each row; the loop below
    // then strips from a row every reply code that any row with the same command code expects.
    std::vector<WaitedRequest> all = contract_rows(storage_rows());
    for (WaitedRequest &row : all) {
        // For /6102 both rows have command 3434, so own holds the format's usual reply code and
        // 8402, and neither is sent to a 3434 row as foreign.
        std::set<int32_t> own;
        for (const WaitedRequest &other : all)
            if (other.code == row.code)
                own.insert(other.reply_code ? other.reply_code : cgi_ipc_reply_code(other.code));
        // Rows sharing a command across paths, such as 3421 for /6105 and /6207 or 3508 for /6200
        // and /6207, lose the same set.
        std::erase_if(row.foreign_replies, [&](const DaemonReply &r) { return own.count(r.code) > 0; });
    }
    return all;
}

// Several rows share a path (one per reply code or branch).
std::string row_name(const ::testing::TestParamInfo<WaitedRequest> &info)
{
    // Code and index keep names unique: the three /6207 rows differ in code, but the two /6102
    // rows share 3434 and differ only by index.
    return contract_name(info) + "_" + std::to_string(info.param.code) + "_" + std::to_string(info.index);
}

} // namespace

// Each row becomes one WaitedRequestContract instance named by row_name.
INSTANTIATE_TEST_SUITE_P(StorageContract, WaitedRequestContract, ::testing::ValuesIn(rows()), row_name);
