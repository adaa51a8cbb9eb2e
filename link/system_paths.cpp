#include "system_paths.h"

namespace serial {

namespace {
SystemPaths s_paths;
}

const SystemPaths &systemPaths()
{
    return s_paths;
}

void setSystemPaths(const SystemPaths &paths)
{
    s_paths = paths;
}

} // namespace serial
