#pragma once
// Request tests of the camera module, on the shared request-test kit, with
// the camera and OSD rows of the store at hand for seeding and checking.

#include "store/records/cameras.h"
#include "store/records/osd.h"
#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

namespace camtest {

using namespace nvrtest;

class CameraTest : public nvrtest::RequestTest {
protected:
    camera camera_row(int channel)
    {
        camera rec;
        read_camera(db().c_str(), &rec, channel);
        return rec;
    }
    osd osd_row(int channel)
    {
        osd rec;
        read_osd(db().c_str(), &rec, channel);
        return rec;
    }
};

} // namespace camtest
