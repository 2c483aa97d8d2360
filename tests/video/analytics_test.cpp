#include "tests/video/video_fixture.h"
