#include "system_paths.h"

namespace serial {

namespace {
// One for the process: the port list and the port names must read the same places.
SystemPaths s_paths;
} // namespace

const SystemPaths &systemPaths()
{
    return s_paths;
}

void setSystemPaths(const SystemPaths &paths)
{
    s_paths = paths;
}

} // namespace serial
