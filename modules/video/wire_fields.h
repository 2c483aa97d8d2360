#pragma once
// Field tables of the analysis relays (see json/fields.h): which members of
// the requests fill the blocks, and which fields of the replies are
// answered, in answer order.

#include "json/fields.h"

namespace video {

using webjson::WireField;
using webjson::WireTable;

// Area block (AreaBlock) filled from the settings requests.
extern const WireTable kRegionSetTable;    // "/6133"
extern const WireTable kMotionSetTable;    // "/6135"
extern const WireTable kTamperSetTable;    // "/6137"
extern const WireTable kLoiteringSetTable; // "/6141"
extern const WireTable kHumanSetTable;     // "/6143"
// Area block answered by the getters.
extern const WireTable kRegionGetTable;    // "/6132"
extern const WireTable kMotionGetTable;    // "/6134"
extern const WireTable kTamperGetTable;    // "/6136"
extern const WireTable kLoiteringGetTable; // "/6140"
extern const WireTable kHumanGetTable;     // "/6142"
// Left/removed block both ways ("/6171", "/6172").
extern const WireTable kLeftRemoveSetTable;
extern const WireTable kLeftRemoveGetTable;
// Line block: channel, enable, objtype, copyChn ("/6139"); answered after
// the lines ("/6138").
extern const WireTable kLineSetTable;
extern const WireTable kLineGetTable;
// People-counting block: the head both ways ("/6145", "/6144"); the trigger
// members are only set.
extern const WireTable kPeopleHeadTable;
// Settings block: the unconverted members ("/6147", "/6146").
extern const WireTable kSettingsSetTable;
extern const WireTable kSettingsGetTable;
// Second settings block: the head ("/6195", "/6194").
extern const WireTable kSettings2SetTable;
extern const WireTable kSettings2GetTable;
// Second line block: the head ("/6193", "/6192").
extern const WireTable kLine2SetTable;
extern const WireTable kLine2GetTable;
// The people-count reset ("/6154").
extern const WireTable kClearPeopleCountTable;
// Analysis support reply ("/6157").
extern const WireTable kSupportGetTable;

} // namespace video
