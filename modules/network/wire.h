#pragma once
// Daemon payloads and replies of the network module, and the messages of
// the P2P registration server. Little-endian records of int32 fields and
// zero-padded text fields, laid out the same on 32-bit ARM and x86-64.

#include <cstddef>
#include <cstdint>

namespace network {

// 1701: the manual time in double quotes, or all zero.
struct TimeSet {
    char text[32];
};
static_assert(sizeof(TimeSet) == 32);

// 3005: is the address in use?
struct IpConflict {
    char ip[20];
};
static_assert(sizeof(IpConflict) == 20);

// 3006: the same on one interface.
struct IpConflictByDev {
    char dev[16];
    char ip[16];
};
static_assert(sizeof(IpConflictByDev) == 32);
static_assert(offsetof(IpConflictByDev, ip) == 16);

// 3617: "enable_push_msg" as decimal text.
struct PushMsgEnable {
    char text[10];
};
static_assert(sizeof(PushMsgEnable) == 10);

// 3316: the certificate order.
struct CertOrder {
    int32_t InstallType; // 0 self-made certificate (with validity and times), else a request
    char Country[3];
    char CommonName[64];
    char pad0[1];
    int32_t Validity;
    char Password[16];
    char Province[64];
    char Region[64];
    char Organization[64];
    char Company[64];
    char Email[64];
    char reserved[448];
    char startTime[16];
    char endTime[16];
};
static_assert(sizeof(CertOrder) == 892);
static_assert(offsetof(CertOrder, Country) == 4);
static_assert(offsetof(CertOrder, CommonName) == 7);
static_assert(offsetof(CertOrder, Validity) == 72);
static_assert(offsetof(CertOrder, Password) == 76);
static_assert(offsetof(CertOrder, Province) == 92);
static_assert(offsetof(CertOrder, Region) == 156);
static_assert(offsetof(CertOrder, Organization) == 220);
static_assert(offsetof(CertOrder, Company) == 284);
static_assert(offsetof(CertOrder, Email) == 348);
static_assert(offsetof(CertOrder, reserved) == 412);
static_assert(offsetof(CertOrder, startTime) == 860);
static_assert(offsetof(CertOrder, endTime) == 876);

// 3409: the test mail.
struct TestMail {
    char text[32];
};
static_assert(sizeof(TestMail) == 32);

// 8702 record: the P2P status.
struct P2pStatus {
    int32_t enable;
    int32_t p2pstatus;
    char model[32];
    char ipc[64];
    char cloudAccount[64];
    char cloudServer[64];
    char registerCode[128];
    char company[128];
    char email[128];
    char dealer[128];
    int32_t region;
};
static_assert(sizeof(P2pStatus) == 748);
static_assert(offsetof(P2pStatus, model) == 8);
static_assert(offsetof(P2pStatus, ipc) == 40);
static_assert(offsetof(P2pStatus, cloudAccount) == 104);
static_assert(offsetof(P2pStatus, cloudServer) == 168);
static_assert(offsetof(P2pStatus, registerCode) == 232);
static_assert(offsetof(P2pStatus, company) == 360);
static_assert(offsetof(P2pStatus, email) == 488);
static_assert(offsetof(P2pStatus, dealer) == 616);
static_assert(offsetof(P2pStatus, region) == 744);

// The registration block sent to the P2P server.
struct P2pRegister {
    char mac[24];
    char deviceName[32];
    char sn[64];
    char textA[128];
    char textB[128];
    char textC[128];
    char textD[64];
};
static_assert(sizeof(P2pRegister) == 568);
static_assert(offsetof(P2pRegister, deviceName) == 24);
static_assert(offsetof(P2pRegister, sn) == 56);
static_assert(offsetof(P2pRegister, textA) == 120);
static_assert(offsetof(P2pRegister, textD) == 504);

// The header before each message, both ways: ten int32. The client sends
// {2, 0, encrypted size of the block, 0, 1, 0...}; the server answers with
// its status in word 3 and, when it accepts, the encrypted size of the body
// that follows in word 2.
enum { P2P_HEADER_WORDS = 10, P2P_STATUS_WORD = 3, P2P_SIZE_WORD = 2 };
struct P2pHeader {
    int32_t word[P2P_HEADER_WORDS];
};
static_assert(sizeof(P2pHeader) == 40);

} // namespace network
