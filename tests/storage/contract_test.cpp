// The contract of every waited request of the storage module: a well-formed
// reply gets its answer, a reply shorter than the record is answered at
// once, a second reply adds nothing, another request's reply is not taken,
// and a body that is not JSON sends nothing.

#include "tests/storage/storage_fixture.h"

#include <chrono>
#include <optional>

using namespace storagetest;
using nvrtest::bytes_of;
using nvrtest::DaemonReply;

namespace {

struct Answer {
    std::string output;
};
Answer text(const std::string &body) { return {kTextHeader + body}; }
Answer json(const std::string &body) { return {kJsonHeader + normal_json(body)}; }
Answer json_error() { return {std::string(kJsonHeader) + "{status:\"CGI ERROR\"}"}; }
Answer text_error() { return text("CGI ERROR"); }
Answer none() { return {""}; }

struct Row {
    std::string path;
    std::string body;
    int32_t code;
    Bytes reply;
    Answer answer;
    size_t record_size;
    Answer short_answer;
    std::optional<Answer> not_json_answer; // unset: the request reads no JSON body
    int32_t reply_code = 0;
};

void PrintTo(const Row &row, std::ostream *os) { *os << row.path; }

Bytes status(int32_t v) { return bytes_of(v); }

std::vector<Row> rows()
{
    Bytes disk_list = bytes_of(storagetest::disk_info(1, 1, 1ull << 40));
    Bytes share(16388);
    put_i32(share, 0, 1);
    put_text(share, 4, "/s");
    Bytes quota(328);
    put_i32(quota, 0, 1);
    Bytes backup(48);
    Bytes exportdisk(184);
    put_i32(exportdisk, 152, 5);
    exportdisk[0] = 2;
    Bytes smart(40);
    put_text(smart, 12, "PASSED");
    const std::string disk1 =
        R"({"portId":1,"vendorName":"","address":"","directory":"","totalSize":1048576,"usedSize":0,)"
        R"("freeSize":1048576,"hddType":1,"state":0,"group":0,"property":0,"bUsable":0,"raid_id":1,)"
        R"("raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,"raid_task":0,"userName":"",)"
        R"("password":"","raid_sata_port":0})";
    const std::string empty_groups =
        R"("channel":["","","","","","","","","","","","","","","",""],)"
        R"("disk":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
        R"("max_chan":32,"group_enable":0)";
    return {
        {"/6100", "", 3433, disk_list,
         json(R"({"resultString":"OK","esataType":0,"HDD":[)" + disk1 + R"(],"maxDiskNum":36})"), 464,
         json(R"({"resultString":"NO","esataType":0,"HDD":[],"maxDiskNum":36})"), std::nullopt},
        {"/6102", "3", 3434, status(-3), text("NAS LOW CAP"), 4, json_error(), none()},
        {"/6102", "3", 3434, status(1), text("USING"), 4, json_error(), none(), 8402},
        {"/6104", R"({"id":11,"enable":1,"sata_port":3})", 3420, status(0), text("OK"), 4, text_error(), none()},
        {"/6105", "11", 3421, status(2), text("Error"), 4, text_error(), none()},
        {"/6106", R"({"port":2,"hotflag":1})", 3423, status(0), text("OK"), 4, text_error(), none()},
        {"/6106", R"({"port":2,"hotflag":0})", 3424, status(0), text("OK"), 4, text_error(), none()},
        {"/6107", R"({"diskport":2,"raidport":10})", 3425, status(0), text("OK"), 4, text_error(), none()},
        {"/6200", R"({"num":1,"port":[40]})", 3508, status(0), text("OK"), 4, text_error(), none()},
        {"/6201", R"({"num":0,"port":[]})", 3507, status(3), json(R"({"status":0,"res":3})"), 4, text_error(), none()},
        {"/6202", R"({"port":1,"serverAddr":"h"})", 3440, share,
         json(R"({"resultString":"OK","NAS":[{"filePath":"\/s"}]})"), 4, json_error(), none()},
        {"/6203", R"({"port":2,"type":3})", 3439, status(0), json(R"({"status":0,"res":0})"), 4, text_error(), none()},
        {"/6204", R"({"mode":1,"esata":0})", 3475, Bytes{0}, json(R"({"status":"OK"})"), 1, json(R"({"status":"OK"})"),
         none()},
        {"/6205", "", 3431, bytes_of(std::vector<int32_t>{1, 2}), json(R"({"mode":1,"esata":2})"), 8, json_error(),
         std::nullopt},
        {"/6206", R"({"num":1,"port":[1]})", 3403, smart, json(R"({"selfEvaluation":1})"), 40, json_error(), none()},
        {"/6207", R"({"port":11,"hddType":4})", 3421, status(0), text("OK"), 4, text_error(), none()},
        {"/6207", R"({"port":5,"hddType":3})", 3508, status(0), text("OK"), 4, text_error(), none()},
        {"/6207", R"({"port":5,"hddType":1})", 3496, status(0), text("OK"), 4, text_error(), none()},
        {"/6208", "", 3529, quota, json(R"({"enable":1,"quota_array":[],)" + empty_groups + "}"), 8, json_error(),
         std::nullopt},
        {"/6209", R"({"enable":1})", 3530, status(0), text("OK"), 4, text_error(), none()},
        {"/6221", R"({"stopBackup":1})", 1316, status(5), json(R"({"result":5})"), 4, json_error(), none()},
        {"/6222", "", 1317, backup, json(R"({"status":0,"percent":"0.0","last_time":"","capacity":0})"), 48,
         json_error(), std::nullopt},
        {"/6223", "", 3457, exportdisk, json(R"({"port":2,"result":0})"), 184, json(R"({"result":-1})"), std::nullopt},
        {"/6224", R"({"port":1})", 3535, status(0), json(R"({"result":0})"), 4, json_error(), json_error()},
        {"/6225", "", 3536, status(1), json(R"({"status":1})"), 4, json_error(), std::nullopt},
        {"/6226", "", 3537, status(1), json(R"({"result":1})"), 4, json_error(), std::nullopt},
        {"/6227", "", 3540, Bytes(12), json(R"({"status":0,"port":0,"type":0,"percent":0})"), 12, json_error(),
         std::nullopt},
    };
}

