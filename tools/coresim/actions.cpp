#include "tools/coresim/actions.h"

#include <map>

namespace {

// Filled by static constructors before main; read-only afterwards.
std::map<int32_t, SimAction> &actions()
{
    static std::map<int32_t, SimAction> table;
    return table;
}

} // namespace

void coresim_register_action(int32_t code, SimAction action) { actions()[code] = action; }

SimAction coresim_find_action(int32_t code)
{
    auto it = actions().find(code);
    return it == actions().end() ? nullptr : it->second;
}
