#include "engine/platform/run_options.h"

RunnerOptions g_Options;
std::vector<std::string> g_Parameters;
bool g_CodeExecutionEnabled = true;