// The reply codes of the module's other waited requests.
std::vector<int32_t> foreign_reply_codes(int32_t request)
{
    std::vector<int32_t> codes;
    for (const Row &r : rows())
        if (r.code != request)
            codes.push_back(r.reply_code ? r.reply_code : r.code + 5000);
    return codes;
}

class StorageContract : public StorageTest, public ::testing::WithParamInterface<Row> {
protected:
    int32_t reply_code() const { return GetParam().reply_code ? GetParam().reply_code : GetParam().code + 5000; }
    void script(std::vector<Bytes> payloads, std::vector<DaemonReply> before = {})
    {
        for (Bytes &p : payloads)
            before.push_back(DaemonReply{reply_code(), std::move(p), std::chrono::milliseconds(0)});
        daemon.replies(GetParam().code, std::move(before));
    }
    // Bounded so that a request waiting out its budget fails here at once.
    CgiResult send(const std::string &body)
    {
        const auto start = std::chrono::steady_clock::now();
        CgiResult r = post(GetParam().path, body);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "waited out its budget";
        return r;
    }
    void expect_one_request()
    {
        auto codes = daemon.codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), GetParam().code), 1);
    }
};

TEST_P(StorageContract, WellFormedReply)
{
    script({GetParam().reply});
    EXPECT_EQ(send(GetParam().body).output, GetParam().answer.output);
    expect_one_request();
}

TEST_P(StorageContract, ShortReplyIsAnsweredAtOnce)
{
    const Row &row = GetParam();
    Bytes reply = row.reply;
    reply.resize(row.record_size > 1 ? row.record_size - 1 : 1);
    script({reply});
    EXPECT_EQ(send(row.body).output, row.short_answer.output);
}

TEST_P(StorageContract, SecondReplyAddsNothingAndForeignRepliesAreNotTaken)
{
    std::vector<DaemonReply> foreign;
    for (int32_t code : foreign_reply_codes(GetParam().code))
        foreign.push_back(DaemonReply{code, Bytes(16388, 0xff), std::chrono::milliseconds(0)});
    script({GetParam().reply, GetParam().reply}, foreign);
    EXPECT_EQ(send(GetParam().body).output, GetParam().answer.output);
}

TEST_P(StorageContract, BodyThatIsNotJson)
{
    const Row &row = GetParam();
    script({row.reply});
    const std::vector<disk> rows_before = disk_rows();
    CgiResult r = send("{not json");
    if (row.not_json_answer) {
        EXPECT_EQ(r.output, row.not_json_answer->output);
        EXPECT_TRUE(daemon.codes().empty());
    } else {
        EXPECT_EQ(r.output, row.answer.output);
        expect_one_request();
    }
    EXPECT_EQ(disk_rows(), rows_before);
}

std::string row_name(const ::testing::TestParamInfo<Row> &info)
{
    return "r" + info.param.path.substr(1) + "_" + std::to_string(info.param.code) + "_" + std::to_string(info.index);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Storage, StorageContract, ::testing::ValuesIn(rows()), row_name);
